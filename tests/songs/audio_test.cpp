// Decoding a song's audio: every format the library takes, lined up with the WAV it was made
// from, and the files it refuses.
#include <gtest/gtest.h>

#include "songs/sndfile_decoder.hpp"
#include "tests/songs/song_fixtures.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

// The first sample at a third of the loudest: the first burst's onset.
long onset(const Pcm& pcm) {
  int peak = 0;
  for (const std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  for (std::size_t i = 0; i < pcm.samples.size(); ++i)
    if (std::abs(static_cast<int>(pcm.samples[i])) * 3 > peak) return static_cast<long>(i);
  return -1;
}

TEST(SongAudio, EveryFormatLinesUpWithItsWavWithin5ms) {
  const auto decoder = makeSndfileDecoder();
  const auto dir = test::freshDataDir();
  struct Source {
    int rate, channels;
  };
  // Each of these rates gets lame's gapless header; at the smallest bit rates (22050 Hz mono)
  // its first frame has no room for one, and its delay stays in as every player keeps it.
  for (const Source src :
       {Source{44100, 2}, Source{48000, 2}, Source{22050, 2}, Source{32000, 1}}) {
    SCOPED_TRACE(std::to_string(src.rate) + " Hz, " + std::to_string(src.channels) + " ch");
    const std::string wav = test::burstWav(src.rate, src.channels);
    // The name built by appending: GCC 12's -Wrestrict misreads "s" + std::string for mingw.
    std::string stem = "s";
    stem += std::to_string(src.rate);
    const auto wavPath = dir / (stem + ".wav");
    test::writeFile(wavPath, wav);
    const DecodedAudio ref = decoder->decode("s.wav", wav);
    ASSERT_TRUE(ref.pcm) << ref.error;
    EXPECT_EQ(ref.pcm->sampleRate, kSampleRate);
    EXPECT_NEAR(ref.pcm->seconds(), 2.0, 0.001);
    // The burst starts at 0.5 s of the source, whatever its rate.
    EXPECT_NEAR(onset(*ref.pcm), kSampleRate * 0.5, kSampleRate * 0.001);
    for (const test::Encoder& e : test::kEncoders) {
      SCOPED_TRACE(e.extension);
      if (!test::haveProgram(e.program)) {
        std::cout << "skipped: " << e.program << " is not installed\n";
        continue;
      }
      const auto out = dir / (stem + "." + e.extension);
      ASSERT_TRUE(test::encode(e, wavPath, out));
      const DecodedAudio got = decoder->decode(out.filename().string(), test::readFile(out));
      ASSERT_TRUE(got.pcm) << got.error;
      EXPECT_EQ(got.sourceChannels, src.channels);
      // An encoder's delay left in would move every note: MP3's is some 25 ms.
      EXPECT_NEAR(onset(*got.pcm), onset(*ref.pcm), 0.005 * kSampleRate);
      EXPECT_NEAR(got.pcm->seconds(), ref.pcm->seconds(), 0.05);
    }
  }
}

TEST(SongAudio, DownmixesToMonoAtTheMixersRate) {
  // Left loud, right silent: the mono sound is half the left.
  const std::string wav =
      test::wavBytes(2, 32000, 32000, [](long, int c) { return c == 0 ? 0.5 : 0.0; });
  const DecodedAudio got = makeSndfileDecoder()->decode("x.wav", wav);
  ASSERT_TRUE(got.pcm) << got.error;
  EXPECT_EQ(got.sourceRate, 32000);
  EXPECT_NEAR(static_cast<double>(got.pcm->samples.size()), kSampleRate, 4);
  EXPECT_NEAR(got.pcm->samples[kSampleRate / 2], 0.25 * 32767, 40);
}

TEST(SongAudio, RefusesWhatIsNoPlayableAudioWithItsReason) {
  auto silence = [](long, int) { return 0.0; };
  const std::string good = test::burstWav(44100, 1, 1.0);
  std::string noChannels = test::wavBytes(1, 44100, 100, silence);
  noChannels[22] = 0;  // the format chunk's channel count
  std::string noRate = test::wavBytes(1, 44100, 100, silence);
  for (int i = 24; i < 28; ++i) noRate[static_cast<std::size_t>(i)] = 0;
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"text", std::string(200, 'x'), "not audio"},
      {"empty", "", "empty"},
      {"a header alone", good.substr(0, 44), "lying"},
      {"lying about its length", test::wavBytes(1, 44100, 4410, silence, 441000), "lying"},
      {"no channels", noChannels, "not audio"},
      {"0 Hz", noRate, "not audio"},
      {"384 kHz", test::wavBytes(1, 384000, 3840, silence), "384000 Hz"},
      {"9 channels", test::wavBytes(9, 44100, 441, silence), "9 channels"},
      // Refused by its header's length, before a sample is decoded.
      {"over an hour", test::wavBytes(1, 1000, 3601 * 1000, silence), "over an hour"},
  };
  const auto decoder = makeSndfileDecoder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedAudio got = decoder->decode("x.wav", c.bytes);
    EXPECT_FALSE(got.pcm);
    EXPECT_NE(got.error.find(c.reason), std::string::npos) << got.error;
  }
  // Eight channels are still read (downmixed).
  EXPECT_TRUE(decoder->decode("x.wav", test::wavBytes(8, 44100, 441, silence)).pcm);
}

