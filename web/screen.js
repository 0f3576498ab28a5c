"use strict";
// What the page's parts share: the address's parameters, the canvas and the overlay over it,
// the figures for tests and for the curious, and the drawing of a frame.

const EXACT_SLICE_MS = 40;        // an unpaced run gives the page a turn this often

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

