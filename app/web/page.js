// The page around the game: checks the browser can run it, hands the game its input with the
// events' own time stamps, starts the sound on the first tap, pauses the game when the page is
// hidden, shows the text dialog, and answers the tests through window.kestrune.
'use strict';
(function () {
  var canvas = document.getElementById('canvas');
  var messageBox = document.getElementById('message');
  function message(text) {
    messageBox.textContent = text;
    messageBox.style.display = 'block';
  }
  window.kestrunePage = { message: message };

  function webglWorks() {
    try {
      var c = document.createElement('canvas');
      return !!(c.getContext('webgl') || c.getContext('experimental-webgl'));
    } catch (e) { return false; }
  }
  if (typeof WebAssembly !== 'object') {
    message('The Kestrune needs a browser with WebAssembly.');
    return;
  }
  if (!webglWorks()) {
    message('The Kestrune needs a browser with WebGL turned on.');
    return;
  }

  // The numbers of the game's page events (platform/web/page.hpp).
  var EV = { down: 1, up: 2, move: 3, cancel: 4, rightDown: 5, rightUp: 6, keyDown: 7,
             keyUp: 8, hidden: 9 };
  var ready = false;
  function send(type, id, code, e) {
    if (!ready) return;
    var r = canvas.getBoundingClientRect();
    var x = e && r.width ? (e.clientX - r.left) / r.width : 0;
    var y = e && r.height ? (e.clientY - r.top) / r.height : 0;
    Module._kes_input(type, id, code, x, y, e ? e.timeStamp : performance.now());
  }

  // Browsers start sound only after a gesture: the first tap or key is it.
  var gestureSeen = false;
  function wakeAudio() {
    var out = Module.kesAudio;
    var ctx = out && !out.failed ? out.ctx : Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state !== 'running') ctx.resume().catch(function () {});
    // A saved fullscreen comes back with the first gesture (browsers refuse it before).
    if (!gestureSeen && ready && Module._kes_started()) {
      gestureSeen = true;
      var o = options();
      if (o && o.fullscreen && !document.fullscreenElement && document.documentElement.requestFullscreen)
        document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  function pointer(type) {
    return function (e) {
      e.preventDefault();
      wakeAudio();
      if (e.pointerType === 'mouse' && e.button === 2) {
        if (type === EV.down) send(EV.rightDown, 0, 0, e);
        else if (type === EV.up) send(EV.rightUp, 0, 0, e);
        return;
      }
      if (type === EV.down && canvas.setPointerCapture) {
        try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a finger already gone */ }
      }
      send(type, e.pointerType === 'mouse' ? -1 : e.pointerId, 0, e);
    };
  }
  canvas.addEventListener('pointerdown', pointer(EV.down));
  canvas.addEventListener('pointerup', pointer(EV.up));
  canvas.addEventListener('pointermove', pointer(EV.move));
  canvas.addEventListener('pointercancel', pointer(EV.cancel));
  // No scrolling, zooming or long-press menu over the game.
  ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick'].forEach(function (n) {
    document.addEventListener(n, function (e) {
      if (e.target === canvas) e.preventDefault();
    }, { passive: false });
  });
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The game's key codes: letters and digits as their capitals, and the named keys (the
  // arrows move the menus' focus).
  var NAMED = { ' ': 32, Enter: 13, Backspace: 8, Escape: 27,
                ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40 };
  function keyCode(e) {
    if (e.key in NAMED) return NAMED[e.key];
    if (e.key && e.key.length === 1) {
      var c = e.key.toUpperCase().charCodeAt(0);
      if ((c >= 65 && c <= 90) || (c >= 48 && c <= 57)) return c;
    }
    return -1;
  }
  function key(type) {
    return function (e) {
      if (dialogOpen || optionsOpen) return;
      var c = keyCode(e);
      if (c < 0 || e.ctrlKey || e.metaKey || e.altKey) return;
      e.preventDefault();
      wakeAudio();
      if (!e.repeat) send(type, 0, c, null);
    };
  }
  window.addEventListener('keydown', key(EV.keyDown));
  window.addEventListener('keyup', key(EV.keyUp));

  // Hidden, left or out of focus: the game pauses as it does when the phone sends it away.
  function hide(e) { send(EV.hidden, 0, 0, null); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') hide();
  });
  window.addEventListener('pagehide', hide);
  window.addEventListener('blur', hide);

  function resize() {
    if (ready) Module._kes_resize(window.innerWidth, window.innerHeight);
  }
  window.addEventListener('resize', resize);
  window.addEventListener('orientationchange', resize);

  // The text dialog: an HTML form, so a phone brings up its keyboard.
  var dialog = document.getElementById('dialog');
  var dialogInput = document.getElementById('dialog-input');
  var dialogId = 0, dialogOpen = false;
  function answer(ok, e) {
    if (!dialogOpen) return;
    dialogOpen = false;
    dialog.style.display = 'none';
    Module.ccall('kes_dialog_answer', null, ['number', 'number', 'string', 'number'],
                 [dialogId, ok ? 1 : 0, dialogInput.value, e ? e.timeStamp : performance.now()]);
  }
  dialog.querySelector('form').addEventListener('submit', function (e) {
    e.preventDefault();
    answer(true, e);
  });
  document.getElementById('dialog-cancel').addEventListener('click', function (e) { answer(false, e); });
  dialogInput.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') answer(false, e);
  });
  window.kestrunePage.openDialog = function (id, text, value) {
    dialogId = id;
    dialogOpen = true;
    document.getElementById('dialog-text').textContent = text;
    dialogInput.value = value;
    dialog.style.display = 'flex';
    dialogInput.focus();
    dialogInput.select();
  };

  // The options panel: volume, the audio offset with the tap test, fullscreen and install.
  // The options live in options.ini in the game's storage, like the settings.
  var optionsBox = document.getElementById('options');
  var optionsOpen = false;
  var note = document.getElementById('options-note');
  var songsList = document.getElementById('opt-songs');
  function options() {
    return ready && Module._kes_started() ?
      JSON.parse(Module.ccall('kes_options', 'string', [], [])) : null;
  }
  function setOption(which, value) { Module._kes_set_option(which, value); showOptions(); }
  function showOptions() {
    var o = options();
    if (!o) return;
    document.getElementById('opt-volume').value = o.volume;
    document.getElementById('opt-volume-value').textContent = o.volume;
    var ms = Math.round(o.audio_offset_ms);
    document.getElementById('opt-offset-value').textContent = (ms > 0 ? '+' : '') + ms + ' ms';
    document.getElementById('opt-fullscreen').textContent = document.fullscreenElement ? 'On' : 'Off';
  }
  function openOptions(e) {
    e.preventDefault();
    if (!options()) return;
    hide();  // a level pauses while the panel is open
    note.textContent = '';
    optionsOpen = true;
    optionsBox.style.display = 'flex';
    showOptions();
    // The player's songs, each with its remove button (songs.js lists them).
    songsList.textContent = '';
    if (Module.ccall('kes_songs_list', 'string', [], [])) withSongs(function (s) { s.showList(songsList); });
  }
  function closeOptions() {
    optionsOpen = false;
    optionsBox.style.display = 'none';
  }
  document.getElementById('options-button').addEventListener('click', openOptions);
  document.getElementById('opt-close').addEventListener('click', closeOptions);
  document.getElementById('opt-volume').addEventListener('input', function (e) {
    setOption(1, Number(e.target.value));
  });
  function stepOffset(d) {
    var o = options();
    if (o) setOption(0, Math.round(o.audio_offset_ms) + d);
  }
  document.getElementById('opt-offset-down').addEventListener('click', function () { stepOffset(-5); });
  document.getElementById('opt-offset-up').addEventListener('click', function () { stepOffset(5); });
  document.getElementById('opt-tap-test').addEventListener('click', function () {
    wakeAudio();
    if (Module._kes_tap_test()) closeOptions();
    else note.textContent = 'The tap test opens from the menus, not in a level.';
  });
  document.getElementById('opt-fullscreen').addEventListener('click', function () {
    var on = !document.fullscreenElement;
    var done = function () { setOption(2, on ? 1 : 0); };
    var p = on ? document.documentElement.requestFullscreen && document.documentElement.requestFullscreen()
               : document.exitFullscreen && document.exitFullscreen();
    if (p && p.then) p.then(done, function () { note.textContent = 'Fullscreen was refused.'; });
    else done();
  });
  document.addEventListener('fullscreenchange', showOptions);
  // Install: offered once the browser says the page can be installed.
  var installPrompt = null;
  window.addEventListener('beforeinstallprompt', function (e) {
    e.preventDefault();
    installPrompt = e;
    document.getElementById('opt-install-row').hidden = false;
  });
  document.getElementById('opt-install').addEventListener('click', function () {
    if (!installPrompt) return;
    installPrompt.prompt();
    installPrompt = null;
    document.getElementById('opt-install-row').hidden = true;
  });

  // The player's songs: picked in the options panel, or dropped on the page. songs.js does the
  // work, loaded the first time it is needed.
  var songsLoaded = null;
  function withSongs(f) {
    if (!songsLoaded) {
      songsLoaded = new Promise(function (resolve, reject) {
        var js = document.createElement('script');
        js.src = 'songs.js';
        js.onload = function () { resolve(window.kestruneSongs); };
        js.onerror = function () { songsLoaded = null; reject(new Error('songs.js')); };
        document.body.appendChild(js);
      });
    }
    songsLoaded.then(f, function () { songsLine('The songs part of the game could not be loaded.'); });
  }
  var songsBox = document.getElementById('songs-line'), songsTimer = 0;
  function songsLine(text) {
    songsBox.textContent = text;
    songsBox.style.display = 'block';
    if (optionsOpen) note.textContent = text;
    clearTimeout(songsTimer);
    songsTimer = setTimeout(function () { songsBox.style.display = 'none'; }, 6000);
  }
  window.kestrunePage.withSongs = withSongs;
  window.kestrunePage.songsLine = songsLine;
  function addSongs(list) {
    if (list.length) withSongs(function (songs) { songs.add(list); });
  }
  var picker = document.getElementById('song-files');
  document.getElementById('opt-add-song').addEventListener('click', function () {
    withSongs(function () {});  // on its way while the player picks
    picker.value = '';
    picker.click();
  });
  picker.addEventListener('change', function () {
    var list = [];
    for (var i = 0; i < picker.files.length; i++) {
      var f = picker.files[i];
      list.push({ name: f.webkitRelativePath || f.name, file: f });
    }
    closeOptions();
    addSongs(list);
  });
  // Dropped files and folders (desktop browsers): a folder's files keep their paths in it.
  function entryFiles(entry, into) {
    if (entry.isFile) {
      return new Promise(function (resolve) {
        entry.file(function (f) {
          into.push({ name: entry.fullPath.replace(/^\//, ''), file: f });
          resolve();
        }, function () { resolve(); });
      });
    }
    if (!entry.isDirectory) return Promise.resolve();
    var reader = entry.createReader();
    return new Promise(function (resolve) {
      var all = [];
      (function more() {
        reader.readEntries(function (batch) {
          if (!batch.length) {
            Promise.all(all.map(function (e) { return entryFiles(e, into); })).then(resolve);
            return;
          }
          all = all.concat(Array.prototype.slice.call(batch));
          more();
        }, function () { resolve(); });
      })();
    });
  }
  document.addEventListener('dragover', function (e) {
    if (!e.dataTransfer || Array.prototype.indexOf.call(e.dataTransfer.types, 'Files') < 0) return;
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
  document.addEventListener('drop', function (e) {
    document.body.classList.remove('dropping');
    if (!e.dataTransfer) return;
    e.preventDefault();
    var items = e.dataTransfer.items, list = [], waits = [];
    for (var i = 0; items && i < items.length; i++) {
      var entry = items[i].webkitGetAsEntry && items[i].webkitGetAsEntry();
      if (entry) waits.push(entryFiles(entry, list));
    }
    if (!waits.length) {
      for (var j = 0; j < e.dataTransfer.files.length; j++)
        list.push({ name: e.dataTransfer.files[j].name, file: e.dataTransfer.files[j] });
    }
    Promise.all(waits).then(function () { addSongs(list); });
  });

  // Links the game opens (credits, the maker's page) go to a new tab.
  document.addEventListener('click', function (e) {
    var a = e.target.closest && e.target.closest('a[href]');
    if (a) a.target = '_blank';
  });

  // Development switches: index.html?set=NAME=VALUE, as the desktop's --set, and ?song=ID, a
  // song of the library played at once, as the desktop's --song.
  var params = new URLSearchParams(location.search);
  var sets = params.getAll('set');
  if (params.get('song')) sets.push('--song', params.get('song'));

  window.Module = {
    canvas: canvas,
    arguments: sets,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    onRuntimeInitialized: function () { ready = true; },
    postRun: [function () { resize(); keepOffline(); }],
    onAbort: function (what) { message('The game stopped: ' + what); }
  };

  // The tests' window on the game: the same fields as the simulator's trace.
  window.kestrune = {
    trace: function (fields) {
      return JSON.parse(Module.ccall('kes_trace', 'string', ['string'], [fields || 'all']));
    },
    figures: function () {
      return JSON.parse(Module.ccall('kes_figures', 'string', [], []));
    },
    ready: function () { return ready && Module._kes_started(); },
    options: options
  };

  // The offline copy, once the game's files are here: the worker then takes them from the
  // browser's cache instead of downloading them a second time beside the page.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('kestrune: no offline copy: ' + e);
    });
  }
  var s = document.createElement('script');
  s.src = 'kestrune.js';
  s.onerror = function () { message('The game could not be loaded.'); };
  document.body.appendChild(s);
})();
