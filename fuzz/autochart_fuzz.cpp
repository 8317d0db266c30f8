// The chart maker on any sound: bytes as 16-bit samples, their rate and channels taken from
// the first bytes. Whatever it hears, each chart it makes is one the checker passes, every note
// lies within the sound, in order, on a lane of its difficulty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "charts/chart_check.hpp"
#include "charts/maker/maker.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "autochart: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kes::maker;
  if (size < 3) return 0;
  // Rates that the maker takes and some it refuses, and one or two channels.
  static constexpr int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 4000, 400000};
  const int rate = kRates[data[0] % 8];
  const int channels = 1 + (data[1] & 1);
  const bool asFloat = data[1] & 2;
  data += 2;
  size -= 2;
  std::vector<std::int16_t> pcm(size / 2);
  if (!pcm.empty()) std::memcpy(pcm.data(), data, pcm.size() * 2);
  // Short inputs are repeated into a second of sound, so the maker hears more than a click.
  const std::size_t want = static_cast<std::size_t>(rate) * channels;
  if (!pcm.empty() && pcm.size() < want) {
    const std::size_t n = pcm.size();
    pcm.resize(want);
    for (std::size_t i = n; i < want; ++i) pcm[i] = pcm[i % n];
  }
  const std::size_t frames = pcm.size() / static_cast<std::size_t>(channels);
  MadeCharts made;
  if (asFloat && channels == 1) {
    std::vector<float> mono(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) mono[i] = pcm[i] / 32768.0f;
    made = makeCharts(mono.data(), mono.size(), rate);
  } else {
    made = makeCharts(pcm.data(), frames, channels, rate);
  }
  if (made.charts.size() != 3) fail("not one chart per difficulty");
  for (const MadeChart& c : made.charts) {
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      const MadeNote& n = c.notes[i];
      if (!(n.seconds >= 0 && n.seconds <= made.seconds)) fail("a note outside the sound");
      if (n.lane < 1 || n.lane > lanesOf(c.difficulty)) fail("a lane outside the difficulty");
      if (i && n.seconds < c.notes[i - 1].seconds) fail("notes out of order");
    }
    const kes::ChartStats s = kes::chartStats(chartTextOf(c));
    if (!s.valid) fail(s.error.c_str());
  }
  return 0;
}
