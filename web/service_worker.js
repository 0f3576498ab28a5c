"use strict";
// Keeps the page for use offline. On install it caches index.html and every file of this
// build's folder, whose name carries a hash of its contents, so that a file never changes
// under its name: those come from the cache. The page itself comes from the network while
// there is one, so that a new build is seen, and from the cache without. web/build.sh fills
// in the folder and its files.

const ASSETS = "@ASSETS@";
const FILES = ["@FILES@"];
const CACHE = "pelomar-" + ASSETS;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(["index.html", ...FILES.map((file) => `${ASSETS}/${file}`)]))
    .then(() => self.skipWaiting()));
});

// An older build's cache goes once this one runs.
self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("pelomar-") &&
                                                        name !== CACHE)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") {
    return;
  }
  if (request.mode === "navigate") {
    event.respondWith(fetch(request).catch(() =>
      caches.open(CACHE).then((cache) => cache.match("index.html", {ignoreSearch: true}))
        .then((page) => page || Response.error())));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request))
    .then((cached) => cached || fetch(request)));
});
