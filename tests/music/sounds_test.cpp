// The list of sounds: names, lengths without rendering, the cache, replacement WAV files.
#include "assets/sounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "assets/music/scores.hpp"
#include "assets/music/synth.hpp"
#include "assets/music/wav.hpp"

namespace kes {
namespace {

namespace fs = std::filesystem;

TEST(Sounds, Names) {
  EXPECT_EQ(soundName(snd_fail), "snd_fail");
  EXPECT_EQ(soundName(snd_gg), "snd_gg");
  EXPECT_EQ(soundName(snd_traniscion), "snd_traniscion");
  EXPECT_EQ(soundName(0), "0");
  EXPECT_EQ(soundName(12), "12");
}

TEST(Sounds, LengthsAreKnownWithoutRendering) {
  const int held = soundsHeld();
  for (int i = 0; i < kSoundCount; ++i) EXPECT_GT(soundDurationSeconds(i), 0.5) << i;
  EXPECT_EQ(soundsHeld(), held);
  EXPECT_EQ(soundDurationSeconds(-1), 0);
  EXPECT_EQ(soundDurationSeconds(kSoundCount), 0);
  EXPECT_DOUBLE_EQ(soundDurationSeconds(2), 4710 / 60.0);
  for (int jingle : {4, 5, 6}) EXPECT_LT(soundDurationSeconds(jingle), 8) << jingle;
  EXPECT_LT(soundDurationSeconds(snd_traniscion), 1.5);
}

TEST(Sounds, CacheKeepsOnlyWhatIsHeld) {
  const int before = soundsHeld();
  {
    auto a = renderSound(snd_gg);
    auto b = renderSound(snd_gg);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(soundsHeld(), before + 1);
    auto c = renderSound(snd_fail);
    EXPECT_EQ(soundsHeld(), before + 2);
  }
  EXPECT_EQ(soundsHeld(), before);
  EXPECT_EQ(renderSound(99)->frames(), 0u);
  EXPECT_TRUE(renderSound(99)->samples.empty());
  EXPECT_TRUE(renderSound(-3)->samples.empty());
}

TEST(Sounds, LongTracksStreamAndShortSoundsAreHeldWhole) {
  struct Case {
    int index;
    bool streamed;
  };
  for (Case c : {Case{0, true}, Case{2, true}, Case{4, false}, Case{snd_gg, false}}) {
    const auto pcm = renderSound(c.index);
    EXPECT_EQ(pcm->stream != nullptr, c.streamed) << c.index;
    EXPECT_EQ(pcm->samples.empty(), c.streamed) << c.index;
    // What plays is as long as what the game was told.
    EXPECT_NEAR(pcm->seconds(), soundDurationSeconds(c.index), 1e-9) << c.index;
  }
}

// A WAV file in memory: 16-bit PCM with the given channels and rate.
std::string wavBytes(int channels, int rate, const std::vector<std::int16_t>& interleaved,
                     int bits = 16, int format = 1) {
  std::string s;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&](std::uint16_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
  };
  const std::uint32_t bytes = static_cast<std::uint32_t>(interleaved.size() * 2);
  s += "RIFF";
  u32(36 + 8 + 4 + bytes);
  s += "WAVE";
  s += "LIST";  // an unrelated chunk first, as many editors write
  u32(4);
  s += "INFO";
  s += "fmt ";
  u32(16);
  u16(static_cast<std::uint16_t>(format));
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(static_cast<std::uint16_t>(bits));
  s += "data";
  u32(bytes);
  for (auto v : interleaved) u16(static_cast<std::uint16_t>(v));
  return s;
}

class Replacement : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(KES_BINARY_DIR) / "test-music" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { setAssetDir(""); }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  fs::path dir_;
};

