"use strict";
// The page: loads the demo, shows its frames on the canvas and plays its sound, paced by the
// audio clock; passes the keyboard and the buttons to the emulated PC. With
// ?keys=SCRIPT&stop-after=N it instead runs unpaced to the end of frame N and shows that
// frame alone, pixel for pixel as the native --screenshot N.

const SOUND_LEAD_SECONDS = 0.1;   // sound kept queued ahead of what the worklet has played
const MAX_FRAMES_PER_TICK = 12;   // frames run in one display refresh at most, so that a
                                  // slow machine stays responsive
const BUTTON_HOLD_FRAMES = 4;     // a button holds its key this long (an Escape seen only in
                                  // scene 1's turn frames would be missed)
const EXACT_SLICE_MS = 40;        // the frame-exact run gives the page a turn this often
const SOUND_RESUME_MS = 1000;     // how long a page shown again waits for its sound
const CONTROLS_SHOW_MS = 2000;    // the controls over a full-screen picture stay this long

const params = new URLSearchParams(location.search);
const canvas = document.getElementById("picture");
const screen2d = canvas.getContext("2d", {alpha: false});
const image = screen2d.createImageData(FRAME_WIDTH, FRAME_HEIGHT);
const overlay = document.getElementById("overlay");
const message = document.getElementById("message");
const againButton = document.getElementById("again");
const cue = document.getElementById("cue");
const note = document.getElementById("note");

// Figures for tests and for the curious: window.pelomarStats.
const stats = {frames: 0, busyMs: 0, firstFrameMs: null, soundStartSeconds: null, soundPeak: 0};
window.pelomarStats = stats;

// Counts of the display refreshes while the sound paces the demo: frames not new, frames
// passed over, and the middle of the shown frame's time less the time of the sound heard
// then, in seconds.
function measureRefreshes() {
  stats.refresh = {count: 0, repeats: 0, skips: 0, offsetSum: 0, offsetLargest: 0};
}
window.pelomarMeasureRefreshes = measureRefreshes;

function show(text, offerAgain) {
  message.textContent = text;
  againButton.hidden = !offerAgain;
  overlay.hidden = false;
  if (offerAgain) {
    againButton.focus();
  }
}

function hideOverlay() {
  overlay.hidden = true;
}

// Shows the demo's frame: as it is in the frame-exact mode, scaled by `view` in the live page.
function draw(demo, view) {
  if (demo.copyFrame(image)) {
    if (view) {
      view.show(image);
    } else {
      screen2d.putImageData(image, 0, 0);
    }
    stats.shownFrame = demo.frameNumber;
    if (stats.firstFrameMs === null) {
      stats.firstFrameMs = performance.now();
    }
  }
}

// --- The frame-exact mode.

function parseFrameNumber(text) {
  return /^[0-9]{1,10}$/.test(text) && Number(text) >= 1 && Number(text) <= 0xFFFFFFFF
    ? Number(text) : null;
}

// 640 × 400 device pixels, whatever the screen's density: the canvas keeps its own size of
// 640 × 400 CSS pixels in the viewport's corner (pelomar.css) and is scaled down by the
// density. A CSS size of 640 / devicePixelRatio would be rounded to the layout's grid of 1/64
// CSS pixel, which where the browser scales its layout to the screen (Chromium's emulated
// densities) loses a row or a column at 1.75 or 3 device pixels to the CSS pixel; a scale is
// not rounded. Sized again whenever the density changes.
function sizeForDevicePixels() {
  canvas.style.transform = `scale(${1 / devicePixelRatio})`;
  matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
    .addEventListener("change", sizeForDevicePixels, {once: true});
}

