// The made charts must be the same on every platform the game ships on (Linux, Windows, the
// browser), so a song added on one plays the same notes on another. This song is made of
// integers only (no sine or exp from the platform's maths library), so its samples are the same
// everywhere and any difference in the charts is the maker's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "charts/maker/maker.hpp"

namespace kes::maker {
namespace {

// Kicks (a falling square wave), hats (noise from a fixed generator) and a melody of triangle
// waves on some sixteenths, at 120 BPM, 16-bit mono at 44100 Hz.
std::vector<std::int16_t> integerSong() {
  constexpr int kRate = 44100, kBeat = kRate / 2;  // 120 BPM
  std::vector<std::int32_t> mix(static_cast<std::size_t>(kRate) * 14, 0);
  std::uint32_t noise = 12345;
  const int periods[] = {168, 134, 112, 84, 100, 126};  // about 262, 330, 392, 523, 440, 349 Hz
  for (int b = 0; (b + 2) * kBeat < static_cast<int>(mix.size()); ++b) {
    const int at = kRate / 2 + b * kBeat;
    for (int i = 0, amp = 20000; i < kRate / 5; ++i, amp -= amp / 400) {
      const int period = 600 + i / 16;  // the pitch falls as it decays
      mix[at + i] += (i / (period / 2)) % 2 ? amp : -amp;
    }
    const int hat = at + kBeat / 2;
    for (int i = 0, amp = 5000; i < kRate / 20; ++i, amp -= amp / 150) {
      noise = noise * 1664525u + 1013904223u;
      mix[hat + i] += static_cast<int>(noise >> 17) % (2 * amp + 1) - amp;
    }
    if (b % 4 == 2) {
      for (int k : {1, 3}) {
        const int p = periods[(b + k) % 6], from = at + k * kBeat / 4;
        for (int i = 0, amp = 9000; i < kBeat / 2; ++i, amp -= amp / 2000) {
          const int phase = i % p;  // a triangle: up for half its period, down for the other
          mix[from + i] += (phase < p / 2 ? 4 * phase - p : 3 * p - 4 * phase) * amp / p;
        }
      }
    }
  }
  std::vector<std::int16_t> out(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(mix[i], -32767, 32767));
  return out;
}

std::uint64_t fnv(std::uint64_t h, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  return h;
}

TEST(MakerOnEveryPlatform, AnIntegerSongGivesTheseChartsBitForBit) {
  const std::vector<std::int16_t> pcm = integerSong();
  const MadeCharts made = makeCharts(pcm.data(), pcm.size(), 1, 44100);
  ASSERT_EQ(made.charts.size(), 3u);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const MadeChart& c : made.charts) {
    ASSERT_GT(c.notes.size(), 20u) << "the song has about 50 onsets";
    for (const MadeNote& n : c.notes) {
      h = fnv(h, &n.seconds, sizeof n.seconds);
      h = fnv(h, &n.lane, sizeof n.lane);
    }
    h = fnv(h, &c.tempo, sizeof c.tempo);
  }
  // Made on Linux (gcc); Windows (mingw-w64, under wine) and the browser build must agree. A
  // change to the maker that moves any note changes this: make it anew with the figure printed.
  EXPECT_EQ(h, 0xcddc6ed3ebdcd85eull) << std::hex << "the charts hash to 0x" << h;
}

}  // namespace
}  // namespace kes::maker
