// The site's files kept for play without a network. The cache is named after
// a hash of the build's files, so a new build gets a cache of its own, filled
// past the browser's HTTP cache; it takes over when a page of the site asks
// it to (offline.js), before that page loads the game, and the caches of
// other builds go.
'use strict';
// Filled in by the build: the hash of every file below, and their names.
const Build = '@BUILD@';
const Files = ['@FILES@'];
const CacheName = `vorhalt-${Build}`;
let opened = null; // the cache, opened once per start of the worker
const cache = () => (opened = opened || caches.open(CacheName));

self.addEventListener('install', (event) => {
  event.waitUntil(cache().then((c) => c.addAll(Files.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('vorhalt-') && name !== CacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!Files.includes(name)) return;
  event.respondWith(cache().then((c) => c.match(name)).then((kept) => kept || fetch(request)));
});