async function runExact(core) {
  document.body.classList.add("exact");
  sizeForDevicePixels();
  const text = params.get("stop-after");
  const frame = parseFrameNumber(text);
  const fail = (why) => {
    document.title = "pelomar: error";
    show(why, false);
  };
  if (frame === null) {
    return fail(`stop-after must be a frame number from 1 up, not "${text}"`);
  }
  let demo;
  try {
    demo = core.create(params.get("keys") || "", 48000, frame);
  } catch (e) {
    return fail(`keys: ${e.message}`);
  }
  const started = performance.now();
  let shown = false;
  for (;;) {
    const until = performance.now() + EXACT_SLICE_MS;
    let running = true;
    while (performance.now() < until && (running = demo.runFrame())) {
      if (demo.frameNumber === frame) {
        draw(demo);
        shown = true;
      }
    }
    if (!running) {
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  stats.exactMs = performance.now() - started;
  stats.seconds = demo.seconds;
  stats.exitCode = demo.exitCode;
  stats.failure = demo.failure;
  if (demo.failure) {
    return fail("the demo stopped: " + demo.failure);
  }
  if (!shown) {
    document.title = `pelomar: frame ${frame} not reached`;
    show(`The demo ended at frame ${demo.frameNumber}, before frame ${frame}.`, false);
    return;
  }
  hideOverlay();
  document.title = `pelomar: frame ${frame}`;
}

// --- The live page.

class LiveRun {
  constructor(core, sound, view, startAt) {
    this.startAt = startAt;  // the frame to run to unpaced before playing, 0 for none
    this.core = core;
    this.sound = sound;
    this.view = view;
    this.demo = null;
    this.paused = document.hidden;
    this.releases = [];     // [key name, frames left] of keys pressed by a button
    this.queue = [];        // frames made ahead of their sound: {start, end (seconds), number,
                            // image}
    this.pool = [];         // ImageData free for the queue
    this.pushedSeconds = 0; // the virtual time at the end of the sound given to the worklet
    this.held = new Map();  // keys held down on the keyboard: event code to PC key name
    this.wallBase = null;   // wall-clock seconds at virtual time 0, when not paced by sound
    this.soundBeforePause = false;
    this.waitForSoundUntil = 0;  // performance.now() until which the tick waits for the sound
    this.tick = this.tick.bind(this);
  }

  start() {
    hideOverlay();
    if (this.demo) {
      this.demo.destroy();
    }
    this.demo = this.core.create(params.get("keys") || "", this.sound.rate, 0);
    this.typed = [];        // the keys pressed live, as key script events
    this.down = new Map();  // PC key name to the frame its make code came at, while down
    this.sound.newRun();
    stats.soundStartSeconds = null;
    stats.soundPeak = 0;
    measureRefreshes();
    this.dropQueue();
    stats.ended = false;
    this.releases = [];
    this.held.clear();
    this.wallBase = null;
    this.over = false;
    // The first key answers the prompt; after it the three choices have done their work.
    this.showChoices(!params.get("keys"));
    requestAnimationFrame(this.tick);
  }

  showChoices(visible) {
    this.atPrompt = visible;
    document.getElementById("choices").hidden = !visible;
  }

  // Where the demo is: at the prompt, or in scene 1, 2 or 3 of three.
  showScene() {
    const scene = this.demo.scene;
    const text = this.over ? "the end" : scene === 0 ? "the prompt" : `scene ${scene}/3`;
    const shown = document.getElementById("scene");
    if (shown.textContent !== text) {
      shown.textContent = text;
    }
  }

  // The cue for a gesture while the sound waits for one, and the words for a sound that
  // cannot play.
  showSoundState() {
    const sound = this.sound;
    cue.hidden = !sound.waiting || sound.suspendedByPage;
    const text = sound.problem ? `No sound: ${sound.problem}; the demo plays silent.` : "";
    if (note.textContent !== text) {
      note.textContent = text;
    }
  }

  // One display refresh: runs the machine on to the audio clock (or the wall clock when no
  // sound plays) and shows the newest frame.
  tick(nowMs) {
    this.showSoundState();
    this.showScene();
    if (this.over) {
      return;
    }
    if (this.demo.frameNumber < this.startAt) {
      this.runToStart();
      requestAnimationFrame(this.tick);
      return;
    }
    // At the moment linked to, the demo waits for the gesture that starts its sound.
    const waitForGesture = this.startAt > 0 && this.sound.waiting;
    if (this.paused || waitForGesture ||
        (!this.sound.running && performance.now() < this.waitForSoundUntil)) {
      requestAnimationFrame(this.tick);
      return;
    }
    const began = performance.now();
    let frames = 0;
    const sound = this.sound;
    if (sound.running) {
      this.wallBase = null;
      while (frames < MAX_FRAMES_PER_TICK && sound.queuedSeconds() < SOUND_LEAD_SECONDS &&
             this.step()) {
        ++frames;
      }
      if (!this.over) {
        this.showHeardFrame();
      }
    } else {
      this.dropQueue();
      const wall = nowMs / 1000;
      if (this.wallBase === null || wall - this.wallBase - this.demo.seconds > 0.25) {
        // First tick, or far behind (the machine was busy): start the clock again from here
        // rather than rush to catch up.
        this.wallBase = wall - this.demo.seconds;
      }
      while (frames < MAX_FRAMES_PER_TICK && this.demo.seconds < wall - this.wallBase &&
             this.step()) {
        ++frames;
      }
      if (frames > 0 && !this.over) {
        draw(this.demo, this.view);
      }
    }
    stats.busyMs += performance.now() - began;
    if (!this.over) {
      requestAnimationFrame(this.tick);
    }
  }

  // Runs the key script unpaced on to the frame that the address starts at, a slice at a
  // time, and shows that frame.
  runToStart() {
    const until = performance.now() + EXACT_SLICE_MS;
    while (performance.now() < until && this.demo.frameNumber < this.startAt) {
      if (!this.demo.runFrame()) {
        this.finish();
        return;
      }
    }
    stats.frameNumber = this.demo.frameNumber;
    stats.seconds = this.demo.seconds;
    if (this.demo.frameNumber >= this.startAt) {
      draw(this.demo, this.view);
      this.wallBase = null;
      stats.startedAt = this.demo.frameNumber;
    }
  }

  // An address that starts live at this frame: the key script with the keys pressed so far.
  link() {
    const script = [params.get("keys") || "", ...this.typed].filter((k) => k).join(" ");
    const frame = stats.shownFrame || this.demo.frameNumber;
    const keys = encodeURIComponent(script).replace(/%40/g, "@");
    return `${location.origin}${location.pathname}?keys=${keys}&start-at=${frame}`;
  }

  // Notes a key of the demo going down or up, for link().
  noteKey(name, down, holdFrames) {
    const frame = this.demo.frameNumber + 1;  // the key reaches the PC as that frame begins
    if (down) {
      this.down.set(name, frame);
      if (holdFrames) {
        this.typed.push(`${name}@${frame}+${holdFrames}`);
        this.down.delete(name);
      }
    } else if (this.down.has(name)) {
      const at = this.down.get(name);
      this.down.delete(name);
      this.typed.push(`${name}@${at}+${Math.max(1, frame - at)}`);
    }
  }

  // Shows the frame on screen while the sound being heard now was made: the newest queued
  // frame that began at or before it. The frames ahead of it wait their turn.
  showHeardFrame() {
    const heard = this.pushedSeconds - (this.sound.pushed - this.sound.heardSamples()) /
                                           this.sound.rate;
    let at = -1;
    while (at + 1 < this.queue.length && this.queue[at + 1].start <= heard) {
      ++at;
    }
    if (at < 0) {
      return;
    }
    const frame = this.queue[at];
    for (const old of this.queue.splice(0, at)) {
      this.pool.push(old.image);
    }
    if (frame.number !== stats.shownFrame) {
      this.view.show(frame.image);
    }
    const refresh = stats.refresh;
    const advance = frame.number - stats.shownFrame;
    ++refresh.count;
    refresh.repeats += advance === 0 ? 1 : 0;
    refresh.skips += advance > 1 ? advance - 1 : 0;
    const offset = (frame.start + frame.end) / 2 - heard;
    refresh.offsetSum += offset;
    refresh.offsetLargest = Math.max(refresh.offsetLargest, Math.abs(offset));
    stats.shownFrame = frame.number;
  }

  dropQueue() {
    for (const old of this.queue.splice(0)) {
      this.pool.push(old.image);
    }
  }

  // Runs one frame; false when the demo has ended. While the sound plays, the frame waits in
  // the queue for its sound.
  step() {
    const demo = this.demo;
    const start = demo.seconds;
    const more = demo.runFrame();
    const samples = demo.takeSound();
    for (const s of samples) {
      stats.soundPeak = Math.max(stats.soundPeak, Math.abs(s));
    }
    if (this.sound.running) {
      if (stats.soundStartSeconds === null) {
        stats.soundStartSeconds = demo.seconds - samples.length / this.sound.rate;
      }
      this.sound.push(samples);
      this.pushedSeconds = demo.seconds;
      const image = this.pool.pop() || screen2d.createImageData(FRAME_WIDTH, FRAME_HEIGHT);
      if (more && demo.copyFrame(image)) {
        this.queue.push({start, end: demo.seconds, number: demo.frameNumber, image});
      } else {
        this.pool.push(image);
      }
    }
    if (!more) {
      this.finish();
      return false;
    }
    ++stats.frames;
    stats.frameNumber = demo.frameNumber;
    stats.seconds = demo.seconds;
    for (const r of this.releases) {
      if (--r[1] === 0) {
        demo.keyUp(r[0]);
      }
    }
    this.releases = this.releases.filter((r) => r[1] > 0);
    return true;
  }

  finish() {
    this.over = true;
    stats.seconds = this.demo.seconds;
    stats.ended = true;
    const failure = this.demo.failure;
    show(failure ? "The demo stopped: " + failure : "The end.", true);
  }

  // A key of the keyboard (its code) goes down as the PC key `name`.
  keyDown(code, name) {
    if (this.demo && !this.over && !this.held.has(code)) {
      this.held.set(code, name);
      this.demo.keyDown(name);
      this.noteKey(name, true);
      this.showChoices(false);
    }
  }

  // True when the key was the demo's.
  keyUp(code) {
    const name = this.held.get(code);
    if (name === undefined) {
      return false;
    }
    this.held.delete(code);
    if (this.demo && !this.over) {
      this.demo.keyUp(name);
      this.noteKey(name, false);
    }
    return true;
  }

  // A button: the key goes down now and comes up a few frames later.
  press(name) {
    if (this.demo && !this.over) {
      this.demo.keyDown(name);
      this.noteKey(name, true, BUTTON_HOLD_FRAMES);
      this.releases.push([name, BUTTON_HOLD_FRAMES]);
      this.showChoices(false);
    }
  }

  setPaused(paused) {
    if (paused === this.paused) {
      return;
    }
    if (paused) {
      this.soundBeforePause = this.sound.running;
      this.sound.suspend();
    } else {
      this.sound.unsuspend();
      // The sound takes a moment to start again; the demo waits for it rather than run on
      // by the wall clock and drop that moment's sound.
      this.waitForSoundUntil = this.soundBeforePause ? performance.now() + SOUND_RESUME_MS : 0;
    }
    this.paused = paused;
    this.wallBase = null;
  }
}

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