TEST(SongAudio, CutShortCompressedFilesAreRefusedOrReadForWhatIsThere) {
  if (!test::haveProgram("flac") || !test::haveProgram("lame")) {
    GTEST_SKIP() << "flac or lame is not installed";
  }
  const auto dir = test::freshDataDir();
  test::writeFile(dir / "s.wav", test::burstWav(44100, 2));
  const auto decoder = makeSndfileDecoder();
  for (const test::Encoder& e : test::kEncoders) {
    SCOPED_TRACE(e.extension);
    if (!test::haveProgram(e.program)) continue;
    const auto out = dir / (std::string("s.") + e.extension);
    ASSERT_TRUE(test::encode(e, dir / "s.wav", out));
    const std::string whole = test::readFile(out);
    const DecodedAudio got = decoder->decode(out.string(), whole.substr(0, whole.size() / 2));
    // Never the whole length from half a file.
    if (got.pcm) {
      EXPECT_LT(got.pcm->seconds(), 1.5);
    } else {
      EXPECT_FALSE(got.error.empty());
    }
  }
}

// The browser's worker reads a file from its blob in pieces and sends the sound on in blocks:
// whatever pieces the source gives, the sound is the one decoding it whole gives, and a sink
// that will not take the sound stops it before any comes.
TEST(SongAudio, AFileReadInPiecesDecodesAsTheWholeFileDoes) {
  class Pieces final : public SoundSource {
   public:
    Pieces(std::string bytes, std::size_t most) : bytes_(std::move(bytes)), most_(most) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::size_t read(std::int64_t at, char* out, std::size_t n) override {
      const auto from = static_cast<std::size_t>(at);
      n = std::min({n, most_, bytes_.size() - from});
      std::copy_n(bytes_.data() + from, n, out);
      return n;
    }

   private:
    std::string bytes_;
    std::size_t most_;
  };
  class Sink final : public SoundSink {
   public:
    explicit Sink(bool takes) : takes_(takes) {}
    bool start(std::size_t maxFrames, int channels) override {
      starts.push_back({maxFrames, static_cast<std::size_t>(channels)});
      return takes_;
    }
    void samples(const std::int16_t* s, std::size_t n) override { got.insert(got.end(), s, s + n); }
    std::vector<std::pair<std::size_t, std::size_t>> starts;
    std::vector<std::int16_t> got;

   private:
    bool takes_;
  };
  const auto dir = test::freshDataDir();
  const std::string wav = test::burstWav(48000, 2);
  std::vector<std::pair<std::string, std::string>> files = {{"wav", wav}};
  test::writeFile(dir / "s.wav", wav);
  for (const test::Encoder& e : test::kEncoders) {
    if (!test::haveProgram(e.program) || std::string(e.extension) == "mp3") continue;
    const auto out = dir / (std::string("s.") + e.extension);
    ASSERT_TRUE(test::encode(e, dir / "s.wav", out));
    files.emplace_back(e.extension, test::readFile(out));
  }
  const auto decoder = makeSndfileDecoder();
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    const DecodedAudio whole = decoder->decode("s." + what, bytes);
    ASSERT_TRUE(whole.pcm) << whole.error;
    for (const std::size_t most : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
      SCOPED_TRACE(most);
      Pieces source(bytes, most);
      Sink sink(true);
      const DecodedAudio r = decodeSound(source, sink);
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(sink.got, whole.pcm->samples);
      ASSERT_EQ(sink.starts.size(), 1u);
      EXPECT_GE(sink.starts[0].first, sink.got.size());  // room enough for what came
      EXPECT_EQ(sink.starts[0].second, 2u);
    }
    Pieces source(bytes, 4096);
    Sink refusing(false);
    EXPECT_NE(decodeSound(source, refusing).error, "");
    EXPECT_TRUE(refusing.got.empty());
  }
}

}  // namespace
}  // namespace kes
