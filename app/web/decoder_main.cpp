// The songs' decoder in the browser: a program of its own, run in a Web Worker that the page
// starts only when a song is added or played (decoder_worker.js), so a first visit never
// fetches it. It decodes the player's file where it lies, its blob read a window at a time,
// with the desktop's decoder (libsndfile, libsamplerate), a block at a time as the page asks
// for the next piece of the mixer's mono 16-bit: a long song is never held whole here, but for
// one the page asks to have charted: that one is gathered here whole and charted by the chart
// maker off the page's thread, and only its length and charts go back.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "charts/maker/maker.hpp"
#include "songs/sndfile_decoder.hpp"

namespace {

// clang-format off
// Bytes of the worker's blob (decoder_worker.js: read ahead, or on the spot).
EM_JS(int, kes_blob_read, (double at, char* out, int n), {
  return Module.kesRead(at, out, n);
});
// clang-format on

// The blob through a window of 1 MB: libsndfile asks for a few KB at a time.
class BlobSource final : public kes::SoundSource {
 public:
  explicit BlobSource(double size) : size_(static_cast<std::int64_t>(size)) {}
  std::int64_t size() const override { return size_; }
  std::size_t read(std::int64_t at, char* out, std::size_t n) override {
    if (at < start_ || at >= start_ + static_cast<std::int64_t>(window_.size())) {
      window_.resize(kWindow);
      const auto got = kes_blob_read(static_cast<double>(at), window_.data(),
                                     static_cast<int>(std::min<std::int64_t>(kWindow, size_ - at)));
      window_.resize(static_cast<std::size_t>(std::max(got, 0)));
      start_ = at;
    }
    const auto from = static_cast<std::size_t>(at - start_);
    n = std::min(n, window_.size() - std::min(from, window_.size()));
    if (n > 0) std::memcpy(out, window_.data() + from, n);
    return n;
  }

 private:
  static constexpr std::int64_t kWindow = std::int64_t{1} << 20;
  std::int64_t size_;
  std::int64_t start_ = 0;
  std::vector<char> window_;
};

// The decoded sound waiting for the page to take it.
class Pending final : public kes::SoundSink {
 public:
  bool start(std::size_t, int) override { return true; }
  void samples(const std::int16_t* s, std::size_t n) override {
    samples_.insert(samples_.end(), s, s + n);
  }
  std::size_t size() const { return samples_.size() - taken_; }
  // Up to `most` samples, valid until the next call.
  const std::int16_t* take(std::size_t most, std::size_t& count) {
    count = std::min(most, size());
    const std::int16_t* at = samples_.data() + taken_;
    taken_ += count;
    return at;
  }
  // The samples already taken go (called before the next decoding).
  void compact() {
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
  }

 private:
  std::vector<std::int16_t> samples_;
  std::size_t taken_ = 0;
};

// The whole sound of a song to chart.
class Whole final : public kes::SoundSink {
 public:
  bool start(std::size_t, int) override { return true; }
  void samples(const std::int16_t* s, std::size_t n) override { all.insert(all.end(), s, s + n); }
  std::vector<std::int16_t> all;
};

// The file being decoded: one at a time.
struct Decoding {
  explicit Decoding(double size) : source(size), reader(source) {}
  BlobSource source;
  kes::SoundReader reader;
  Pending pending;
  Whole whole;
};
std::unique_ptr<Decoding> decoding;
std::string error;
std::vector<double> made;  // kes_chart's answer

}  // namespace

extern "C" {
// Opens the worker's blob (`size` bytes, read by Module.kesRead): the error, empty when it can be
// read.
// `*known` is 0 when the file is of no kind this decoder reads (the page's own decoders may),
// 1 when it is (an error is then the file's refusal, as on the desktop); `*channels` and
// `*maxFrames` what it holds.
EMSCRIPTEN_KEEPALIVE const char* kes_open(double size, int* known, int* channels,
                                          double* maxFrames) {
  decoding = std::make_unique<Decoding>(size);
  const kes::DecodedAudio& s = decoding->reader.state();
  *known = s.sourceRate != 0 || s.sourceChannels != 0 ? 1 : 0;
  *channels = s.sourceChannels;
  *maxFrames = static_cast<double>(decoding->reader.maxFrames());
  error = s.error;
  if (!error.empty()) decoding.reset();
  return error.c_str();
}

// The next `most` samples of the sound (fewer only at its end): where they are, `*count` of
// them; 0 when the sound is over, kes_error() then says whether it was read whole.
EMSCRIPTEN_KEEPALIVE const std::int16_t* kes_next(int most, int* count) {
  *count = 0;
  if (!decoding || most <= 0) return nullptr;
  decoding->pending.compact();
  const auto want = static_cast<std::size_t>(most);
  while (decoding->pending.size() < want && decoding->reader.step(decoding->pending)) {
  }
  std::size_t n = 0;
  const std::int16_t* at = decoding->pending.take(want, n);
  *count = static_cast<int>(n);
  return at;
}

// Decodes at least `most` more samples of the sound to chart, kept whole here: 1 while more
// may come, 0 once it is over (kes_chart then charts it).
EMSCRIPTEN_KEEPALIVE int kes_gather(int most) {
  if (!decoding || most <= 0) return 0;
  auto& all = decoding->whole.all;
  // Room for the sound the file says it holds, at once: no copy of a long song as it grows.
  if (all.capacity() == 0)
    all.reserve(std::min(decoding->reader.maxFrames(),
                         static_cast<std::size_t>(kes::kMaxSongSeconds * kes::kSampleRate)));
  const std::size_t until = all.size() + static_cast<std::size_t>(most);
  while (all.size() < until)
    if (!decoding->reader.step(decoding->whole)) return 0;
  return 1;
}

// The charts of the sound gathered, as the desktop's add makes them: per difficulty (EASY,
// HARD, INSANE) its note count, then each note's seconds and lane; `*frames` the sound's
// length, `*count` the numbers. Nothing when the sound was not read whole (kes_error says why).
// The sound goes after it.
EMSCRIPTEN_KEEPALIVE const double* kes_chart(double* frames, int* count) {
  made.clear();
  *frames = 0;
  *count = 0;
  if (!decoding || !decoding->reader.state().error.empty()) return nullptr;
  auto& all = decoding->whole.all;
  *frames = static_cast<double>(all.size());
  const kes::maker::MadeCharts charts =
      kes::maker::makeCharts(all.data(), all.size(), 1, kes::kSampleRate);
  std::vector<std::int16_t>().swap(all);
  for (const kes::maker::MadeChart& c : charts.charts) {
    made.push_back(static_cast<double>(c.notes.size()));
    for (const kes::maker::MadeNote& n : c.notes) {
      made.push_back(n.seconds);
      made.push_back(n.lane);
    }
  }
  *count = static_cast<int>(made.size());
  return made.data();
}

// The error that stopped the sound (empty when it was read whole); the file is closed.
EMSCRIPTEN_KEEPALIVE const char* kes_error() {
  error = decoding ? decoding->reader.state().error : std::string("nothing is being decoded");
  decoding.reset();
  return error.c_str();
}
}  // extern "C"
