"use strict";
// The live picture: the demo's 640 × 400 frames shown at 4:3 as large as the screen area
// allows, sized in device pixels. Sharp, as the native --scale sharp: each pixel made a whole
// number of device pixels wide and high by repetition, and only the last fraction smoothed;
// below 1:1, where repetition would drop whole rows and columns, smoothly scaled down.
// Smooth: the frame scaled smoothly at any size.

class PictureView {
  constructor(canvas, area) {
    this.canvas = canvas;
    this.screen = canvas.getContext("2d", {alpha: false});
    this.frame = document.createElement("canvas");  // the frame itself, 640 × 400
    this.frame.width = FRAME_WIDTH;
    this.frame.height = FRAME_HEIGHT;
    this.frame2d = this.frame.getContext("2d", {alpha: false});
    this.whole = document.createElement("canvas");  // the frame at whole multiples
    this.whole2d = null;
    this.smooth = false;
    this.hasFrame = false;
    this.area = area;
    new ResizeObserver(() => this.fit()).observe(area);
    // A new density (the window moved to another screen, or zoomed) may keep the CSS size.
    const watchDensity = () => {
      matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener("change", () => {
        this.fit();
        watchDensity();
      }, {once: true});
    };
    watchDensity();
  }

  // Sizes the picture to the largest 4:3 rectangle of whole device pixels in the area.
  fit() {
    const entry = {contentRect: this.area.getBoundingClientRect()};
    // From the CSS size: the device-pixel box that ResizeObserver offers ignores the
    // densities that a browser emulates for its layout.
    const ratio = devicePixelRatio;
    const across = Math.floor(entry.contentRect.width * ratio);
    const down = Math.floor(entry.contentRect.height * ratio);
    const width = Math.max(1, Math.min(across, Math.floor(down * 4 / 3)));
    const height = Math.max(1, Math.round(width * 3 / 4));
    if (width !== this.canvas.width || height !== this.canvas.height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    this.canvas.style.width = `${width / ratio}px`;
    this.canvas.style.height = `${height / ratio}px`;
    this.redraw();
  }

  // Shows a frame (an ImageData of 640 × 400).
  show(image) {
    this.frame2d.putImageData(image, 0, 0);
    this.hasFrame = true;
    this.redraw();
  }

  setSmooth(on) {
    this.smooth = on;
    this.redraw();
  }

  redraw() {
    if (!this.hasFrame) {
      return;
    }
    const width = this.canvas.width;
    const height = this.canvas.height;
    const across = Math.floor(width / FRAME_WIDTH);
    const down = Math.floor(height / FRAME_HEIGHT);
    let source = this.frame;
    if (!this.smooth && across >= 1 && down >= 1) {
      if (this.whole.width !== across * FRAME_WIDTH || this.whole.height !== down * FRAME_HEIGHT) {
        this.whole.width = across * FRAME_WIDTH;
        this.whole.height = down * FRAME_HEIGHT;
        this.whole2d = this.whole.getContext("2d", {alpha: false});
      }
      this.whole2d.imageSmoothingEnabled = false;
      this.whole2d.drawImage(this.frame, 0, 0, this.whole.width, this.whole.height);
      source = this.whole;
    }
    this.screen.imageSmoothingEnabled = true;
    this.screen.imageSmoothingQuality = "high";
    this.screen.drawImage(source, 0, 0, width, height);
  }

  // The frame shown, as a 640 × 400 PNG.
  toPngBlob() {
    return new Promise((resolve) => this.frame.toBlob(resolve, "image/png"));
  }
}
