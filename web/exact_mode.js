"use strict";
// The frame-exact mode, ?keys=SCRIPT&stop-after=N: runs unpaced to the end of frame N and
// shows that frame alone, pixel for pixel as the native --screenshot N.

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

