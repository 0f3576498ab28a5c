"use strict";
// The demo's sound through Web Audio: an AudioWorklet at the context's own rate plays the
// samples that the emulated PC synthesizes at that rate, and its count of samples played is
// the clock by which the page paces the demo.

const START_WAIT_MS = 1500;  // how long a gesture's start of the sound may take

class SoundOutput {
  constructor() {
    this.context = null;
    this.node = null;
    this.loaded = null;
    this.problem = "";  // why there is no sound; empty while there is
    this.startCheck = null;
    this.suspendedByPage = false;
    this.gain = null;
    try {
      this.context = new AudioContext({latencyHint: "interactive"});
      this.gain = this.context.createGain();
      this.gain.connect(this.context.destination);
    } catch (e) {
      this.problem = "this browser gives the page no sound (" + e.message + ")";
    }
    this.clockSeen = {audio: -1, wall: 0};
    this.generation = 0;
    this.pushed = 0;
    this.report = {given: 0, played: 0, time: 0};
  }

  get rate() { return this.context ? this.context.sampleRate : 48000; }

  // Loads the worklet once; resolves false when this browser cannot play the sound.
  load() {
    if (!this.loaded) {
      if (this.context && !this.context.audioWorklet) {
        this.problem = "this browser has no AudioWorklet here (it offers one to pages from " +
                       "https or localhost only)";
      }
      this.loaded = this.problem
        ? Promise.resolve(false)
        : this.context.audioWorklet.addModule("sound_worklet.js").then(() => true, (e) => {
            this.problem = "the sound's worklet did not load (" + e.message + ")";
            return false;
          });
    }
    return this.loaded;
  }

  // A fresh worklet for a new run of the demo, with its counts at zero.
  async newRun() {
    const generation = ++this.generation;
    if (this.node) {
      this.node.disconnect();
      this.node = null;
    }
    this.pushed = 0;
    this.report = {given: 0, played: 0, time: 0};
    if (!(await this.load()) || generation !== this.generation) {
      return;  // no sound, or a newer run has begun meanwhile
    }
    const node = new AudioWorkletNode(this.context, "pelomar-sound",
                                      {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
    node.port.onmessage = (event) => {
      if (node === this.node) {  // a report of an earlier run's node comes too late
        this.report = event.data;
      }
    };
    node.connect(this.gain);
    this.node = node;
    this.report.time = this.context.currentTime;  // nothing played yet as of now
  }

  // Whether the context waits for a gesture before it plays (browsers' autoplay rule).
  get waiting() {
    return this.context !== null && !this.problem && this.context.state === "suspended";
  }

  // The context may start only on a gesture: a key, a click or a tap. One that does not
  // start within START_WAIT_MS of a gesture gives the sound up, and `problem` says so. While
  // the page holds the sound (paused, or hidden), a gesture leaves it.
  resume(gesture = true) {
    if (!this.context || this.context.state === "running" || this.problem ||
        this.suspendedByPage) {
      return;
    }
    this.context.resume().catch((e) => {
      this.problem = "the browser did not start the sound (" + e.message + ")";
    });
    if (gesture && !this.startCheck) {
      this.startCheck = setTimeout(() => {
        this.startCheck = null;
        if (this.context.state !== "running" && !this.suspendedByPage && !this.problem) {
          this.problem = "the browser did not start the sound";
        }
      }, START_WAIT_MS);
    }
  }
  suspend() {
    if (this.context) {
      this.suspendedByPage = true;
      this.context.suspend().catch(() => {});
    }
  }
  // After a suspend(): plays again if the browser allows it without a gesture (it does
  // where the sound ran before).
  unsuspend() {
    this.suspendedByPage = false;
    this.resume(false);
  }

  // Whether the audio clock runs: the context plays and its time moves on. A context that
  // says it runs but whose time stands still (no output device) does not count.
  get running() {
    if (!this.node || this.context.state !== "running") {
      return false;
    }
    const now = performance.now();
    if (this.context.currentTime !== this.clockSeen.audio) {
      this.clockSeen = {audio: this.context.currentTime, wall: now};
    }
    return now - this.clockSeen.wall < 500;
  }

  // The loudness from 0 (silent) to 1 (as made).
  setVolume(volume) {
    if (this.gain) {
      this.gain.gain.value = volume;
    }
  }

  push(samples) {
    const count = samples.length;  // the transfer empties `samples`
    if (this.node && count > 0) {
      this.node.port.postMessage(samples, [samples.buffer]);
      this.pushed += count;
    }
  }

  // The context's time of the sound heard now: the output timestamp, which is the audio
  // clock less the output latency as the device measures it, carried on to this moment;
  // where it is not had, the audio clock less the latency that the context reports.
  heardTime() {
    const context = this.context;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    }
    return context.currentTime - (context.outputLatency || context.baseLatency || 0);
  }

  // Samples of this run heard now, from the worklet's last report.
  heardSamples() {
    const played = this.report.played + (this.heardTime() - this.report.time) * this.rate;
    return Math.max(0, Math.min(this.pushed, played));
  }

  // Seconds of sound given to the worklet and not yet played, estimated from its last report
  // and the audio time since.
  queuedSeconds() {
    const since = Math.max(0, this.context.currentTime - this.report.time);
    const played = Math.min(this.pushed, this.report.played + since * this.rate);
    return (this.pushed - played) / this.rate;
  }
}
