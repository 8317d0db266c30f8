// The underrun watch against a simulated sound card, and the gap count of a recording.
#include "platform/underrun.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/audio_gaps.hpp"
#include "platform/random.hpp"

namespace kes {
namespace {

// A card that holds `blocks` blocks and asks for the next whenever one has room, on a clock
// `ppm` parts per million off ours; the callback comes up to `jitter` us after it asked, and a
// stall delays one callback further. It knows when it really ran dry.
struct Scenario {
  const char* name;
  int block;
  int blocks;
  double ppm;
  int jitter;
  std::vector<std::pair<double, double>> stalls;  // (second, milliseconds)
  int gaps;
  int wantedAfter;
};

struct Outcome {
  int realGaps = 0, seenGaps = 0, mismatches = 0;
  int wanted = 0;
};

Outcome play(const Scenario& s, double seconds) {
  const int rate = 44100;
  const double cardRate = rate * (1 + s.ppm * 1e-6);
  const double blockUs = s.block * 1e6 / cardRate;
  UnderrunWatch watch(s.block);
  Random rng;
  rng.seed(7);
  Outcome o;
  double now = 1000, emptyAt = now;
  std::size_t nextStall = 0;
  while (now < seconds * 1e6) {
    const bool dry = now > emptyAt;
    if (dry) emptyAt = now;
    const bool seen = watch.callback(static_cast<std::int64_t>(now), s.block, rate);
    // A real gap shorter than the watch's slack need not be seen; the stalls below are long.
    if (dry && now > 2000) ++o.realGaps;
    o.seenGaps += seen;
    o.mismatches += (dry && now > 2000) != seen;
    emptyAt += blockUs;
    // The card asks again once one block has room; the callback needs 50 us to come.
    double next = std::max(now + 50, emptyAt - (s.blocks - 1) * blockUs);
    next += rng.real(0, s.jitter);
    if (nextStall < s.stalls.size() && next >= s.stalls[nextStall].first * 1e6) {
      next += s.stalls[nextStall].second * 1000;
      ++nextStall;
    }
    now = next;
  }
  o.wanted = watch.wantedFrames();
  return o;
}

TEST(UnderrunWatch, SeesEveryGapOfASimulatedCardAndNoOther) {
  const std::vector<Scenario> table = {
      {"steady, two blocks held", 256, 2, 0, 800, {}, 0, 256},
      {"a card 150 ppm slow", 256, 2, -150, 800, {}, 0, 256},
      {"a card 150 ppm fast", 256, 2, 150, 800, {}, 0, 256},
      {"stalls shorter than what the card holds",
       256,
       3,
       0,
       300,
       {{5, 6}, {8, 7}, {11, 6}},
       0,
       256},
      {"one stall past the card's hold", 256, 2, 0, 500, {{5, 20}}, 1, 256},
      {"two stalls in ten seconds grow the block", 256, 2, 0, 500, {{5, 20}, {9, 15}}, 2, 512},
      {"and two more grow it again",
       256,
       2,
       0,
       500,
       {{5, 20}, {9, 15}, {20, 30}, {22, 30}},
       4,
       1024},
      {"never past 1024", 1024, 2, 0, 500, {{5, 80}, {6, 80}, {7, 80}}, 3, 1024},
      {"stalls far apart do not grow it", 256, 2, -150, 500, {{5, 20}, {25, 20}, {45, 20}}, 3, 256},
  };
  for (const Scenario& s : table) {
    SCOPED_TRACE(s.name);
    const Outcome o = play(s, 60);
    EXPECT_EQ(o.mismatches, 0) << o.realGaps << " real gaps, " << o.seenGaps << " seen";
    EXPECT_EQ(o.realGaps, s.gaps);
    EXPECT_EQ(o.seenGaps, s.gaps);
    EXPECT_EQ(o.wanted, s.wantedAfter);
  }
}

TEST(UnderrunWatch, ARestartedDeviceStartsAfreshWithItsNewBlock) {
  UnderrunWatch watch(256);
  EXPECT_FALSE(watch.callback(0, 256, 44100));
  EXPECT_TRUE(watch.callback(100'000, 256, 44100));  // 100 ms of nothing: dry
  watch.restart(512);
  EXPECT_EQ(watch.wantedFrames(), 512);
  // The reopened device's first callback comes long after the old one's last: no gap.
  EXPECT_FALSE(watch.callback(400'000, 512, 44100));
  EXPECT_EQ(watch.gaps(), 1);
}

TEST(AudioGaps, CountsRunsOfSilenceInsideTheSoundOnly) {
  // Stereo: 100 frames of silence, sound with two holes (30 and 10 frames), silence at the end.
  std::vector<std::int16_t> s;
  auto add = [&](int frames, bool sound) {
    for (int i = 0; i < frames; ++i) {
      s.push_back(sound ? static_cast<std::int16_t>(100 + i % 7) : 0);
      s.push_back(sound && i % 3 == 0 ? 0 : static_cast<std::int16_t>(sound ? -50 : 0));
    }
  };
  add(100, false);
  add(500, true);
  add(30, false);
  add(400, true);
  add(10, false);
  add(300, true);
  add(200, false);
  const AudioGaps g = findAudioGaps(s, 2, 22);
  EXPECT_EQ(g.count, 1);  // the 10-frame hole is under the limit; the ends are not gaps
  EXPECT_EQ(g.frames, 30);
  ASSERT_EQ(g.where.size(), 1u);
  EXPECT_EQ(g.where[0].first, 600);
  EXPECT_EQ(g.where[0].frames, 30);
  EXPECT_EQ(findAudioGaps(s, 2, 5).count, 2);
  EXPECT_EQ(findAudioGaps(std::vector<std::int16_t>(4000, 0), 2, 5).count, 0);
  EXPECT_EQ(findAudioGaps(s, 0, 5).count, 0);
}

}  // namespace
}  // namespace kes
