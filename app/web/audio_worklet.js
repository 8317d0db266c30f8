// The game's sound output, on the browser's audio thread: it plays a ring of interleaved
// stereo frames that the page mixes ahead and posts here, so a slow page frame no longer
// breaks the sound up. It tells the page what it has played (the context frame at the end of
// a quantum and the ring frames read by then) and how often the ring ran dry.
'use strict';

// 1.5 s at 44.1 kHz: the page keeps at most a few hundred milliseconds in it.
var kRingFrames = 65536;
// A report every 8 quanta (128 frames each, 23 ms in all): the page needs it only to place the
// played frames against the context's clock, and at once after the ring ran dry.
var kReportEvery = 8;

class KestruneOut extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(kRingFrames * 2);
    this.read = 0;      // frames taken out, since the start
    this.written = 0;   // frames put in
    this.underruns = 0;
    this.dry = false;
    this.quanta = 0;
    this.port.onmessage = (e) => this.put(e.data);
  }

  put(block) {
    if (!(block instanceof Float32Array)) return;
    var frames = block.length >> 1;
    // Never over what is not played yet: the page does not mix that far ahead.
    frames = Math.min(frames, kRingFrames - (this.written - this.read));
    for (var i = 0; i < frames; i++) {
      var at = ((this.written + i) % kRingFrames) * 2;
      this.ring[at] = block[2 * i];
      this.ring[at + 1] = block[2 * i + 1];
    }
    this.written += frames;
  }

  process(inputs, outputs) {
    var out = outputs[0];
    var left = out[0], right = out.length > 1 ? out[1] : null;
    var n = left.length;
    var take = Math.min(n, this.written - this.read);
    for (var i = 0; i < take; i++) {
      var at = ((this.read + i) % kRingFrames) * 2;
      left[i] = this.ring[at];
      if (right) right[i] = this.ring[at + 1];
    }
    for (var j = take; j < n; j++) {
      left[j] = 0;
      if (right) right[j] = 0;
    }
    this.read += take;
    // Dry only once something was played: the start, before the first block, is not a gap.
    var dry = take < n && this.read > 0;
    if (dry) this.underruns++;
    if (++this.quanta >= kReportEvery || dry !== this.dry) {
      this.quanta = 0;
      this.port.postMessage({ frame: currentFrame + n, read: this.read, underruns: this.underruns });
    }
    this.dry = dry;
    return true;
  }
}

registerProcessor('kestrune-out', KestruneOut);
