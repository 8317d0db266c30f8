// The WAV reader: any bytes read without harm, and a sound that is read has at most the
// samples its bytes can hold, resampled to 44100 Hz.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "assets/music/wav.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto pcm =
      kes::readWavBytes(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!pcm) {
    if (error.empty()) {
      std::fprintf(stderr, "wav: refused without a reason\n");
      std::abort();
    }
    return 0;
  }
  // The smallest sample is one byte at 1000 Hz: 44.1 output samples, and one more at the end.
  if (static_cast<double>(pcm->samples.size()) > static_cast<double>(size) * 44.1 + 1) {
    std::fprintf(stderr, "wav: %zu samples from %zu bytes\n", pcm->samples.size(), size);
    std::abort();
  }
  return 0;
}
