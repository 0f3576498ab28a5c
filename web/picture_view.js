"use strict";
// The live picture: the demo's 640 × 400 frames shown at 4:3 as large as the screen area
// allows, sized in device pixels. Sharp, as the native --scale sharp: each pixel made a whole
// number of device pixels wide and high by repetition, and only the last fraction smoothed;
// below 1:1, where repetition would drop whole rows and columns, smoothly scaled down.
// Smooth: the frame scaled smoothly at any size. The frames shown are kept by reference, so
// the caller leaves the last one shown untouched.

class PictureView {
  constructor(canvas, area) {
    this.canvas = canvas;
    this.screen = canvas.getContext("2d", {alpha: false});
    this.frame = document.createElement("canvas");  // the frame itself, 640 × 400
    this.frame.width = FRAME_WIDTH;
    this.frame.height = FRAME_HEIGHT;
    this.frame2d = this.frame.getContext("2d", {alpha: false});
    this.latest = null;   // the ImageData shown last
    this.direct = true;   // whether frames go straight onto the canvas, of 640 × 400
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
    // The canvas holds the frame at whole multiples, and the browser's bilinear scaling of
    // it to its CSS size smooths the last fraction; below half size, where that scaling
    // would pass pixels over, the canvas is the picture's own size and drawn by filtering.
    const small = width < FRAME_WIDTH / 2 || height < FRAME_HEIGHT / 2;
    const across1 = this.smooth ? 1 : Math.max(1, Math.floor(width / FRAME_WIDTH));
    const down1 = this.smooth ? 1 : Math.max(1, Math.floor(height / FRAME_HEIGHT));
    const backing = small ? [width, height] : [across1 * FRAME_WIDTH, down1 * FRAME_HEIGHT];
    if (backing[0] !== this.canvas.width || backing[1] !== this.canvas.height) {
      this.canvas.width = backing[0];
      this.canvas.height = backing[1];
    }
    this.direct = backing[0] === FRAME_WIDTH && backing[1] === FRAME_HEIGHT;
    this.canvas.style.width = `${width / ratio}px`;
    this.canvas.style.height = `${height / ratio}px`;
    this.redraw();
  }

  // Shows a frame (an ImageData of 640 × 400).
  show(image) {
    this.hasFrame = true;
    this.latest = image;
    if (this.direct) {
      this.screen.putImageData(image, 0, 0);
    } else {
      this.frame2d.putImageData(image, 0, 0);
      this.scale();
    }
  }

  setSmooth(on) {
    this.smooth = on;
    this.fit();
  }

  redraw() {
    if (this.hasFrame) {
      this.show(this.latest);
    }
  }

  // From the frame canvas to the screen: by repetition, or filtered down.
  scale() {
    const enlarged = this.canvas.width >= FRAME_WIDTH && this.canvas.height >= FRAME_HEIGHT;
    this.screen.imageSmoothingEnabled = !enlarged;
    this.screen.imageSmoothingQuality = "high";
    this.screen.drawImage(this.frame, 0, 0, this.canvas.width, this.canvas.height);
  }

  // The frame shown, as a 640 × 400 PNG.
  toPngBlob() {
    this.frame2d.putImageData(this.latest, 0, 0);
    return new Promise((resolve) => this.frame.toBlob(resolve, "image/png"));
  }
}
