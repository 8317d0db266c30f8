// The songs' decoder worker, started by songs.js when a song is decoded: a blob (the player's
// file) is decoded where it lies by kestrune-decoder (libsndfile, libsamplerate), and its sound
// is handed back a piece at a time into buffers the page sends and gets back, so no piece is
// left behind for the collector; the file is read ahead the same way.
// A song the page wants charted is instead gathered here whole and charted by the chart maker,
// off the page's thread, and only its length and charts go back.
//   in:  { blob }, then { more: ArrayBuffer }... or { chart: true }
//   out: { start: MAX_FRAMES, channels } (or { end, error, known } for a file it cannot read),
//        { samples: ArrayBuffer, count } for each buffer, { end: true, error: TEXT, known: true,
//        spotReads: N } once the sound is over (N windows were not read ahead); { failed: TEXT } when the decoder cannot start.
//        For { chart: true }: { charted: ArrayBuffer (kes_chart's numbers), frames, spotReads }
//        once charted, or the { end } above for a sound that was not read whole.
'use strict';
importScripts('kestrune-decoder.js');
var decoder = KestruneDecoder();
var outs = 0;

// The blob's bytes for the decoder, a window of 1 MB at a time. One byte stream of the blob
// reads on from where the decoder last read into one buffer used again, a window ahead, while
// the page copies the last piece; a read anywhere else (a seek while the file is opened, or a
// window not there yet) is read on the spot, and the stream starts again after it.
var WINDOW = 1 << 20;
function reading(M, blob) {
  var stream = null, spare = null;
  M.kesSpotReads = 0;
  function from(at) {
    if (stream) stream.reader.cancel().catch(function () {});
    stream = null;
    if (at >= blob.size) return;
    try {
      stream = { reader: blob.slice(at).stream().getReader({ mode: 'byob' }), next: at, window: null };
    } catch (e) {
      return;  // no byte stream here: every window on the spot
    }
    ahead();
  }
  function ahead() {
    var s = stream, w = { at: s.next, buffer: spare || new ArrayBuffer(WINDOW), length: 0, ready: false };
    var want = Math.min(WINDOW, blob.size - w.at);
    spare = null;
    s.window = w;
    var fill = function () {
      return s.reader.read(new Uint8Array(w.buffer, w.length, want - w.length)).then(function (r) {
        if (r.value) {
          w.buffer = r.value.buffer;
          w.length += r.value.length;
        }
        if (r.done || w.length >= want) {
          w.ready = true;
          s.next = w.at + w.length;
        } else {
          return fill();
        }
      });
    };
    fill().catch(function () { if (stream === s) stream = null; });
  }
  M.kesRead = function (at, out, n) {
    var w = stream && stream.window, want = Math.min(n, blob.size - at);
    if (w && w.ready && w.at === at && w.length >= want) {
      M.HEAPU8.set(new Uint8Array(w.buffer, 0, want), out);
      spare = w.buffer;
      if (stream.next < blob.size) ahead();
      return want;
    }
    M.kesSpotReads++;
    var bytes = new FileReaderSync().readAsArrayBuffer(blob.slice(at, at + n));
    M.HEAPU8.set(new Uint8Array(bytes), out);
    from(at + bytes.byteLength);
    return bytes.byteLength;
  };
}

// Lets the blob's read-ahead in between pieces of the sound gathered (a message: unlike a
// timer, never held back to 4 ms).
var channel = new MessageChannel(), waiting = [];
channel.port1.onmessage = function () { var r = waiting.shift(); if (r) r(); };
function yieldOnce() {
  return new Promise(function (r) { waiting.push(r); channel.port2.postMessage(0); });
}
var GATHER = 1 << 20;  // samples decoded between two looks at the read-ahead
function chart(M) {
  if (M._kes_gather(GATHER)) return yieldOnce().then(function () { return chart(M); });
  var at = M._kes_chart(outs, outs + 8) >> 3, count = M.HEAP32[(outs + 8) >> 2];
  var frames = M.HEAPF64[outs >> 3];
  var numbers = M.HEAPF64.slice(at, at + count);
  var error = M.UTF8ToString(M._kes_error());
  if (error || !count) postMessage({ end: true, error: error || 'no sound in it', known: true });
  else postMessage({ charted: numbers.buffer, frames: frames, spotReads: M.kesSpotReads }, [numbers.buffer]);
}

onmessage = function (e) {
  var m = e.data;
  decoder.then(function (M) {
    if (!outs) outs = M._malloc(16);
    if (m.blob) {
      reading(M, m.blob);
      var error = M.UTF8ToString(M._kes_open(m.blob.size, outs, outs + 4, outs + 8));
      var known = M.HEAP32[outs >> 2] !== 0;
      if (error) postMessage({ end: true, error: error, known: known });
      else postMessage({ start: M.HEAPF64[(outs + 8) >> 3], channels: M.HEAP32[(outs + 4) >> 2] });
    } else if (m.chart) {
      // Failing midway (out of memory): the page then decodes and charts the song itself.
      return Promise.resolve(M).then(chart).catch(function (err) { postMessage({ failed: String(err) }); });
    } else if (m.more) {
      var room = new Int16Array(m.more);
      var at = M._kes_next(room.length, outs) >> 1, count = M.HEAP32[outs >> 2];
      if (count > 0) {
        room.set(M.HEAP16.subarray(at, at + count));
        postMessage({ samples: m.more, count: count }, [m.more]);
      } else {
        postMessage({ end: true, error: M.UTF8ToString(M._kes_error()), known: true,
                      spotReads: M.kesSpotReads });
      }
    }
  }, function (err) {
    postMessage({ failed: String(err) });
  });
};
