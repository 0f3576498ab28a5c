"use strict";
// The demo and its emulated PC in WebAssembly, reached through their C interface only.

// DATA_FILES, the seven names, comes from data_files.js, which the build writes from the
// demo's own table.
const DATA_DIR = "/data";
const FRAME_WIDTH = 640;
const FRAME_HEIGHT = 400;

const CORE_FILE = "pelomar_core.wasm";

// Fetches files and counts their bytes as they arrive, for a progress bar.
class Loading {
  constructor(progress) {
    this.progress = progress;  // (bytes loaded, bytes in all or 0 while unknown)
    this.loaded = 0;
    this.sizes = new Map();    // file to its size, once its headers came
    this.count = 0;            // files to fetch
  }

  total() {
    if (this.sizes.size < this.count || [...this.sizes.values()].includes(0)) {
      return 0;
    }
    return [...this.sizes.values()].reduce((a, b) => a + b, 0);
  }

  // The file's bytes; rejects with a message that names it. `consume`, when given, takes a
  // copy of the body as it streams in (the WebAssembly compiler does) and what it returns
  // is returned in place of the bytes.
  async fetch(path, what, consume) {
    ++this.count;
    let response;
    try {
      response = await fetch(path);
    } catch (e) {
      throw new Error(`cannot load ${what}: ${e.message}`);
    }
    if (!response.ok) {
      throw new Error(`cannot load ${what}: ${response.status} ${response.statusText}`);
    }
    this.sizes.set(path, Number(response.headers.get("Content-Length")) || 0);
    let body = response.body;
    let consumed = null;
    if (consume) {
      const [counted, copy] = body.tee();
      body = counted;
      consumed = consume(new Response(copy, {headers: {"Content-Type": "application/wasm"}}));
      consumed.catch(() => {});  // its failure is reported where it is awaited
    }
    const parts = [];
    const reader = body.getReader();
    for (;;) {
      const {done, value} = await reader.read();
      if (done) {
        break;
      }
      parts.push(value);
      this.loaded += value.length;
      this.progress(this.loaded, this.total());
    }
    if (consumed) {
      return consumed;
    }
    const bytes = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }
}

class DemoCore {
  // Loads the WebAssembly and the seven data files, telling `progress` of the bytes as they
  // come; rejects with a message naming what could not be had.
  static async load(progress) {
    const loading = new Loading(progress);
    // The core compiles while it streams in.
    const [compiled, ...files] = await Promise.all([
      loading.fetch(CORE_FILE, "the WebAssembly core", WebAssembly.compileStreaming),
      ...DATA_FILES.map((name) => loading.fetch("data/" + name, "the data file " + name)),
    ]).catch((e) => {
      throw new Error(e.message.startsWith("cannot load") ? e.message
                        : "cannot start the WebAssembly core: " + e.message);
    });
    const module = await createPelomarCore({
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        return {};
      },
    }).catch((e) => {
      throw new Error("cannot start the WebAssembly core: " + (e.message || e));
    });
    module.FS.mkdir(DATA_DIR);
    DATA_FILES.forEach((name, i) => module.FS.writeFile(`${DATA_DIR}/${name}`, files[i]));
    const core = new DemoCore(module);
    core.loadedBytes = loading.loaded;
    return core;
  }

  constructor(module) {
    this.module = module;
  }

  // Powers on a machine; throws an Error that says what was wrong with the arguments.
  create(keyScript, sampleRate, stopAfterFrame) {
    const m = this.module;
    const handle = m.ccall("pelomar_create", "number", ["string", "string", "number", "number"],
                           [DATA_DIR, keyScript, sampleRate, stopAfterFrame]);
    if (handle === 0) {
      throw new Error(m.ccall("pelomar_create_error", "string", [], []));
    }
    return new Demo(m, handle);
  }
}

// One machine running the demo.
class Demo {
  constructor(module, handle) {
    this.m = module;
    this.handle = handle;
  }

  destroy() {
    if (this.handle !== 0) {
      this.m._pelomar_destroy(this.handle);
      this.handle = 0;
    }
  }

  // Runs to the end of the next frame; false when the demo ended instead.
  runFrame() {
    this.m._pelomar_run_frame(this.handle);
    return !this.ended;
  }
  get ended() { return this.m._pelomar_ended(this.handle) === 1; }
  get exitCode() { return this.m._pelomar_exit_code(this.handle); }
  get failure() { return this.m.UTF8ToString(this.m._pelomar_failure(this.handle)); }
  get frameNumber() { return this.m._pelomar_frame_number(this.handle) >>> 0; }
  get seconds() { return this.m._pelomar_seconds(this.handle); }
  get scene() { return this.m._pelomar_scene(this.handle); }

  // Copies the finished frame into an ImageData of 640 × 400; false when there is none.
  copyFrame(imageData) {
    const at = this.m._pelomar_frame_pixels(this.handle);
    if (at === 0) {
      return false;
    }
    imageData.data.set(this.m.HEAPU8.subarray(at, at + FRAME_WIDTH * FRAME_HEIGHT * 4));
    return true;
  }

  // The sound of the last frame as samples from -1 to 1 (a copy).
  takeSound() {
    const count = this.m._pelomar_sound_count(this.handle);
    const at = this.m._pelomar_sound_samples(this.handle) >> 1;
    const samples = new Float32Array(count);
    const heap = this.m.HEAP16;
    for (let i = 0; i < count; ++i) {
      samples[i] = heap[at + i] / 32768;
    }
    return samples;
  }

  keyDown(name) { return this.m.ccall("pelomar_key_down", "number", ["number", "string"], [this.handle, name]) === 1; }
  keyUp(name) { return this.m.ccall("pelomar_key_up", "number", ["number", "string"], [this.handle, name]) === 1; }
}
