// The player's songs on the page, loaded the first time a song is added or played: the picked
// files handed to the game's song library, their audio decoded by the browser's own decoder,
// and kept as blobs in an IndexedDB store of its own (the game's data folder holds only the
// songs' charts, song.ini and records).
'use strict';
(function () {
  var DB = 'kestrune-songs', STORE = 'audio';
  var opened = null;
  function db() {
    if (opened) return opened;
    opened = new Promise(function (resolve, reject) {
      var r = indexedDB.open(DB, 1);
      r.onupgradeneeded = function () { r.result.createObjectStore(STORE); };
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
    opened.catch(function () { opened = null; });
    return opened;
  }
  // Every blob of one add in one transaction: all of them are kept, or none.
  function store(kept) {
    return db().then(function (d) {
      return new Promise(function (resolve, reject) {
        var t = d.transaction(STORE, 'readwrite');
        var s = t.objectStore(STORE);
        kept.forEach(function (k) { s.put(k.blob, k.key); });
        t.oncomplete = function () { resolve(); };
        t.onerror = t.onabort = function () { reject(t.error || new Error('the write was cut short')); };
      });
    });
  }
  function read(key) {
    return db().then(function (d) {
      return new Promise(function (resolve, reject) {
        var r = d.transaction(STORE, 'readonly').objectStore(STORE).get(key);
        r.onsuccess = function () { resolve(r.result); };
        r.onerror = function () { reject(r.error); };
      });
    });
  }

  // Decoded at the mixer's rate, by the browser (it resamples as it decodes).
  function decode(buffer) {
    var ctx = new OfflineAudioContext(1, 1, Module._kes_songs_rate());
    return new Promise(function (resolve, reject) {
      var p = ctx.decodeAudioData(buffer, resolve, function (e) {
        reject(e || new Error('not audio this browser can decode'));
      });
      if (p && p.catch) p.catch(function () {});
    });
  }
  // Mono 16-bit into the game's memory at `ptr`, as the mixer plays it.
  function mixInto(audio, ptr) {
    var channels = [];
    for (var c = 0; c < audio.numberOfChannels; c++) channels.push(audio.getChannelData(c));
    var out = Module.HEAP16, base = ptr >> 1, n = audio.length, k = channels.length;
    for (var i = 0; i < n; i++) {
      var s = 0;
      for (var j = 0; j < k; j++) s += channels[j][i];
      s /= k;
      out[base + i] = s >= 1 ? 32767 : s <= -1 ? -32767 : Math.round(s * 32767);
    }
  }
  function line(text) { window.kestrunePage.songsLine(text); }
  var nextFrame = function () { return new Promise(function (r) { setTimeout(r, 30); }); };

  // Hands the game the picked files ({name, file}), runs its add around the decoding of the
  // audio it asks for, and keeps the audio of the songs it added.
  function addNow(list) {
    if (!window.kestrune.ready() || !Module._kes_songs_ready()) {
      line('The game is still starting: add the song again in a moment.');
      return Promise.resolve();
    }
    if (!list.length) return Promise.resolve();
    line('Adding ' + (list.length === 1 ? list[0].name : list.length + ' files') + '...');
    Module._kes_songs_begin();
    var i = 0;
    function nextFile() {
      if (i === list.length) return Promise.resolve(true);
      var f = list[i++];
      return f.file.arrayBuffer().then(function (buf) {
        var p = Module.ccall('kes_songs_file', 'number', ['string', 'number'], [f.name, buf.byteLength]);
        if (!p) {
          line('Not added: ' + f.name + ': too much at once (at most 1 GB in one pick)');
          return false;
        }
        Module.HEAPU8.set(new Uint8Array(buf), p);
        return nextFile();
      });
    }
    return nextFile().then(function (ok) {
      if (!ok) return null;
      return nextFrame().then(function () {
        var wanted = Module._kes_songs_run();
        var w = 0;
        function decodeNext() {
          if (w === wanted) return Promise.resolve();
          var at = w++;
          var p = Module._kes_songs_wanted_bytes(at), n = Module._kes_songs_wanted_size(at);
          return decode(Module.HEAPU8.slice(p, p + n).buffer).then(function (audio) {
            var out = Module._kes_songs_sound(at, audio.length, audio.numberOfChannels);
            if (out) mixInto(audio, out);
          }, function () {
            Module.ccall('kes_songs_sound_failed', null, ['number', 'string'],
                         [at, 'not audio this browser can decode']);
          }).then(decodeNext);
        }
        return decodeNext().then(function () {
          if (wanted > 0) Module._kes_songs_run();
          var kept = Module.kesKeptAudio || [];
          Module.kesKeptAudio = [];
          if (!kept.length) return true;
          return store(kept).then(function () { return true; }, function (e) {
            console.error('kestrune: the browser storage refused the songs: ' + e);
            return false;
          });
        }).then(function (stored) { Module._kes_songs_finish(stored ? 1 : 0); });
      });
    });
  }

  var queue = Promise.resolve();
  function add(list) {
    queue = queue.then(function () { return addNow(list); }).catch(function (e) {
      console.error(e);
      line('Not added: ' + (e && e.message ? e.message : e));
    });
    return queue;
  }

  // A song's audio for the game, when a level (or the song screen) asks for it.
  function load(index, id, names) {
    var part = 0;
    function next() {
      if (part === names.length) {
        Module._kes_song_ready(index);
        return;
      }
      var at = part++;
      return read(id + '/' + names[at]).then(function (blob) {
        if (!blob) throw new Error(names[at] + ' is not in the browser storage');
        return blob.arrayBuffer();
      }).then(decode).then(function (audio) {
        var out = Module._kes_song_part(index, at, names.length, audio.length);
        if (!out) throw new Error(names[at] + ' is too long');
        mixInto(audio, out);
        return next();
      });
    }
    Promise.resolve().then(next).catch(function (e) {
      Module.ccall('kes_song_failed', null, ['number', 'string'],
                   [index, String(e && e.message ? e.message : e)]);
    });
  }

  window.kestruneSongs = { add: add, load: load };
})();