TEST_F(Replacement, StereoFileAtAnotherRateBecomesMonoAt44100) {
  // One second of stereo at 22050 Hz: left 1000, right 3000 -> mono 2000.
  std::vector<std::int16_t> frames;
  for (int i = 0; i < 22050; ++i) {
    frames.push_back(1000);
    frames.push_back(3000);
  }
  put("snd_gg.wav", wavBytes(2, 22050, frames));
  setAssetDir(dir_.string());
  EXPECT_NEAR(soundDurationSeconds(snd_gg), 1.0, 1e-9);
  const auto pcm = renderSound(snd_gg);
  EXPECT_NEAR(static_cast<double>(pcm->frames()), 44100.0, 2.0);
  EXPECT_EQ(pcm->sampleRate, kSampleRate);
  EXPECT_EQ(pcm->samples[0], 2000);
  EXPECT_EQ(pcm->samples[pcm->frames() / 2], 2000);
}

TEST_F(Replacement, TracksMayBeNamedByIndexOrAsTrackNN) {
  put("2.wav", wavBytes(1, 44100, std::vector<std::int16_t>(4410, 7)));
  put("track_03.wav", wavBytes(1, 48000, std::vector<std::int16_t>(48000, -5)));
  setAssetDir(dir_.string());
  EXPECT_EQ(renderSound(2)->frames(), 4410u);
  EXPECT_EQ(renderSound(2)->samples[100], 7);
  EXPECT_EQ(renderSound(2)->stream, nullptr);  // a player's file is held as it was read
  EXPECT_NEAR(soundDurationSeconds(3), 1.0, 1e-9);
  EXPECT_EQ(renderSound(3)->samples[1000], -5);
  // Other tracks stay synthesised.
  EXPECT_DOUBLE_EQ(soundDurationSeconds(7), 8123 / 60.0);
}

TEST_F(Replacement, UnreadableFilesFallBackToTheSynthesisedSound) {
  put("snd_fail.wav", "RIFF....WAVEjunk");
  put("snd_gg.wav", wavBytes(1, 44100, std::vector<std::int16_t>(100, 1), 16, 0x55));
  put("snd_traniscion.wav", wavBytes(3, 44100, std::vector<std::int16_t>(300, 1)));
  const double fail = soundDurationSeconds(snd_fail), gg = soundDurationSeconds(snd_gg);
  setAssetDir(dir_.string());
  ::testing::internal::CaptureStderr();
  EXPECT_DOUBLE_EQ(soundDurationSeconds(snd_fail), fail);
  EXPECT_DOUBLE_EQ(soundDurationSeconds(snd_gg), gg);
  EXPECT_GT(renderSound(snd_fail)->frames(), 44100u);
  EXPECT_GT(renderSound(snd_gg)->frames(), 44100u);
  EXPECT_GT(renderSound(snd_traniscion)->frames(), 20000u);
  // Each skipped file is named once, with its reason, though it was looked at twice.
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string gg1 = "kestrune: " + (dir_ / "snd_gg.wav").string() +
                          " skipped, the built-in sound plays instead: compressed format 0x0055";
  EXPECT_NE(err.find(gg1), std::string::npos) << err;
  EXPECT_EQ(err.find(gg1), err.rfind(gg1)) << err;
  EXPECT_NE(err.find("snd_fail.wav skipped, the built-in sound plays instead: no fmt chunk"),
            std::string::npos)
      << err;
  std::string error;
  EXPECT_FALSE(readWav((dir_ / "snd_gg.wav").string(), &error));
  EXPECT_EQ(error, "compressed format 0x0055 is not supported: save it as PCM or 32-bit float");
  EXPECT_FALSE(readWav((dir_ / "snd_traniscion.wav").string(), &error));
  EXPECT_EQ(error, "3 channels: only mono or stereo is read");
}

TEST_F(Replacement, WrittenWavReadsBack) {
  Pcm p;
  for (int i = 0; i < 1000; ++i) p.samples.push_back(static_cast<std::int16_t>(i * 30 - 15000));
  const std::string file = (dir_ / "x.wav").string();
  ASSERT_TRUE(writeWav(file, p));
  const auto back = readWav(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->samples, p.samples);
}

