// How the page decodes the player's songs, into the game's memory (songs.js uses it; the site's
// songs.js is this file and that one together, loaded the first time a song is added or
// played): the songs' decoder in its worker first, the browser's own decoders where it cannot.
'use strict';
(function () {
  // An MP3 at the mixer's rate, as its frames: where each lies, and the encoder delay and
  // padding its LAME/Xing header gives (dropped as music players drop them). Null for anything
  // else, or a rate the page would have to resample.
  var MP3_KBPS = [[0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
                  [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]];
  var MP3_RATES = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
  function mp3Frames(b) {
    var at = 0;
    if (b.length > 10 && b[0] === 0x49 && b[1] === 0x44 && b[2] === 0x33)  // "ID3"
      at = 10 + ((b[6] & 127) << 21 | (b[7] & 127) << 14 | (b[8] & 127) << 7 | (b[9] & 127)) +
           (b[5] & 16 ? 10 : 0);
    var frames = [], first = null, delay = 0, padding = 0;
    while (at + 4 <= b.length) {
      var h1 = b[at + 1], h2 = b[at + 2];
      var version = (h1 >> 3) & 3, kbps = h2 >> 4, rateIndex = (h2 >> 2) & 3;
      if (b[at] !== 0xff || (h1 & 0xe0) !== 0xe0 || ((h1 >> 1) & 3) !== 1 || version === 1 ||
          kbps === 0 || kbps === 15 || rateIndex === 3) break;
      var rate = MP3_RATES[version][rateIndex], mono = (b[at + 3] >> 6) === 3;
      var length = Math.floor((version === 3 ? 144000 : 72000) * MP3_KBPS[version === 3 ? 0 : 1][kbps] / rate) +
                   ((h2 >> 1) & 1);
      if (first && (version !== first.version || rate !== first.rate || mono !== first.mono)) break;
      if (at + length > b.length) break;
      if (!first) {
        first = { version: version, rate: rate, mono: mono };
        // The first frame may be the gapless header instead of sound.
        var x = at + 4 + (version === 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        var tag = String.fromCharCode(b[x], b[x + 1], b[x + 2], b[x + 3]);
        if (tag === 'Xing' || tag === 'Info') {
          var flags = b[x + 7], lame = x + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) +
                                      (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
          if (String.fromCharCode(b[lame], b[lame + 1], b[lame + 2], b[lame + 3]) === 'LAME') {
            delay = (b[lame + 21] << 4) | (b[lame + 22] >> 4);
            padding = ((b[lame + 22] & 15) << 8) | b[lame + 23];
          }
          at += length;
          continue;
        }
      }
      frames.push([at, length]);
      at += length;
    }
    if (!first || first.rate !== Module._kes_songs_rate() || frames.length < 2) return null;
    var perFrame = first.version === 3 ? 1152 : 576;
    // The decoder's own delay (529 samples) comes before the encoder's.
    var skip = delay ? delay + 529 : 0;
    var total = frames.length * perFrame - skip - (delay ? Math.max(0, padding - 529) : 0);
    return { frames: frames, channels: first.mono ? 1 : 2, perFrame: perFrame, skip: skip,
             total: Math.max(0, Math.min(total, frames.length * perFrame - skip)) };
  }

  // Lets the decoder's answers in (a message: unlike a timer, never held back to 4 ms).
  var channel = new MessageChannel(), waiting = [];
  channel.port1.onmessage = function () { var r = waiting.shift(); if (r) r(); };
  function yieldOnce() {
    return new Promise(function (r) { waiting.push(r); channel.port2.postMessage(0); });
  }

  // An MP3 decoded a few frames at a time straight into the game's memory (WebCodecs), so a
  // long song never lies whole in the page as 32-bit sound: `room(frames, channels)` gives
  // where. Resolves false when this browser cannot do it.
  // `bytes()` gives the file's bytes each time: a view into the game's memory is taken again
  // after anything that may grow it.
  function decodeMp3(bytes, room) {
    var mp3 = typeof AudioDecoder === 'function' && mp3Frames(bytes());
    if (!mp3) return Promise.resolve(false);
    var config = { codec: 'mp3', sampleRate: Module._kes_songs_rate(), numberOfChannels: mp3.channels };
    return AudioDecoder.isConfigSupported(config).then(function (s) {
      if (!s.supported) return false;
      var ptr = room(mp3.total, mp3.channels);
      if (!ptr) return true;
      var base = ptr >> 1, seen = 0, written = 0, failed = null, planes = [];
      var decoder = new AudioDecoder({
        output: function (data) {
          var n = data.numberOfFrames, k = data.numberOfChannels;
          for (var c = 0; c < k; c++) {
            if (!planes[c] || planes[c].length < n) planes[c] = new Float32Array(n);
            data.copyTo(planes[c], { planeIndex: c, format: 'f32-planar' });
          }
          data.close();
          var out = Module.HEAP16;
          for (var i = 0; i < n; i++, seen++) {
            if (seen < mp3.skip || written >= mp3.total) continue;
            var v = 0;
            for (var j = 0; j < k; j++) v += planes[j][i];
            v /= k;
            out[base + written++] = v >= 1 ? 32767 : v <= -1 ? -32767 : Math.round(v * 32767);
          }
        },
        error: function (e) { failed = e; }
      });
      decoder.configure(config);
      var next = 0;
      function feed() {
        if (failed) return Promise.reject(failed);
        while (next < mp3.frames.length && decoder.decodeQueueSize < 64) {
          var f = mp3.frames[next];
          decoder.decode(new EncodedAudioChunk({
            type: 'key', timestamp: Math.round(next * mp3.perFrame * 1e6 / config.sampleRate),
            data: bytes().subarray(f[0], f[0] + f[1]) }));
          next++;
        }
        if (next < mp3.frames.length) return yieldOnce().then(feed);
        return decoder.flush();
      }
      return feed().then(function () {
        decoder.close();
        if (failed) throw failed;
        return true;
      }, function (e) {
        if (decoder.state !== 'closed') decoder.close();
        throw e;
      });
    });
  }

  // A 16-bit PCM WAV at the mixer's rate: where its sound lies. Null for any other, and for one
  // whose header claims more sound than the file holds (the browser's decoder judges those).
  function wavLayout(h, fileSize) {
    var tag = function (at) { return String.fromCharCode(h[at], h[at + 1], h[at + 2], h[at + 3]); };
    var u16 = function (at) { return h[at] | (h[at + 1] << 8); };
    var u32 = function (at) { return u16(at) + u16(at + 2) * 65536; };
    if (h.length < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') return null;
    var fmt = null;
    for (var at = 12; at + 8 <= h.length;) {
      var size = u32(at + 4);
      if (tag(at) === 'fmt ' && size >= 16 && at + 24 <= h.length) {
        var format = u16(at + 8);
        // WAVE_FORMAT_EXTENSIBLE: the format is the first part of its subformat.
        if (format === 0xfffe && size >= 40 && at + 34 <= h.length) format = u16(at + 32);
        fmt = { format: format, channels: u16(at + 10), rate: u32(at + 12), bits: u16(at + 22) };
      } else if (tag(at) === 'data') {
        if (!fmt || fmt.format !== 1 || fmt.bits !== 16 || fmt.channels < 1 || fmt.channels > 8 ||
            fmt.rate !== Module._kes_songs_rate() || at + 8 + size > fileSize) return null;
        return { start: at + 8, frames: Math.floor(size / (2 * fmt.channels)), channels: fmt.channels };
      }
      at += 8 + size + (size & 1);
    }
    return null;
  }

  // Such a WAV mixed down into the game's memory as its pieces are read, never whole as 32-bit
  // sound (the browser's decoder holds a 10-minute song so twice, over 400 MB). `source` gives
  // its size, `head()` (a promise of its first bytes) and `pieces(from, end, each)`, which
  // hands each piece of those bytes to `each` in order, of any length. Resolves false for
  // another file.
  function decodeWav(source, room) {
    return source.head().then(function (head) {
      var wav = wavLayout(head, source.size);
      if (!wav) return false;
      var ptr = room(wav.frames, wav.channels);
      if (!ptr) return true;
      var k = wav.channels, frameBytes = 2 * k, done = 0, sum = 0, lane = 0, low = -1;
      // Byte by byte: a piece may end inside a sample or a frame, and starts anywhere.
      return source.pieces(wav.start, wav.start + wav.frames * frameBytes, function (b) {
        var out = Module.HEAP16, base = ptr >> 1, n = b.length;
        for (var i = 0; i < n; i++) {
          if (low < 0) { low = b[i]; continue; }
          sum += ((b[i] << 24) >> 16) | low;
          low = -1;
          if (++lane === k) {
            if (done < wav.frames) out[base + done++] = Math.round(sum / k);
            sum = 0;
            lane = 0;
          }
        }
      }).then(function () { return true; });
    });
  }

  // A piece at a time: bytes [from, end) of a blob, each piece handed to `each(view)` before
  // the next is read. Through the blob's byte stream into one buffer used again where the
  // browser reads so (no pile of slices left for the collector), else slice by slice.
  var PIECE = 1 << 20;
  function blobPieces(blob, from, end, each) {
    var part = blob.slice(from, end), reader = null;
    try {
      reader = part.stream().getReader({ mode: 'byob' });
    } catch (e) {
      reader = null;
    }
    if (reader) {
      var buffer = new ArrayBuffer(PIECE);
      var next = function () {
        return reader.read(new Uint8Array(buffer, 0, PIECE)).then(function (r) {
          if (r.done) return;
          buffer = r.value.buffer;  // the same memory, handed back
          each(r.value);
          return next();
        });
      };
      return next();
    }
    var at = 0, size = part.size;
    var slice = function () {
      if (at >= size) return Promise.resolve();
      var to = Math.min(size, at + PIECE);
      return part.slice(at, to).arrayBuffer().then(function (b) {
        at = to;
        each(new Uint8Array(b));
        return slice();
      });
    };
    return slice();
  }
  function blobSource(blob) {
    return {
      size: blob.size,
      head: function () {
        return blob.slice(0, 1 << 16).arrayBuffer().then(function (b) { return new Uint8Array(b); });
      },
      pieces: function (from, end, each) { return blobPieces(blob, from, end, each); }
    };
  }
  // Bytes in memory (`bytes()` taken again for each piece: the game's memory may have grown).
  function memorySource(bytes) {
    return {
      size: bytes().length,
      head: function () { return Promise.resolve(bytes().subarray(0, 1 << 16)); },
      pieces: function (from, end, each) {
        for (var at = from; at < end; at += PIECE) each(bytes().subarray(at, Math.min(end, at + PIECE)));
        return Promise.resolve();
      }
    };
  }

  // Any audio into the game's memory by `room(frames, channels)`: a WAV and an MP3 a piece at a
  // time, anything else by the browser's decoder whole. `bytes()` gives the file (see
  // decodeMp3); the whole decoder is handed a copy of its own, as it takes the buffer away.
  // Rejects for what is no audio it can decode.
  function decodeInto(bytes, room) {
    return decodeWav(memorySource(bytes), room).then(function (done) {
      return done || decodeMp3(bytes, room);
    }).then(function (done) {
      if (done) return;
      return decode(bytes().slice().buffer).then(function (audio) {
        var out = room(audio.length, audio.numberOfChannels);
        if (out) mixInto(audio, out);
      });
    });
  }
  // The songs' decoder worker (decoder_worker.js: libsndfile and libsamplerate, as on the
  // desktop), started for each file it decodes and ended after it, so its memory goes with it.
  // False once it could not start: the page's own decoders then decode everything.
  var workerWorks = true, workerJobs = Promise.resolve(), PIECES = 2, PIECE_SAMPLES = 65536;
  var spotReads = 0;  // of the last file: windows the worker read on the spot, not ahead
  function startWorker() {
    if (!workerWorks || window.kestruneNoDecoderWorker) return null;  // (the latter: the test's switch)
    try {
      if (typeof Worker === 'function' && typeof WebAssembly === 'object') return new Worker('decoder_worker.js');
    } catch (e) { /* below */ }
    workerWorks = false;
    return null;
  }
  // A blob decoded by the worker straight into the game's memory by `room(frames, channels)`,
  // a piece at a time: resolves to the frames it gave (true when `room` refused the file),
  // false when the worker cannot take it (it cannot start, or the file is of no kind it reads,
  // or gives no length), and rejects with the worker's reason for a file it refuses.
  // With `charted`, the worker charts the sound itself and keeps it: `charted(frames, channels,
  // numbers)` is handed its length and charts (Float64Array, see decoder_main.cpp's kes_chart)
  // instead, and the promise resolves true.
  function decodeInWorker(blob, room, charted) {
    var job = workerJobs.then(function () {
      var w = startWorker();
      if (!w) return false;
      return new Promise(function (resolve, reject) {
        var base = 0, at = 0, most = 0, channels = 0;
        var done = function (how, value) {
          w.terminate();
          how(value);
        };
        w.onmessage = function (e) {
          var m = e.data;
          if (m.failed) {
            console.error('kestrune: the songs\' decoder cannot start: ' + m.failed);
            workerWorks = false;
            done(resolve, false);
          } else if (m.start !== undefined) {
            most = m.start;
            if (!most) return done(resolve, false);
            if (charted) {
              channels = m.channels;
              return w.postMessage({ chart: true });
            }
            var ptr = room(most, m.channels);
            if (!ptr) return done(resolve, true);
            base = ptr >> 1;
            for (var i = 0; i < PIECES; i++) {
              var b = new ArrayBuffer(2 * PIECE_SAMPLES);
              w.postMessage({ more: b }, [b]);
            }
          } else if (m.charted) {
            spotReads = m.spotReads;
            charted(m.frames, channels, new Float64Array(m.charted));
            done(resolve, true);
          } else if (m.samples) {
            var n = Math.min(m.count, most - at);
            Module.HEAP16.set(new Int16Array(m.samples, 0, n), base + at);
            at += n;
            w.postMessage({ more: m.samples }, [m.samples]);  // the same buffer, again
          } else if (m.end) {
            if (!m.known) done(resolve, false);
            else if (m.error) done(reject, Object.assign(new Error(m.error), { refusal: true }));
            else {
              spotReads = m.spotReads;
              done(resolve, at);
            }
          }
        };
        w.onerror = function (e) {
          if (e.preventDefault) e.preventDefault();
          console.error('kestrune: the songs\' decoder stopped: ' + (e.message || e));
          workerWorks = false;
          done(resolve, false);
        };
        w.postMessage({ blob: blob });
      });
    });
    workerJobs = job.catch(function () {});
    return job;
  }

  // The same from a blob (a picked file, or one from the store): the worker first; without it,
  // a WAV read from the blob a piece at a time, anything else read whole into the page first.
  // `trim(frames)` gives the length the worker's sound really had; `name` names the file on
  // the console, with the decoder that took it. With `charted` (see decodeInWorker) the worker
  // charts it where it can; the page's own decoders hand in the sound, for the game to chart.
  function decodeBlob(blob, room, trim, name, charted) {
    var worked = decodeInWorker(blob, room, charted);
    return worked.then(function (frames) {
      if (typeof frames === 'number') trim(frames);
      console.log('kestrune: ' + name + (frames === false ? ': the page decodes it' :
                  ': decoded by the songs\' decoder' + (charted ? ', which charted it' : '') +
                  ' (' + spotReads + ' reads on the spot)'));
      if (frames !== false) return;
      return decodeWav(blobSource(blob), room).then(function (done) {
        if (done) return;
        return blob.arrayBuffer().then(function (buffer) {
          var bytes = new Uint8Array(buffer);
          return decodeInto(function () { return bytes; }, room);
        });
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
  window.kestruneSongDecoding = { blobPieces: blobPieces, decodeBlob: decodeBlob };
})();
