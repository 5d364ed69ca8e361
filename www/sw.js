// SPDX-License-Identifier: GPL-2.0-or-later
// The page's service worker, in a folder written by ./web --bundle (which
// fills in this version's name and files). It keeps the page whole, so that a
// page visited once starts again with the network off:
//  - installing stores every file of this version in a cache of its own;
//  - the page itself (a navigation) comes from the network whenever there is
//    one, so a new version is taken at the next visit; without a network it
//    comes from the cache;
//  - every other file is named by its content's hash, so the cache's copy is
//    the file, and a new page never meets an old file under its name;
//  - once active, the caches of older versions in the same folder go.
// @ts-check
'use strict';

// The worker's own scope, as the type check knows it.
const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));

const version = '__VERSION__';
const files = ['__FILES__'];
// One cache per folder and version: bundles in other folders of the same
// host keep theirs.
const prefix = 'quindravolex ' + worker.registration.scope + ' ';
const cacheName = prefix + version;

worker.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName)
    .then(function (cache) {
      return cache.addAll(files.map(function (file) { return new Request(file, { cache: 'reload' }); }));
    })
    .then(function () { return worker.skipWaiting(); }));
});

worker.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys()
    .then(function (keys) {
      return Promise.all(keys.filter(function (key) { return key.startsWith(prefix) && key !== cacheName; })
        .map(function (key) { return caches.delete(key); }));
    })
    .then(function () { return worker.clients.claim(); }));
});

worker.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== worker.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(function () {
      return caches.open(cacheName).then(function (cache) { return cache.match('./'); })
        .then(function (page) { return page || Response.error(); });
    }));
    return;
  }
  event.respondWith(caches.open(cacheName)
    .then(function (cache) { return cache.match(request, { ignoreSearch: true }); })
    .then(function (kept) { return kept || fetch(request); }));
});
