// Counts the gaps in a recording of the game's output (bench/perf.sh records a level through a
// PulseAudio null sink): runs of digital silence inside the music.
//   audio_gaps FILE [--min-ms MS]
// FILE is a WAV file of the game's (mono), or raw 16-bit little-endian stereo at 44100 Hz (parec
// --raw). Prints "audio gaps: N (total M ms)".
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
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--min-ms")) {
    std::fprintf(stderr, "usage: audio_gaps FILE [--min-ms MS]\n");
    return 2;
  }
  const double minMs = argc == 4 ? std::atof(argv[3]) : 1.0;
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
  const int minFrames = std::max(1, static_cast<int>(minMs * rate / 1000));
  const kes::AudioGaps g = kes::findAudioGaps(samples, channels, minFrames);
  std::printf("audio gaps: %lld (total %.0f ms) in %.0f s\n", static_cast<long long>(g.count),
              1000.0 * static_cast<double>(g.frames) / rate,
              static_cast<double>(samples.size()) / channels / rate);
  return 0;
}
