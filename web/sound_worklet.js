"use strict";
// The demo's sound in the audio thread: plays the blocks of samples that the page sends, in
// order, and reports how many it has been given and played, which is the clock that paces
// the demo. When the blocks run out it plays silence until the next one comes.

class PelomarSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;     // samples of blocks[0] already played
    this.given = 0;      // samples received
    this.played = 0;     // samples played (silence not counted)
    this.quanta = 0;
    this.starved = false;
    this.port.onmessage = (event) => {
      this.blocks.push(event.data);
      this.given += event.data.length;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const n = Math.min(out.length - i, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      this.played += n;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    out.fill(0, i);
    // About every 20 ms at 48 kHz, often enough to pace by, and at once when the sound runs
    // out, so that the page makes more.
    const starved = i < out.length;
    if (++this.quanta % 8 === 0 || (starved && !this.starved)) {
      // `played` as of the end of this quantum, when its last sample has gone out.
      this.port.postMessage({given: this.given, played: this.played,
                             time: currentTime + out.length / sampleRate});
    }
    this.starved = starved;
    return true;
  }
}

registerProcessor("pelomar-sound", PelomarSound);
