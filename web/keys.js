"use strict";
// Which keys the page takes from the browser: the keys that the demo reads, named as in key
// scripts, and the page's own shortcuts. Every other key, F-keys, Space, Backspace, the
// arrows and anything with Ctrl, Alt or Meta, stays the browser's.

// The page's shortcuts, named under the picture and in the README: key to the control's id.
const PAGE_SHORTCUTS = {f: "full", s: "smooth", p: "pause", m: "mute"};

function plainKey(event) {
  return !event.ctrlKey && !event.altKey && !event.metaKey;
}

// The page's shortcut for a key event: the id of the control it works, or null.
function pageShortcut(event) {
  return plainKey(event) ? PAGE_SHORTCUTS[event.key.toLowerCase()] || null : null;
}

// The PC key for a key event, or null for one that the demo does not read now. The prompt
// reads one key (1, 2 and 3 choose, any other letter or digit and Enter mean the speaker);
// the scenes read only Escape.
function demoKeyName(event, atPrompt) {
  if (!plainKey(event)) {
    return null;
  }
  if (event.key === "Escape") {
    return "esc";
  }
  if (!atPrompt) {
    return null;
  }
  if (event.key === "Enter") {
    return "enter";
  }
  return /^[a-zA-Z0-9]$/.test(event.key) ? event.key.toLowerCase() : null;
}
