#include "platform/web/web_audio.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/mixer.hpp"

namespace kes::web {

namespace {
// The ring is kept at least this far ahead of the ear, and at most this far: a frame at 60 Hz
// needs a few milliseconds of it, a page six times slower or a long level start 100-250.
constexpr double kMinDepthMs = 60;
constexpr double kMaxDepthMs = 300;
// The ring outlives the slowest recent frame gap by half again, and forgets it in seconds.
constexpr double kGapMargin = 1.5;
constexpr double kForgetMs = 4000;
// Mixed a block at a time, so a sound started in a frame begins within a few milliseconds.
constexpr int kBlockFrames = 256;
}  // namespace

// clang-format off
EM_JS(int, kes_js_worklet_available, (), {
  return typeof AudioWorkletNode === 'function' && typeof AudioContext === 'function' &&
         !!window.isSecureContext && 'audioWorklet' in AudioContext.prototype ? 1 : 0;
});

// The context and the worklet's node live in Module.kesAudio; page.js resumes the context on
// the first gesture. `written` counts the frames posted, `report` is the worklet's latest:
// the context frame at the end of a quantum, the ring frames read by then, the underruns.
EM_JS(void, kes_js_worklet_open, (int rate), {
  var a = Module.kesAudio = { ctx: null, node: null, failed: false, rate: rate, written: 0,
                              report: null };
  function fail(e) {
    a.failed = true;
    console.error('kestrune: the sound worklet did not start (' + e + '); the page plays it');
    if (a.ctx) a.ctx.close().catch(function () {});
  }
  try {
    a.ctx = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
  } catch (e) {
    fail(e);
    return;
  }
  a.ctx.audioWorklet.addModule('audio_worklet.js').then(function () {
    a.node = new AudioWorkletNode(a.ctx, 'kestrune-out', { numberOfInputs: 0, numberOfOutputs: 1,
                                                           outputChannelCount: [2] });
    a.node.port.onmessage = function (e) { a.report = e.data; };
    a.node.connect(a.ctx.destination);
  }).catch(fail);
});

EM_JS(int, kes_js_worklet_failed, (), {
  return Module.kesAudio && Module.kesAudio.failed ? 1 : 0;
});

EM_JS(int, kes_js_worklet_ready, (), {
  return Module.kesAudio && Module.kesAudio.node ? 1 : 0;
});

EM_JS(void, kes_js_worklet_post, (const float* data, int frames), {
  var a = Module.kesAudio;
  var block = HEAPF32.slice(data >> 2, (data >> 2) + frames * 2);
  a.node.port.postMessage(block, [block.buffer]);
  a.written += frames;
});

// Where the ear is, as a line on the page clock: out[0] a moment (ms), out[1] the ring frame
// heard then, out[2] 1 when the sound moves on from there, out[3] the ring frames the worklet
// still holds now, out[4] its underruns. The output timestamp pairs a frame of the context
// with the moment it reaches the speaker; without one, the context's time less the latency
// the browser reports stands in.
EM_JS(void, kes_js_worklet_clock, (double* out), {
  var a = Module.kesAudio, r = a.report, ctx = a.ctx, now = performance.now();
  var read = r ? r.read : 0;
  HEAPF64[out >> 3] = now;
  HEAPF64[(out >> 3) + 1] = read;
  HEAPF64[(out >> 3) + 2] = 0;
  HEAPF64[(out >> 3) + 3] = a.written - read;
  HEAPF64[(out >> 3) + 4] = r ? r.underruns : 0;
  if (!r || ctx.state !== 'running') return;
  var ts = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : null;
  var at = now, heardCtx;
  if (ts && ts.performanceTime > 0 && ts.contextTime > 0) {
    at = ts.performanceTime;
    heardCtx = ts.contextTime * a.rate;
  } else {
    var late = (isFinite(ctx.baseLatency) ? ctx.baseLatency : 0) +
               (isFinite(ctx.outputLatency) ? ctx.outputLatency : 0);
    heardCtx = (ctx.currentTime - late) * a.rate;
  }
  HEAPF64[out >> 3] = at;
  HEAPF64[(out >> 3) + 1] = r.read + (heardCtx - r.frame);
  HEAPF64[(out >> 3) + 2] = 1;
  // What the worklet has read since its report, at the context's own pace.
  var readNow = r.read + Math.max(0, ctx.currentTime * a.rate - r.frame);
  HEAPF64[(out >> 3) + 3] = Math.max(0, a.written - readNow);
});

EM_JS(void, kes_js_worklet_close, (), {
  var a = Module.kesAudio;
  if (a && a.ctx) a.ctx.close().catch(function () {});
  Module.kesAudio = null;
});
// clang-format on

namespace {
WebAudioOut::EarLine readEar() {
  double v[5] = {};
  kes_js_worklet_clock(v);
  WebAudioOut::EarLine e;
  e.atMs = v[0];
  e.frame = v[1];
  e.moving = v[2] != 0;
  e.queued = v[3];
  e.underruns = static_cast<std::int64_t>(v[4]);
  return e;
}
}  // namespace

bool audioWorkletAvailable() { return kes_js_worklet_available() != 0; }

WebAudioOut::WebAudioOut(MixerAudio& audio) : audio_(audio), depthMs_(kMinDepthMs) {
  kes_js_worklet_open(audio.rate);
}

WebAudioOut::~WebAudioOut() { kes_js_worklet_close(); }

bool WebAudioOut::failed() const { return kes_js_worklet_failed() != 0; }

void WebAudioOut::fill(double nowMs) {
  if (kes_js_worklet_ready() == 0) return;
  const EarLine ear = readEar();
  ear_ = ear;
  // Deep enough for the slowest recent gap between frames, and deeper after the ring ran dry.
  if (lastFillMs_ >= 0) {
    const double gap = std::max(0.0, nowMs - lastFillMs_);
    depthMs_ -= (depthMs_ - kMinDepthMs) * std::min(1.0, gap / kForgetMs);
    depthMs_ = std::max(depthMs_, kGapMargin * gap);
  }
  if (ear.underruns > underrunsSeen_) depthMs_ *= 1.5;
  underrunsSeen_ = ear.underruns;
  depthMs_ = std::clamp(depthMs_, kMinDepthMs, kMaxDepthMs);
  worstDepthMs_ = std::max(worstDepthMs_, depthMs_);
  lastFillMs_ = nowMs;

  const int rate = std::max(1, audio_.rate);
  const double want = depthMs_ * rate / 1000 - ear.queued;
  if (!(want >= kBlockFrames)) return;
  const int blocks = static_cast<int>(want / kBlockFrames);
  block_.resize(static_cast<std::size_t>(blocks) * kBlockFrames * 2);
  const auto micros = static_cast<std::int64_t>(std::llround(nowMs * 1000));
  for (int b = 0; b < blocks; ++b)
    audio_.core().mix(block_.data() + static_cast<std::size_t>(b) * kBlockFrames * 2, kBlockFrames,
                      2, micros);
  kes_js_worklet_post(block_.data(), blocks * kBlockFrames);
}

double WebAudioOut::framesAhead(std::int64_t atMicros) const {
  // Asked every logic frame, hundreds in a display frame: the ear's line, read once a display
  // frame, holds for the frames after it (it moves on at the output's rate).
  const EarLine& ear = ear_;
  const auto mixed = static_cast<double>(audio_.core().deviceFrames());
  double heard = ear.frame;
  if (ear.moving) heard += (static_cast<double>(atMicros) / 1000 - ear.atMs) * audio_.rate / 1000;
  // Never past what was mixed: a dry ring stands the sound still.
  return mixed - std::clamp(heard, 0.0, mixed);
}

AudioOutFigures WebAudioOut::takeFigures() {
  AudioOutFigures f;
  f.underruns = underrunsSeen_;
  f.depthMs = depthMs_;
  f.worstDepthMs = worstDepthMs_;
  worstDepthMs_ = depthMs_;
  return f;
}

}  // namespace kes::web
