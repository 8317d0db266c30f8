// Counts the gaps in a recording of the game's output (bench/perf.sh records a level through a
// PulseAudio null sink): runs of digital silence inside the music.
//   audio_gaps FILE [--min-ms MS] [--seconds S]
// FILE is a WAV file of the game's (mono), or raw 16-bit little-endian stereo at 44100 Hz (parec
// --raw). --seconds looks at the first S seconds only (a level's track, not the jingles and the
// quiet after it). Prints "audio gaps: N (total M ms)", then where the first few are.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/music/wav.hpp"
#include "platform/audio_gaps.hpp"

int main(int argc, char** argv) {
  double minMs = 1.0, seconds = -1;
  bool ok = argc >= 2 && argc % 2 == 0;
  for (int i = 2; ok && i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    char* end = nullptr;
    const double v = std::strtod(argv[i + 1], &end);
    ok = end != argv[i + 1] && *end == 0 && v >= 0;
    if (name == "--min-ms")
      minMs = v;
    else if (name == "--seconds")
      seconds = v;
    else
      ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "usage: audio_gaps FILE [--min-ms MS] [--seconds S]\n");
    return 2;
  }
  const std::string path = argv[1];
  std::vector<std::int16_t> samples;
  int rate = 44100, channels = 2;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0) {
    std::string why;
    auto pcm = kes::readWav(path, &why);
    if (!pcm) {
      std::fprintf(stderr, "audio_gaps: %s: %s\n", path.c_str(), why.c_str());
      return 1;
    }
    samples = pcm->samples;  // the game's sounds are mono
    rate = pcm->sampleRate;
    channels = 1;
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "audio_gaps: cannot read %s\n", path.c_str());
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  if (seconds >= 0)
    samples.resize(std::min(samples.size(), static_cast<std::size_t>(seconds * rate) * channels));
  const int minFrames = std::max(1, static_cast<int>(minMs * rate / 1000));
  const kes::AudioGaps g = kes::findAudioGaps(samples, channels, minFrames);
  std::printf("audio gaps: %lld (total %.0f ms) in %.0f s\n", static_cast<long long>(g.count),
              1000.0 * static_cast<double>(g.frames) / rate,
              static_cast<double>(samples.size()) / channels / rate);
  for (const kes::AudioGaps::Gap& gap : g.where)
    std::printf("  at %.3f s: %.1f ms\n", static_cast<double>(gap.first) / rate,
                1000.0 * static_cast<double>(gap.frames) / rate);
  return 0;
}
