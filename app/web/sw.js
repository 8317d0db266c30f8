// The offline copy: every file of the site is kept in a cache named after this build, and
// served from it first; a new build (a new version below) replaces the old cache.
// The page registers this worker only once the game has loaded, so the files are already in
// the browser's own cache: each is asked for again with a validator, and the server answers
// "not modified" in a few hundred bytes, instead of sending the whole site a second time on a
// first visit. After a new build the same request brings the new file.
'use strict';
var VERSION = 'kestrune-@KES_SITE_VERSION@';
// What the page itself loads; the manifest's big icons only matter when the browser installs
// the game, and it fetches them then.
var FILES = ['./', 'index.html', 'page.js', 'songs.js', 'audio_worklet.js', 'kestrune.js', 'kestrune.wasm',
             'kestrune.data', 'manifest.webmanifest', 'icon-48.png'];

function keep(cache, file) {
  return fetch(file, { cache: 'no-cache' }).then(function (r) {
    if (!r.ok) throw new Error(file + ': ' + r.status);
    return cache.put(file, r);
  });
}

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(VERSION).then(function (c) {
    return Promise.all(FILES.map(function (f) { return keep(c, f); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k !== VERSION; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

// The songs' decoder is fetched only when a song is first added or played, never on a first
// visit: it joins the offline copy then.
var LATER = /\/(decoder_worker\.js|kestrune-decoder\.(js|wasm))$/;

self.addEventListener('fetch', function (e) {
  if (e.request.method !== 'GET') return;
  e.respondWith(caches.match(e.request, { ignoreSearch: true }).then(function (hit) {
    if (hit) return hit;
    return fetch(e.request).then(function (r) {
      if (r.ok && LATER.test(new URL(e.request.url).pathname)) {
        var copy = r.clone();
        caches.open(VERSION).then(function (c) { return c.put(e.request, copy); }).catch(function () {});
      }
      return r;
    });
  }));
});
