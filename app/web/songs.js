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

  var decoding = window.kestruneSongDecoding;
  var blobPieces = decoding.blobPieces, decodeBlob = decoding.decodeBlob;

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
    // The picked files: an audio file stays where it lies (the page reads it from its File when
    // it is decoded and stores the File itself), and only its id is taken, from its bytes read
    // a piece at a time through the game's hash; any other (a chart, an archive) is copied into
    // the game's memory, where the add reads it (kes_js_keep_audio finds either).
    var picked = Module.kesPicked = [];
    var i = 0;
    function nextFile() {
      if (i === list.length) return Promise.resolve(true);
      var f = list[i++];
      var size = f.file.size;
      var tooMuch = function () {
        line('Not added: ' + f.name + ': too much at once (at most 1 GB in one pick)');
        return false;
      };
      if (Module.ccall('kes_songs_kept_where_it_lies', 'number', ['string'], [f.name])) {
        var handle = picked.length, room = Module._kes_songs_hash_room();
        picked.push({ handle: handle, ptr: 0, size: size, file: f.file });
        return blobPieces(f.file, 0, size, function (b) {
          Module.HEAPU8.set(b, room);
          Module._kes_songs_hash_slice(b.length);
        }).then(function () {
          if (!Module.ccall('kes_songs_held_file', 'number', ['string', 'number', 'number'],
                            [f.name, size, handle])) return tooMuch();
          return nextFile();
        });
      }
      var p = Module.ccall('kes_songs_file', 'number', ['string', 'number'], [f.name, size]);
      if (!p) return Promise.resolve(tooMuch());
      picked.push({ handle: -1, ptr: p, size: size, file: f.file });
      // Read a piece at a time straight into the game's memory: the file never lies whole in
      // the page beside its copy there.
      var at = 0;
      return blobPieces(f.file, 0, size, function (b) {
        Module.HEAPU8.set(b, p + at);
        at += b.length;
      }).then(nextFile);
    }
    return nextFile().then(function (ok) {
      if (!ok) return null;
      return nextFrame().then(function () {
        var wanted = Module._kes_songs_run();
        var w = 0;
        function decodeNext() {
          if (w === wanted) return Promise.resolve();
          var at = w++;
          var room = function (frames, channels) {
            return Module._kes_songs_sound(at, frames, channels);
          };
          var trim = function (frames) { Module._kes_songs_sound_length(at, frames); };
          // A lone song to chart: charted off the page's thread where the worker can, so the
          // add never takes its sound.
          var charted = Module._kes_songs_wanted_to_chart(at) ? function (frames, channels, numbers) {
            var ptr = Module._malloc(Math.max(8, numbers.byteLength));
            Module.HEAPF64.set(numbers, ptr >> 3);
            Module._kes_songs_charted(at, frames, channels, ptr, numbers.length);
            Module._free(ptr);
          } : null;
          var held = Module._kes_songs_wanted_held(at);
          // A file from inside an archive lies in the game's memory: the worker is handed a
          // blob of it (the browser's copy; the add's copy goes with the add).
          var p = Module._kes_songs_wanted_bytes(at), n = Module._kes_songs_wanted_size(at);
          var blob = held >= 0 ? picked[held].file : new Blob([Module.HEAPU8.subarray(p, p + n)]);
          var name = Module.UTF8ToString(Module._kes_songs_wanted_name(at));
          return decodeBlob(blob, room, trim, name, charted).then(null, function (e) {
            Module.ccall('kes_songs_sound_failed', null, ['number', 'string'],
                         [at, e && e.refusal ? e.message : 'not audio this browser can decode']);
          }).then(decodeNext);
        }
        return decodeNext().then(function () {
          if (wanted > 0) Module._kes_songs_run();
          var kept = Module.kesKeptAudio || [];
          Module.kesKeptAudio = [];
          Module.kesPicked = [];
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
    // Songs are worth keeping: asked once, the browser then clears them only with the player.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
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
      var room = function (frames) {
        var out = Module._kes_song_part(index, at, names.length, frames);
        if (!out) throw new Error(names[at] + ' is too long');
        return out;
      };
      var trim = function (frames) { Module._kes_song_part_length(index, at, frames); };
      return read(id + '/' + names[at]).then(function (blob) {
        if (!blob) throw new Error(names[at] + ' is not in the browser storage');
        return decodeBlob(blob, room, trim, names[at]);
      }).then(next);
    }
    Promise.resolve().then(next).catch(function (e) {
      Module.ccall('kes_song_failed', null, ['number', 'string'],
                   [index, String(e && e.message ? e.message : e)]);
    });
  }

  // --- Removing a song ---
  function listing() {
    return Module.ccall('kes_songs_list', 'string', [], []).split('\n').filter(Boolean).map(function (l) {
      var tab = l.indexOf('\t');
      return { id: l.slice(0, tab), title: l.slice(tab + 1) };
    });
  }
  // Deletes every blob whose song folder is gone: a removed song's audio, and any a removal
  // cut short (the page closed meanwhile) left behind.
  function sweep() {
    return db().then(function (d) {
      return new Promise(function (resolve, reject) {
        var t = d.transaction(STORE, 'readwrite'), s = t.objectStore(STORE);
        var keys = s.getAllKeys();
        keys.onsuccess = function () {
          keys.result.forEach(function (k) {
            if (!Module.ccall('kes_songs_holds', 'number', ['string'], [String(k).split('/')[0]])) s.delete(k);
          });
        };
        t.oncomplete = function () { resolve(); };
        t.onerror = t.onabort = function () { reject(t.error || new Error('the delete was cut short')); };
      });
    });
  }
  // After the adds under way: the song's folder (its charts, records) goes first, then its audio.
  function remove(id) {
    queue = queue.then(function () {
      if (!Module.ccall('kes_songs_remove', 'string', ['string'], [id])) return;
      return sweep().catch(function (e) {
        // The folder is gone, so the next removal sweeps the audio left here.
        console.error('kestrune: the removed song\'s audio stays in the browser storage for now: ' + e);
      });
    });
    return queue;
  }
  // The player's songs in the options panel, each with a remove button that asks once more.
  function showList(box) {
    box.textContent = '';
    listing().forEach(function (song) {
      var row = document.createElement('div'), name = document.createElement('span');
      var go = document.createElement('button'), keep = document.createElement('button');
      row.className = 'row';
      name.textContent = song.title;
      go.type = keep.type = 'button';
      go.textContent = 'Remove';
      go.setAttribute('data-song', song.id);
      keep.textContent = 'Keep';
      keep.hidden = true;
      go.addEventListener('click', function () {
        if (keep.hidden) {
          name.textContent = 'Remove ' + song.title + ' and its records?';
          keep.hidden = false;
          return;
        }
        go.disabled = keep.disabled = true;
        remove(song.id).then(function () { showList(box); });
      });
      keep.addEventListener('click', function () {
        name.textContent = song.title;
        keep.hidden = true;
      });
      row.appendChild(name);
      row.appendChild(go);
      row.appendChild(keep);
      box.appendChild(row);
    });
  }

  window.kestruneSongs = { add: add, load: load, remove: remove, showList: showList };
})();
