// Sounds no song should be: each gives charts that pass the checker (maybe empty, then with
// a reason), never a crash or a hang.
#include <gtest/gtest.h>

#include "charts/chart_check.hpp"
#include "charts/maker/maker.hpp"
#include "tests/maker/synth.hpp"

namespace kes::maker {
namespace {

using test::Track;

// Each maker returns interleaved samples and must set `rate`, which arrives as 0; `channels`
// arrives as 1, so a mono maker leaves it alone.
struct BadSound {
  const char* name;
  std::vector<std::int16_t> (*make)(int& rate, int& channels);
  bool expectNotes;  // a player would hear something to hit
};

std::vector<std::int16_t> silence(int& rate, int&) {
  rate = 44100;
  return std::vector<std::int16_t>(44100 * 10, 0);
}
std::vector<std::int16_t> whiteNoise(int& rate, int&) {
  rate = 44100;
  test::Lcg g;
  std::vector<std::int16_t> s(44100 * 10);
  for (auto& v : s) v = static_cast<std::int16_t>(g.next() * 20000);
  return s;
}
std::vector<std::int16_t> singleTone(int& rate, int&) {
  Track t(10);
  // One unbroken sine for the whole ten seconds: nothing changes between its start and its end.
  t.add(0, 10, [](double x) { return 0.5 * std::sin(test::kTwoPi * 440 * x); });
  rate = t.rate;
  return t.pcm16();
}
std::vector<std::int16_t> clicks300(int& rate, int&) {
  Track t(10);
  // The 0.2 s step is what makes 300 clicks a minute: 60 / 0.2.
  for (double at = 0.2; at < 9.8; at += 0.2) t.noise(at, 300, 0.9f);
  rate = t.rate;
  return t.pcm16();
}
std::vector<std::int16_t> twoSeconds(int& rate, int&) {
  Track t(2);
  // Eight kicks, from 0.1 s to 1.85 s.
  for (double at = 0.1; at < 1.9; at += 0.25) t.kick(at);
  rate = t.rate;
  return t.pcm16();
}
std::vector<std::int16_t> oneHour(int& rate, int&) {
  // An hour at the lowest rate taken, a click a second over a hum.
  Track t(3600, 8000);
  // The hum is assigned, not added, so it has to be laid before the clicks or it would wipe them
  // out. The 8000.0 must match the track's rate for the hum to stay at 100 Hz.
  for (std::size_t i = 0; i < t.samples.size(); ++i)
    t.samples[i] = 0.1f * static_cast<float>(std::sin(test::kTwoPi * 100 * i / 8000.0));
  for (double at = 0.5; at < 3599; at += 1.0) t.noise(at, 200, 0.6f);
  rate = t.rate;
  return t.pcm16();
}
std::vector<std::int16_t> clipped(int& rate, int&) {
  Track t(10);
  for (double at = 0.5; at < 9.5; at += 0.5) t.kick(at, 6.0f);  // far past full scale
  rate = t.rate;
  return t.pcm16();
}
std::vector<std::int16_t> dcOffset(int& rate, int&) {
  Track t(10);
  for (double at = 0.5; at < 9.5; at += 0.5) t.kick(at, 0.3f);
  // The shift goes on every sample after the kicks are in, so the gaps between them sit at 0.6
  // instead of zero.
  for (float& v : t.samples) v += 0.6f;
  rate = t.rate;
  return t.pcm16();
}
std::vector<std::int16_t> invertedChannel(int& rate, int& channels) {
  Track t(10);
  for (double at = 0.5; at < 9.5; at += 0.5) t.kick(at);
  const auto mono = t.pcm16();
  std::vector<std::int16_t> s;
  // Each sample is followed by its negation, say 1000 then -1000, so plainly averaging the two
  // channels would leave silence although either one alone carries the kicks.
  for (std::int16_t v : mono) s.insert(s.end(), {v, static_cast<std::int16_t>(-v)});
  rate = t.rate;
  channels = 2;
  return s;
}

TEST(MakerBadInput, EveryChartPassesTheCheckerOrSaysWhyItIsEmpty) {
  const BadSound cases[] = {
      {"silence", silence, false},
      {"white noise", whiteNoise, false},
      {"a single tone", singleTone, false},
      {"clicks at 300 BPM", clicks300, true},
      {"two seconds", twoSeconds, true},
      {"an hour", oneHour, true},
      {"clipping", clipped, true},
      {"DC offset", dcOffset, true},
      {"one channel inverted", invertedChannel, true},
  };
  for (const BadSound& c : cases) {
    int rate = 0, channels = 1;
    const auto s = c.make(rate, channels);
    // The maker takes frames, not samples: the stereo case holds two samples a frame, so its size
    // is halved.
    const MadeCharts m = makeCharts(s.data(), s.size() / channels, channels, rate);
    // An assertion, since `charts.back()` below needs a chart to be there; a failure also ends the
    // test before the remaining cases.
    ASSERT_EQ(m.charts.size(), 3u) << c.name;
    for (const MadeChart& chart : m.charts) {
      // The chart is checked in its text form, so the conversion to text is tested along with the
      // notes.
      const ChartStats st = chartStats(chartTextOf(chart));
      EXPECT_TRUE(st.valid) << c.name << ": " << st.error;
      // The reason belongs to the whole result: one empty chart among the three is enough to
      // require it.
      if (chart.notes.empty()) {
        EXPECT_FALSE(m.reason.empty()) << c.name;
      }
      // False demands nothing here: white noise may give notes or none.
      if (c.expectNotes) {
        EXPECT_FALSE(chart.notes.empty()) << c.name << " " << difficultyName(chart.difficulty);
      }
      for (const MadeNote& n : chart.notes) {
        ASSERT_GE(n.seconds, 0) << c.name;
        ASSERT_LE(n.seconds, m.seconds) << c.name;
      }
    }
    // Silence and a steady tone have nothing to hit: a player would not want notes there.
    if (std::string(c.name) == "silence" || std::string(c.name) == "a single tone") {
      EXPECT_LE(m.charts.back().notes.size(), 2u) << c.name;
    }
  }
}

TEST(MakerBadInput, RefusesWhatItCannotReadWithAReason) {
  const std::vector<float> some(44100, 0.1f);
  struct Case {
    const char* name;
    int rate, channels;
    std::size_t frames;
  } cases[] = {
      {"rate too low", 4000, 1, some.size()},
      {"rate too high", 1000000, 1, some.size()},
      {"no samples", 44100, 1, 0},
      {"shorter than half a second", 44100, 1, 1000},
  };
  for (const Case& c : cases) {
    const MadeCharts m = makeCharts(some.data(), c.frames, c.rate);
    EXPECT_FALSE(m.reason.empty()) << c.name;
    // Holds both for a result without charts and for one whose charts are all empty.
    for (const MadeChart& chart : m.charts) EXPECT_TRUE(chart.notes.empty()) << c.name;
  }
  std::vector<std::int16_t> four(4 * 44100, 100);
  // 4 * 44100 samples are 44100 frames, a full second at an accepted rate, and the text of the
  // reason shows that the channel count was what got refused.
  const MadeCharts m = makeCharts(four.data(), 44100, 4, 44100);
  EXPECT_NE(m.reason.find("mono or stereo"), std::string::npos) << m.reason;
}

}  // namespace
}  // namespace kes::maker
