"use strict";
// The page: says why it cannot run where it cannot, loads the demo with a progress bar, and
// starts the frame-exact mode (exact_mode.js) or a live run (live_run.js) with its controls,
// keys and gestures; keeps the site for use offline.

const CONTROLS_SHOW_MS = 2000;    // the controls over a full-screen picture stay this long

function toggleFullScreen() {
  const stage = document.getElementById("stage");
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (stage.requestFullscreen) {
    // Where the browser allows it, Escape then still steps the scenes; holding it leaves the
    // full screen.
    stage.requestFullscreen()
      .then(() => navigator.keyboard && navigator.keyboard.lock(["Escape"]))
      .catch(() => {});
  } else if (stage.webkitRequestFullscreen) {
    stage.webkitRequestFullscreen();
  }
}

// In full screen the controls lie over the picture: they show on a pointer move, a tap or
// a key and hide CONTROLS_SHOW_MS after the last.
function hideControlsWhenIdle() {
  const stage = document.getElementById("stage");
  let timer = null;
  const wake = () => {
    stage.classList.remove("idle");
    clearTimeout(timer);
    timer = setTimeout(() => stage.classList.add("idle"), CONTROLS_SHOW_MS);
  };
  for (const event of ["pointermove", "pointerdown", "keydown", "fullscreenchange"]) {
    document.addEventListener(event, wake);
  }
  wake();
}

// A button that is on or off, as aria-pressed says; `change` gets the new state.
function toggleButton(id, change) {
  const button = document.getElementById(id);
  button.addEventListener("click", () => {
    const on = button.getAttribute("aria-pressed") !== "true";
    button.setAttribute("aria-pressed", String(on));
    change(on);
  });
}

function runLive(core, sound) {
  const view = new PictureView(canvas, document.getElementById("screen"));
  const startText = params.get("start-at");
  const startAt = startText === null ? 0 : parseFrameNumber(startText);
  if (startAt === null) {
    document.title = "pelomar: error";
    show(`start-at must be a frame number from 1 up, not "${startText}"`, false);
    return;
  }
  const run = new LiveRun(core, sound, view, startAt);
  try {
    run.start();
  } catch (e) {
    document.title = "pelomar: error";
    show(`keys: ${e.message}`, false);
    return;
  }
  window.pelomarRun = run;

  // Any first gesture starts the sound: a key, a click or a tap anywhere on the page.
  for (const gesture of ["keydown", "pointerdown", "pointerup", "click", "touchend"]) {
    document.addEventListener(gesture, () => sound.resume(), {capture: true});
  }
  document.addEventListener("keydown", (event) => {
    if (event.target instanceof HTMLButtonElement && (event.key === "Enter" || event.key === " ")) {
      return;  // the button's own click
    }
    const shortcut = pageShortcut(event);
    if (shortcut !== null) {
      event.preventDefault();
      if (!event.repeat) {
        document.getElementById(shortcut).click();
      }
      return;
    }
    if (run.over) {
      if (event.key === "Enter" && plainKey(event)) {
        event.preventDefault();
        run.start();
      }
      return;
    }
    const name = demoKeyName(event, run.atPrompt);
    if (name !== null) {
      event.preventDefault();
      if (!event.repeat) {
        run.keyDown(event.code, name);
      }
    }
  });
  // A key comes up as the key it went down as, though the prompt may have gone meanwhile.
  document.addEventListener("keyup", (event) => {
    if (run.keyUp(event.code)) {
      event.preventDefault();
    }
  });
  // A key held when the page loses the focus would otherwise stay down.
  window.addEventListener("blur", () => {
    for (const code of [...run.held.keys()]) {
      run.keyUp(code);
    }
  });
  for (const button of document.querySelectorAll("button[data-key]")) {
    button.addEventListener("click", () => {
      run.press(button.dataset.key);
    });
  }
  againButton.addEventListener("click", () => {
    run.start();
  });
  document.getElementById("full").addEventListener("click", toggleFullScreen);
  toggleButton("smooth", (on) => {
    document.getElementById("screen").classList.toggle("smooth", on);
    view.setSmooth(on);
  });
  let paused = false;
  const pauseOrPlay = () => run.setPaused(paused || document.hidden);
  toggleButton("pause", (on) => {
    paused = on;
    pauseOrPlay();
  });
  document.addEventListener("visibilitychange", pauseOrPlay);
  const volume = document.getElementById("volume");
  let muted = false;
  const setVolume = () => sound.setVolume(muted ? 0 : Number(volume.value));
  toggleButton("mute", (on) => {
    muted = on;
    setVolume();
  });
  volume.addEventListener("input", setVolume);
  hideControlsWhenIdle();
  document.getElementById("save").addEventListener("click", async () => {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(await view.toPngBlob());
    link.download = `pelomar-frame-${stats.shownFrame}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });
  document.getElementById("link").addEventListener("click", () => {
    const address = run.link();
    stats.link = address;
    const said = document.getElementById("said");
    const offer = () => { said.textContent = "The link to this moment: " + address; };
    if (navigator.clipboard) {
      navigator.clipboard.writeText(address).then(() => {
        said.textContent = "Link copied: " + address;
      }, offer);
    } else {
      offer();
    }
  });
}

// Keeps the page for use offline (service_worker.js, at the top of the site beside
// index.html); pelomarStats.offline tells once it is ready.
function keepForOffline() {
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register(new URL("service_worker.js", location.href))
      .then(() => navigator.serviceWorker.ready)
      .then(() => { stats.offline = true; }, (e) => { stats.offline = e.message; });
  }
}

// Why this page cannot run the demo here, or null when it can.
function cannotRun() {
  if (location.protocol === "file:") {
    return "This page needs a web server: browsers load no WebAssembly or data from files. " +
           "Run ./web.sh in pelomar's source folder, or python3 -m http.server in this " +
           "folder and open http://localhost:8000/.";
  }
  if (typeof WebAssembly !== "object") {
    return "This browser has no WebAssembly, or it is turned off; the demo runs in it.";
  }
  return null;
}

// The bytes loaded so far, on the bar and in words.
function showProgress(loaded, total) {
  const bar = document.getElementById("progress");
  bar.hidden = false;
  const kilobytes = (n) => Math.round(n / 1000).toLocaleString("en");
  if (total > 0) {
    bar.max = total;
    bar.value = loaded;
    message.textContent = `Loading… ${kilobytes(loaded)} of ${kilobytes(total)} kB`;
  } else {
    bar.removeAttribute("value");
    message.textContent = `Loading… ${kilobytes(loaded)} kB`;
  }
}

async function main() {
  const exact = params.has("stop-after");
  const fail = (why) => {
    document.title = "pelomar: error";
    show(why, false);
  };
  const why = cannotRun();
  if (why) {
    return fail(why);
  }
  // The sound's rate is the context's own, so the context comes before the machine.
  const sound = exact ? null : new SoundOutput();
  if (!exact) {
    show("Loading…", false);
  }
  let core;
  try {
    core = await DemoCore.load(exact ? () => {} : showProgress);
  } catch (e) {
    return fail(e.message);
  }
  document.getElementById("progress").hidden = true;
  stats.loadedMs = performance.now();
  stats.loadedBytes = core.loadedBytes;
  if (exact) {
    await runExact(core);
  } else {
    document.getElementById("controls").hidden = false;
    runLive(core, sound);
    keepForOffline();
  }
}

main();
