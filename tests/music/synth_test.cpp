// The synthesiser's primitives: exact onsets, the limiter, determinism.
#include "assets/music/synth.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kes::synth {
namespace {

// The event is tagged kLead whatever `instr` is, so a render limited to some parts picks it by
// that tag and not by its instrument.
Score oneNote(Instr instr, std::int64_t start, float gain = 0.5f) {
  Score s;
  s.frames = 44100;
  s.timbres[static_cast<int>(Instr::Lead)] = {Wave::Saw, 0, 2, 100, 0.5f, 30, 0.6f};
  s.events.push_back({start, 4410, midiHz(69), gain, instr, kLead});
  return s;
}

// Gives -1 for a fully silent render. Only an exact zero counts as silence, so a note passes an
// exact-start check only if its very first sample is already non-zero.
std::int64_t firstSound(const Pcm& p) {
  for (std::size_t i = 0; i < p.samples.size(); ++i) {
    if (p.samples[i] != 0) return static_cast<std::int64_t>(i);
  }
  return -1;
}

TEST(Synth, NotesAndHitsSoundFromTheirExactSample) {
  for (Instr instr : {Instr::Lead, Instr::Kick, Instr::Hat, Instr::Click}) {
    for (std::int64_t start : {0L, 735L, 12345L}) {
      EXPECT_EQ(firstSound(render(oneNote(instr, start))), start)
          << static_cast<int>(instr) << " at " << start;
    }
  }
}

TEST(Synth, PartsSelectVoices) {
  Score s = oneNote(Instr::Lead, 100);
  s.events.push_back({5000, 1, 0, 0.5f, Instr::Kick, kDrums});
  // The lead starts earlier, so if it leaked into the drums render this would give 100, not 5000.
  EXPECT_EQ(firstSound(render(s, kDrums)), 5000);
  EXPECT_EQ(firstSound(render(s, kLead)), 100);
  EXPECT_EQ(firstSound(render(s, kBass)), -1);
}

TEST(Synth, LimiterKeepsEvenAWildMixBelowTheCeiling) {
  Score s;
  s.frames = 22050;
  for (int i = 0; i < 40; ++i) {
    // Starts are 10 frames apart, the last at 390, so all 40 notes overlap until frame 20000.
    s.events.push_back({i * 10, 20000, midiHz(40.0f + i), 3.0f, Instr::Lead, kLead});
    s.events.push_back({i * 300, 1, 0, 5.0f, Instr::Kick, kDrums});
  }
  int peak = 0;
  for (auto v : render(s).samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  // Guards against a limiter that passes by muting the mix.
  EXPECT_GT(peak, 20000);
  EXPECT_LE(peak, static_cast<int>(kCeiling * 32767.0f) + 1);
}

TEST(Synth, EventsPastTheEndAreIgnoredAndTheSoundEndsSilently) {
  Score s = oneNote(Instr::Lead, 0);
  // From frame 0 this runs well past the 44100 frames, yet the last sample must be zero.
  s.events[0].length = 100000;
  s.events.push_back({s.frames + 10, 10, 440, 0.5f, Instr::Lead, kLead});
  const Pcm p = render(s);
  ASSERT_EQ(p.frames(), 44100u);
  EXPECT_EQ(p.samples.back(), 0);
}

}  // namespace
}  // namespace kes::synth
