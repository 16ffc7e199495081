// Keeps the page playable with the network gone. When the worker installs it
// caches every file of the folder; a request the network cannot answer is then
// answered from that cache. Online the network comes first, so a new build is
// played as soon as it is served (and the cache takes it), never a stale copy
// of half the files.
"use strict";

const CACHE = "tumblegrit";
// The folder's files (the browser test holds this list against the folder).
const FILES = ["./", "index.html", "index.js", "index.wasm", "manifest.webmanifest",
               "tumblegrit-32.png", "tumblegrit-192.png", "tumblegrit-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

// The page that registered the worker is served by it from now on, not only
// after its next load.
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== location.origin) return;
  // ?seed=N is the page's own: one cached copy serves every query
  url.search = "";
  const key = url.href;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(key, copy)));
    }
    return response;
  }, (error) => caches.match(key).then((cached) => cached || Promise.reject(error))));
});
