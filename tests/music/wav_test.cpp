// The WAV reader: the common sample forms, the reasons a file is refused, and a resampler that
// keeps what the output can hold and takes out what would fold back as aliases.
#include "assets/music/wav.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "tests/support/wav_bytes.hpp"

namespace kes {
namespace {

using wav_bytes::Form;
using wav_bytes::wavFile;

TEST(Wav, ReadsTheCommonFormsExactly) {
  std::vector<int> values;
  // Multiples of 256, so that 8-bit files hold them exactly too.
  for (int i = 0; i < 300; ++i) values.push_back(((i * 997) % 230 - 115) * 256);
  const Form forms[] = {
      {"8-bit PCM", 1, 8},
      {"16-bit PCM", 1, 16},
      {"24-bit PCM", 1, 24},
      {"32-bit PCM", 1, 32},
      {"32-bit float", 3, 32},
      {"64-bit float", 3, 64},
      {"24-bit extensible", 1, 24, true},
      {"float extensible", 3, 32, true},
  };
  for (const Form& f : forms)
    for (int channels : {1, 2}) {
      std::string error;
      const auto pcm = readWavBytes(wavFile(f, channels, 44100, values), &error);
      ASSERT_TRUE(pcm) << f.what << ", " << channels << " channels: " << error;
      ASSERT_EQ(pcm->samples.size(), values.size()) << f.what;
      for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(pcm->samples[i], values[i] + 256 * (channels - 1)) << f.what << " sample " << i;
    }
}

TEST(Wav, RefusedFilesSayWhy) {
  const std::vector<int> some(100, 1000);
  const std::string good = wavFile({"", 1, 16}, 1, 44100, some);
  std::string noData = good.substr(0, good.find("data"));
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"RIFF....WAVEjunk", "no fmt chunk"},
      {"not a wav at all", "not a RIFF WAVE file"},
      {noData, "no data chunk"},
      {wavFile({"", 1, 12}, 1, 44100, {}),
       "12-bit PCM is not supported (8, 16, 24 or 32 bits are)"},
      {wavFile({"", 3, 16}, 1, 44100, {}), "16-bit float is not supported (32 or 64 bits are)"},
      {wavFile({"", 0x55, 16}, 1, 44100, some),
       "compressed format 0x0055 is not supported: save it as PCM or 32-bit float"},
      {wavFile({"", 1, 16}, 3, 44100, some), "3 channels: only mono or stereo is read"},
      {wavFile({"", 1, 16}, 1, 500, some), "sample rate 500 Hz is outside 1000 to 384000 Hz"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(readWavBytes(c.bytes, &error)) << c.why;
    EXPECT_EQ(error, c.why);
  }
}

TEST(Wav, FileCutShortPlaysWhatItHolds) {
  const std::string whole = wavFile({"", 1, 16}, 1, 44100, std::vector<int>(1000, 500));
  const auto pcm = readWavBytes(whole.substr(0, whole.size() - 1001));  // 500.5 frames lost
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->samples.size(), 499u);
}

// A long file is decoded and resampled a block at a time: every sample is what resampling the
// whole mix-down at once gives, across the blocks' seams, at both ends, and for a rate whose
// kernel shapes are too many to keep in a table.
TEST(Wav, BlockWiseDecodeGivesTheWholeResamplersSamples) {
  for (int rate : {96000, 22050, 44101}) {
    SCOPED_TRACE(rate);
    std::vector<int> values(static_cast<std::size_t>(rate * 2));  // two seconds: many blocks
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<int>((i * 7919 + i * i * 31) % 40000) - 20000;
    const auto pcm = readWavBytes(wavFile({"", 1, 16}, 2, rate, values));
    ASSERT_TRUE(pcm);
    std::vector<float> mono(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) mono[i] = static_cast<float>(values[i] + 256);
    const std::vector<float> whole = resample(mono, rate, 44100);
    ASSERT_EQ(pcm->samples.size(), whole.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i)
      differ += pcm->samples[i] != std::lround(std::clamp(whole[i], -32768.0f, 32767.0f));
    EXPECT_EQ(differ, 0u);
  }
}

