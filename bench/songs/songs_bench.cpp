// Adding a user song and decoding its audio: a 4-minute Ogg Vorbis song with its simfile, and a
// 4-minute MP3 decoded alone. The audio is made here (chords, a beat and noise, so the codecs
// have real work) and encoded by Debian's oggenc and lame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "songs/library.hpp"
#include "songs/sndfile_decoder.hpp"

namespace kes {
namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr int kMinutes = 4;

// The process id in the name keeps two runs at once out of each other's files. The static makes
// the directory on the first call; later calls return the same path.
std::filesystem::path workDir() {
  static const auto dir = [] {
    auto d =
        std::filesystem::temp_directory_path() / ("kes-songs-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 4-minute stereo WAV at 44100 Hz: three tones of a chord, a kick every half second, noise.
const std::filesystem::path& songWav() {
  // Built on the first call only, so the Ogg and MP3 encodings start from the same WAV.
  static const auto path = [] {
    auto p = workDir() / "song.wav";
    const long frames = 44100L * 60 * kMinutes;
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 bytes of header plus 4 bytes a frame (two
    // 16-bit channels). For 10,584,000 frames that is 42,336,036.
    u32(static_cast<std::uint32_t>(36 + frames * 4));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(static_cast<std::uint32_t>(frames * 4));
    std::uint32_t noise = 1;
    for (long f = 0; f < frames; ++f) {
      const double t = static_cast<double>(f) / 44100.0;
      // Time since the last half second: it restarts the kick's decay and its 60 Hz tone at each
      // beat.
      const double beat = std::fmod(t, 0.5);
      // Unsigned arithmetic wraps at 32 bits by definition, and the fixed seed gives the same
      // noise in every run.
      noise = noise * 1664525u + 1013904223u;
      // The shift leaves 24 bits, so dividing by 8388608 (2 to the 23rd) and taking 1 away puts
      // the noise between -1 and 1. The weights add up to 0.7, so the sum stays clear of the
      // clamp.
      const double v = 0.15 * std::sin(2 * kPi * 220 * t) + 0.1 * std::sin(2 * kPi * 277 * t) +
                       0.1 * std::sin(2 * kPi * 330 * t) +
                       0.3 * std::exp(-beat * 30) * std::sin(2 * kPi * 60 * beat) +
                       0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
      const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
      // The same sample goes to the left and the right channel.
      u16(static_cast<std::uint16_t>(s));
      u16(static_cast<std::uint16_t>(s));
    }
    return p;
  }();
  return path;
}

// Runs an encoder on the WAV unless its output is already there. The command must hold both IN and
// OUT: replace throws if find comes back with npos. True means the file existed or the command
// exited with 0.
bool encoded(const char* command, const std::filesystem::path& out) {
  if (std::filesystem::exists(out)) return true;
  std::string cmd = command;
  cmd.replace(cmd.find("IN"), 2, "'" + songWav().string() + "'");
  cmd.replace(cmd.find("OUT"), 3, "'" + out.string() + "'");
  cmd += " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The song folder: the Ogg file and a simfile of a note every quarter beat at 120 BPM on two
// charts (1920 and 960 notes).
const std::filesystem::path& oggSongFolder() {
  static const auto dir = [] {
    auto d = workDir() / "ogg-song";
    std::filesystem::create_directories(d);
    // An empty path stands for a failed encoding. The static keeps it too, so the encoder is not
    // tried again in this run.
    if (!encoded("oggenc -Q -o OUT IN", d / "song.ogg")) return std::filesystem::path();
    std::string sm = "#TITLE:Bench;\n#ARTIST:Us;\n#MUSIC:song.ogg;\n#OFFSET:0;\n#BPMS:0=120;\n";
    for (const char* level : {"Hard", "Challenge"}) {
      sm += std::string("#NOTES:\n dance-single:\n :\n ") + level + ":\n 5:\n 0:\n";
      // Four beats at 120 BPM last 2 seconds, which makes 30 measures a minute and 120 in all.
      const int measures = kMinutes * 30;
      for (int m = 0; m < measures; ++m) {
        for (int r = 0; r < 16; ++r) {
          // Challenge fills all 16 rows of a measure (120 * 16 = 1920 notes), Hard the even ones
          // (960).
          const bool on = std::string(level) == "Challenge" || r % 2 == 0;
          std::string row = "0000";
          // Adding the measure number shifts the lane pattern by one each measure: row 0 is in
          // lane 0 in measure 0 and in lane 1 in measure 1.
          if (on) row[static_cast<std::size_t>((m + r) % 4)] = '1';
          sm += row + "\n";
        }
        sm += m + 1 < measures ? ",\n" : ";\n";
      }
    }
    // The temporary stream closes at the end of the statement, so the simfile is complete before
    // the folder is handed out.
    std::ofstream(d / "song.sm") << sm;
    return d;
  }();
  return dir;
}

void BM_AddOggSongWithSimfile(benchmark::State& state) {
  // This first call also does the slow synthesis and encoding, ahead of the timed loop.
  if (oggSongFolder().empty()) {
    state.SkipWithError("oggenc is not installed");
    return;
  }
  const auto decoder = makeSndfileDecoder();
  int run = 0;
  for (auto _ : state) {
    // A new data directory for each iteration, so no add finds what an earlier one left there.
    const auto data = workDir() / ("data-" + std::to_string(run++));
    const SongLibrary lib(data, decoder);
    const auto r = lib.add({SongInput::fromPath(oggSongFolder())});
    if (r.size() != 1 || !r[0].song) state.SkipWithError("the song was not added");
    state.PauseTiming();
    std::filesystem::remove_all(data);
    state.ResumeTiming();
  }
}
// Wall-clock time, since CPU time of the main thread would miss waiting and work done on other
// threads.
BENCHMARK(BM_AddOggSongWithSimfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeMp3(benchmark::State& state) {
  const auto mp3 = workDir() / "song.mp3";
  if (!encoded("lame --quiet IN OUT", mp3)) {
    state.SkipWithError("lame is not installed");
    return;
  }
  // Read before the loop, so disk access stays out of the decoding time.
  const std::string bytes = readAll(mp3);
  const auto decoder = makeSndfileDecoder();
  for (auto _ : state) {
    const DecodedAudio d = decoder->decode("song.mp3", bytes);
    if (!d.pcm) state.SkipWithError(d.error.c_str());
    benchmark::DoNotOptimize(d.pcm->samples.data());
  }
  state.counters["seconds"] = kMinutes * 60;
}
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kes