// A track comes back from renderSound as a stream, with no samples of its own: written out it
// must still be the whole track.
TEST_F(Replacement, AStreamedTrackIsWrittenWhole) {
  int shortest = -1;
  for (int i = 0; i < kTrackCount; ++i)
    if (renderSound(i)->stream && (shortest < 0 || music::framesOf(i) < music::framesOf(shortest)))
      shortest = i;
  ASSERT_GE(shortest, 0) << "no track is streamed";
  const auto track = renderSound(shortest);
  const std::string file = (dir_ / "track.wav").string();
  ASSERT_TRUE(writeWav(file, *track));
  const auto back = readWav(file);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->samples == synth::render(music::scoreOf(shortest)).samples);
}

// The shortest track that is streamed (longer than the 20 s a jingle takes at most).
int shortestStreamedTrack() {
  int best = -1;
  for (int i = 0; i < kTrackCount; ++i)
    if (soundDurationSeconds(i) > 25 && (best < 0 || music::framesOf(i) < music::framesOf(best)))
      best = i;
  return best;
}

// A long track made in steps: nothing until its last step, then the track itself (the one
// renderSound gives from then on); a short sound at once; and nothing made past the caller's
// time.
TEST(SoundSteps, ALongTrackComesWhenItsLastStepIsDoneAShortSoundAtOnce) {
  const int track = shortestStreamedTrack();
  ASSERT_GE(track, 0);
  SoundSteps steps;
  const auto gg = steps.ask(snd_gg);
  ASSERT_NE(gg, nullptr);
  EXPECT_GT(gg->samples.size(), 0u);
  EXPECT_EQ(steps.ask(kSoundCount)->frames(), 0u);
  EXPECT_EQ(steps.ask(track), nullptr);
  EXPECT_TRUE(steps.work([] { return false; }));  // no time given: nothing made
  EXPECT_EQ(steps.ask(track), nullptr);
  int calls = 0, stepsTaken = 0;
  while (steps.work([&] { return ++stepsTaken % 50 != 0; })) {
    ++calls;
    ASSERT_EQ(steps.ask(track), nullptr) << "after " << calls << " calls";
  }
  EXPECT_GT(calls, 2);  // made over several calls, not at once
  const auto made = steps.ask(track);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->stream, nullptr);
  EXPECT_EQ(made.get(), renderSound(track).get());
  std::vector<std::int16_t> out(made->frames());
  ASSERT_EQ(made->stream->reader()->read(out.data(), static_cast<int>(out.size())),
            static_cast<int>(out.size()));
  EXPECT_TRUE(out == synth::render(music::scoreOf(track)).samples);
}

TEST(SoundSteps, KeepsTheLastFewMadeAndForgetsWhatNobodyAsksFor) {
  SoundSteps steps;
  for (int s : {snd_gg, snd_fail, snd_traniscion, 4}) ASSERT_NE(steps.ask(s), nullptr) << s;
  EXPECT_EQ(steps.kept(), (std::vector<int>{4, snd_traniscion, snd_fail}));
  steps.ask(snd_fail);  // asked again: the most recent
  EXPECT_EQ(steps.kept(), (std::vector<int>{snd_fail, 4, snd_traniscion}));
  // A track asked for once and then no more is given up, its making not carried on.
  const int track = shortestStreamedTrack();
  EXPECT_EQ(steps.ask(track), nullptr);
  bool left = true;
  for (int i = 0; i <= SoundSteps::kForgetAfter && left; ++i) {
    left = steps.work([] { return false; });
    EXPECT_EQ(left, i < SoundSteps::kForgetAfter) << i;
  }
}

TEST_F(Replacement, APlayersTrackIsGivenAtOnce) {
  const int track = shortestStreamedTrack();
  put(soundName(track) + ".wav", wavBytes(1, 44100, std::vector<std::int16_t>(4410, 9)));
  setAssetDir(dir_.string());
  SoundSteps steps;
  const auto pcm = steps.ask(track);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(pcm->frames(), 4410u);
  EXPECT_EQ(pcm->samples[7], 9);
}

}  // namespace
}  // namespace kes
