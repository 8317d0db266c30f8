// The fuzz targets' binary seeds, made at build time by the same byte writers the tests use (the
// hand-written text seeds stay in fuzz/corpus): WAV files of every sample form, a five-fret
// MIDI file, a beatmap, a deflated and a stored song archive, and sounds for the chart maker. Each
// seed is read back by the reader it is for, so a seed that would teach the fuzzer nothing fails
// the build.
//   make_seeds DIR   writes DIR/wav, DIR/midi, DIR/beatmap, DIR/archive and DIR/autochart
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "assets/music/wav.hpp"
#include "songs/formats/archive.hpp"
#include "songs/formats/formats.hpp"
#include "tests/support/midi_bytes.hpp"
#include "tests/support/wav_bytes.hpp"
#include "tests/support/zip_bytes.hpp"

namespace {

namespace fs = std::filesystem;

bool write(const fs::path& file, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) std::fprintf(stderr, "make_seeds: cannot write %s\n", file.c_str());
  return static_cast<bool>(out);
}

bool refused(const char* seed, const std::string& error) {
  std::fprintf(stderr, "make_seeds: the seed %s is refused by its reader: %s\n", seed,
               error.c_str());
  return false;
}

// A short sine (on the 16-bit scale) in every form the WAV reader takes, plain and extensible.
bool wavSeeds(const fs::path& dir) {
  struct Seed {
    const char* file;
    kes::wav_bytes::Form form;
    int channels, rate, frames;
  };
  const Seed seeds[] = {
      {"pcm8_mono_8000.wav", {"", 1, 8}, 1, 8000, 64},
      {"pcm16_mono_44100.wav", {"", 1, 16}, 1, 44100, 64},
      {"pcm16_stereo_22050.wav", {"", 1, 16}, 2, 22050, 64},
      {"pcm24_stereo_48000.wav", {"", 1, 24}, 2, 48000, 48},
      {"pcm32_mono_96000.wav", {"", 1, 32}, 1, 96000, 64},
      {"float32_stereo_48000.wav", {"", 3, 32}, 2, 48000, 48},
      {"float64_mono_44100.wav", {"", 3, 64}, 1, 44100, 32},
      {"ext24_mono_88200.wav", {"", 1, 24, true}, 1, 88200, 64},
      {"ext_float_stereo_32000.wav", {"", 3, 32, true}, 2, 32000, 32},
  };
  for (const Seed& s : seeds) {
    std::vector<int> values;
    for (int i = 0; i < s.frames; ++i)
      values.push_back(static_cast<int>(std::lround(
          16000 * std::sin(2 * std::numbers::pi * 440 * i / static_cast<double>(s.rate)))));
    const std::string bytes = kes::wav_bytes::wavFile(s.form, s.channels, s.rate, values);
    std::string error;
    if (!kes::readWavBytes(bytes, &error)) return refused(s.file, error);
    if (!write(dir / "wav" / s.file, bytes)) return false;
  }
  return true;
}

bool midiSeeds(const fs::path& dir) {
  using namespace kes::midi_bytes;
  const std::string bytes = midi({tempoTrack(), chunk("MTrk", guitarBody())});
  std::string error;
  if (!kes::readChartFile("notes.mid", bytes, error)) return refused("guitar.mid", error);
  return write(dir / "midi" / "guitar.mid", bytes);
}

// A seven-lane beatmap with a tap, a hold and a chord, used bare and inside an archive.
constexpr std::string_view kBeatmap =
    "osu file format v14\n\n[General]\nAudioFilename: a.mp3\nMode: 3\n\n[Metadata]\n"
    "Title:Seed\nVersion:Normal\n\n[Difficulty]\nCircleSize:7\nOverallDifficulty:5\n\n"
    "[Events]\n0,0,\"bg.jpg\",0,0\n\n[HitObjects]\n36,192,500,1,0,0:0:0:0:\n"
    "475,192,600,128,0,900:0:0:0:0:\n256,192,600,1,0,0:0:0:0:\n";

bool beatmapSeeds(const fs::path& dir) {
  std::string error;
  if (!kes::readChartFile("seven.osu", kBeatmap, error)) return refused("seven.osu", error);
  return write(dir / "beatmap" / "seven.osu", std::string(kBeatmap));
}

// A song pack (a folder, a simfile and its audio, deflated) and a beatmap archive (stored).
bool archiveSeeds(const fs::path& dir) {
  const std::string simfile =
      "#TITLE:Seed;\n#MUSIC:a.ogg;\n#OFFSET:-0.1;\n#BPMS:0=120,8=180;\n#STOPS:4=0.5;\n"
      "#NOTES:dance-single::Easy:3::\n1000\n0100\n0010\n0001\n,\n2000\n0000\n3000\n0M00\n,\n"
      "10000000\n01000000\n00L00000\n00040000\n;\n#NOTES:pump-single::Hard:8::\n10001\n01010\n;\n";
  using kes::zip_bytes::zip;
  const struct {
    const char* file;
    std::string bytes;
  } seeds[] = {
      {"pack.zip", zip({{"Pack/", ""},
                        {"Pack/Song/song.sm", simfile, true},
                        {"Pack/Song/a.ogg", "OggS", true}})},
      {"stored.osz", zip({{"map.osu", std::string(kBeatmap)}})},
  };
  for (const auto& s : seeds) {
    std::string error;
    if (!kes::readZip(s.bytes, {}, error)) return refused(s.file, error);
    if (!write(dir / "archive" / s.file, s.bytes)) return false;
  }
  return true;
}

// The chart maker's target reads a rate from the first byte, the channels and the float switch
// from the second, and 16-bit samples after them.
bool autochartSeeds(const fs::path& dir) {
  auto seed = [](int rateIndex, int flags, int samples, auto sample) {
    std::string bytes{static_cast<char>(rateIndex), static_cast<char>(flags)};
    for (int i = 0; i < samples; ++i) {
      const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(sample(i)));
      bytes += static_cast<char>(v & 0xff);
      bytes += static_cast<char>(v >> 8);
    }
    return bytes;
  };
  std::uint32_t noise = 12345;
  const struct {
    const char* file;
    std::string bytes;
  } seeds[] = {
      // 8000 Hz mono: a 20-sample click every 250 samples.
      {"clicks-8k", seed(0, 0, 3000, [](int i) { return i % 250 < 20 ? 20000 : 0; })},
      // 8000 Hz mono as floats: quiet noise.
      {"noise-float", seed(0, 2, 2000,
                           [&noise](int) {
                             noise = noise * 1103515245u + 12345u;
                             return static_cast<int>((noise >> 16) % 6001) - 3000;
                           })},
      // 11025 Hz stereo: a 220 Hz tone.
      {"tone-11k-stereo",
       seed(1, 1, 3000,
            [](int i) {
              return static_cast<int>(
                  std::lround(8000 * std::sin(2 * std::numbers::pi * 220 * (i / 2) / 11025.0)));
            })},
  };
  for (const auto& s : seeds)
    if (!write(dir / "autochart" / s.file, s.bytes)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  const bool made = wavSeeds(dir) && midiSeeds(dir) && beatmapSeeds(dir) && archiveSeeds(dir) &&
                    autochartSeeds(dir);
  return made ? 0 : 1;
}
