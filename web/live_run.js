"use strict";
// One live run of the demo: frames paced by the sound being heard (or the wall clock when
// none plays), keys and buttons passed to the emulated PC, start-at and links to a moment.

const SOUND_LEAD_SECONDS = 0.1;   // sound kept queued ahead of what the worklet has played
const MAX_FRAMES_PER_TICK = 12;   // frames run in one display refresh at most, so that a
                                  // slow machine stays responsive
const BUTTON_HOLD_FRAMES = 4;     // a button holds its key this long (an Escape seen only in
                                  // scene 1's turn frames would be missed)
const SOUND_RESUME_MS = 1000;     // how long a page shown again waits for its sound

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