// A replacement track read as it plays gives readWav's samples wherever the player seeks and
// however much the mixer asks for at a time; a rate too costly to resample as it plays is read
// whole instead.
TEST(Wav, StreamedFileGivesTheSamplesOfTheWholeRead) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kes-wav-stream-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (int rate : {96000, 44100, 22050}) {
    SCOPED_TRACE(rate);
    std::vector<int> values(static_cast<std::size_t>(rate * 3));
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<int>((i * 7919 + i * i * 31) % 40000) - 20000;
    const auto file = (dir / ("t" + std::to_string(rate) + ".wav")).string();
    std::ofstream(file, std::ios::binary) << wavFile({"", 1, 24}, 2, rate, values);
    const auto whole = readWav(file);
    ASSERT_TRUE(whole);
    const auto stream = openWavStream(file);
    ASSERT_TRUE(stream);
    EXPECT_EQ(static_cast<std::size_t>(stream->frames()), whole->samples.size());
    // A fixed amount whatever the length: ten minutes held whole would be 53 MB.
    EXPECT_LT(stream->bytes(), 256u << 10);
    auto reader = stream->reader();
    // From the start to the end in the mixer's blocks, then seeks back and forth.
    std::vector<std::int16_t> got;
    std::int16_t buf[700];
    for (int n; (n = reader->read(buf, 256)) > 0;) got.insert(got.end(), buf, buf + n);
    EXPECT_EQ(got, whole->samples);
    const std::int64_t last = stream->frames();
    for (std::int64_t at : {last / 2, std::int64_t{3}, last - 100, last / 3, std::int64_t{0}}) {
      reader->seek(at);
      const int n = reader->read(buf, 700);
      ASSERT_EQ(n, static_cast<int>(std::min<std::int64_t>(700, last - at))) << at;
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(buf[i], whole->samples[static_cast<std::size_t>(at + i)]) << at << "+" << i;
    }
  }
  std::ofstream(dir / "odd.wav", std::ios::binary)
      << wavFile({"", 1, 16}, 1, 44101, std::vector<int>(22050, 100));
  std::string why;
  EXPECT_FALSE(openWavStream((dir / "odd.wav").string(), &why));
  EXPECT_NE(why.find("44101 Hz is read whole"), std::string::npos) << why;
  EXPECT_TRUE(readWav((dir / "odd.wav").string()));
  std::filesystem::remove_all(dir);
}

// Amplitude of frequency `hz` in `s` (sampled at `rate`), away from both ends.
double amplitude(const std::vector<float>& s, double hz, int rate) {
  double re = 0, im = 0;
  const std::size_t from = s.size() / 8, to = s.size() - s.size() / 8;
  for (std::size_t i = from; i < to; ++i) {
    const double a = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += s[i] * std::cos(a);
    im += s[i] * std::sin(a);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

double rms(const std::vector<float>& s) {
  double sum = 0;
  const std::size_t from = s.size() / 8, to = s.size() - s.size() / 8;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

std::vector<float> sine(double hz, int rate, double seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return s;
}

TEST(Resample, KeepsThePassBandAndRemovesWhatWouldAlias) {
  const struct {
    double hz;
    int from;
    double gain;  // expected amplitude after resampling to 44100 Hz
  } cases[] = {
      {1000, 48000, 1},
      {15000, 48000, 1},
      {15000, 96000, 1},
      {440, 8000, 1},
      {3000, 22050, 1},
      // Above the output's Nyquist frequency: gone, not folded down to 14100 or 7900 Hz.
      {30000, 96000, 0},
      {36000, 192000, 0},
      {35000, 88200, 0},
  };
  for (const auto& c : cases) {
    const auto out = resample(sine(c.hz, c.from, 0.5), c.from, 44100);
    EXPECT_NEAR(static_cast<double>(out.size()), 0.5 * 44100, 1) << c.hz << " Hz from " << c.from;
    if (c.gain > 0) {
      EXPECT_NEAR(amplitude(out, c.hz, 44100), 1, 0.01) << c.hz << " Hz from " << c.from;
    } else {
      EXPECT_LT(rms(out), 0.001) << c.hz << " Hz from " << c.from;  // below -60 dB
    }
  }
}

TEST(Resample, SineComesOutWhereItShouldBe) {
  const auto out = resample(sine(1000, 48000, 0.2), 48000, 44100);
  const auto ideal = sine(1000, 44100, 0.2);
  double worst = 0;
  for (std::size_t i = 200; i + 200 < ideal.size(); ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - ideal[i]));
  EXPECT_LT(worst, 0.001);
}

}  // namespace
}  // namespace kes
