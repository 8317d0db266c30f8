// Which onsets count as notes under a held chord: the grid's candidates from features written
// here, frame by frame, so each case's pitch classes and rise are known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/maker/synth.hpp"

#include "charts/maker/select.hpp"

namespace kes::maker {
namespace {

constexpr double kHop = 0.02;  // the long window's hop here; the short frames are half of it
constexpr int kFrames = 200;

struct Heard {
  Features features;
  std::vector<Onset> onsets;
};

// The pitch classes of the long window: C up to frame 100, G from there on, silence where
// `silentTo` says; the rise 0.3 everywhere but at the onsets, which get their own.
Heard heard(const std::vector<std::pair<int, float>>& onsetRise, int silentTo = 0) {
  Heard h;
  Features& f = h.features;
  f.hopSeconds = kHop / 2;
  f.odf.assign(2 * kFrames, 1.0f);
  f.bandFlux.assign(2 * kFrames, {1.0f, 1.0f, 1.0f, 1.0f});
  f.level.assign(2 * kFrames, -10.0f);
  f.attackHopSeconds = kHop;
  f.attack.assign(kFrames, 0.3f);
  f.chroma.assign(kFrames, {});
  for (int k = silentTo; k < kFrames; ++k)
    f.chroma[static_cast<std::size_t>(k)][k < 100 ? 0 : 7] = 1;
  for (const auto& [frame, rise] : onsetRise) {
    f.attack[static_cast<std::size_t>(frame)] = rise;
    h.onsets.push_back(Onset{2 * frame, frame * kHop, 3.0f, 1});
  }
  return h;
}

std::vector<double> kept(const Heard& h) {
  std::vector<double> out;
  for (const Candidate& c : placeOnGrid(h.onsets, Beats{}, h.features)) out.push_back(c.seconds);
  return out;
}

TEST(MakerHeldChord, AWeakOnsetThatChangesNoPitchIsNoNote) {
  struct Case {
    const char* what;
    int frame;
    float rise;
    bool note;
  };
  const Case cases[] = {
      {"weak, the chord held", 30, 0.5f, false},
      {"weak, the chord held to the end", 160, 0.9f, false},
      {"strong, the chord held (struck again)", 60, 3.0f, true},
      {"weak, a new chord", 100, 0.5f, true},
      {"weak, just before the new chord", 98, 0.5f, true},
  };
  std::vector<std::pair<int, float>> onsets;
  for (const Case& c : cases) onsets.emplace_back(c.frame, c.rise);
  std::sort(onsets.begin(), onsets.end());
  const std::vector<double> notes = kept(heard(onsets));
  for (const Case& c : cases) {
    const bool found = std::any_of(notes.begin(), notes.end(),
                                   [&](double t) { return std::abs(t - c.frame * kHop) < 1e-9; });
    EXPECT_EQ(found, c.note) << c.what;
  }
}

TEST(MakerHeldChord, ANoteOutOfSilenceAndASongOfOnlyWeakOnesStay) {
  // Out of silence every pitch is new.
  EXPECT_EQ(kept(heard({{40, 0.5f}}, 39)).size(), 1u);
  // Weak onsets over one held chord and nothing else: a sound with nothing but these is still
  // charted by them, not left empty.
  EXPECT_EQ(kept(heard({{20, 0.5f}, {40, 0.5f}, {60, 0.5f}})).size(), 3u);
}

// The long window hears a tone's pitch class, whatever its octave and the working rate: the
// strongest class in the middle of the tone is its own.
TEST(MakerHeldChord, TheLongWindowHearsEachTonesPitchClass) {
  struct Case {
    double hz;
    int rate;
    std::size_t pitchClass;  // C = 0
  };
  const Case cases[] = {{440.0, 44100, 9},
                        {261.63, 44100, 0},
                        {392.0, 22050, 7},
                        {1174.66, 48000, 2},
                        {185.0, 32000, 6}};
  for (const Case& c : cases) {
    test::Track t(2, c.rate);
    t.add(0, 2, [&](double s) { return 0.3 * std::sin(test::kTwoPi * c.hz * s); });
    Source src;
    src.mono = t.samples.data();
    src.frames = t.samples.size();
    src.decimate = std::max(1, c.rate / 16000);
    src.workRate = static_cast<double>(c.rate) / src.decimate;
    const Features f = analyse(src);
    ASSERT_GT(f.chroma.size(), 20u);
    const auto& mid = f.chroma[f.chroma.size() / 2];
    const auto top =
        static_cast<std::size_t>(std::max_element(mid.begin(), mid.end()) - mid.begin());
    EXPECT_EQ(top, c.pitchClass) << c.hz << " Hz at " << c.rate;
    // Unit length, most of it in that class (a low tone leaks into its neighbours: the bins are
    // 8 to 11 Hz, a semitone at 185 Hz).
    float norm = 0;
    for (float v : mid) norm += v * v;
    EXPECT_NEAR(norm, 1.0f, 1e-4f) << c.hz << " Hz at " << c.rate;
    EXPECT_GT(mid[top], 0.65f) << c.hz << " Hz at " << c.rate;
  }
}

}  // namespace
}  // namespace kes::maker
