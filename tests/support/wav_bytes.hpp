#pragma once
// WAV files written byte by byte in any of the sample forms the reader takes (and some it
// refuses), for the WAV tests and the WAV fuzz target's seeds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kes::wav_bytes {

struct Form {
  const char* what;
  int format;  // 1 PCM, 3 float, other tags compressed
  int bits;
  bool extensible = false;
};

// A WAV file in memory whose every channel carries `values` (on the 16-bit scale), the second
// channel of a stereo file 512 higher, so the mix-down is `values` + 256.
inline std::string wavFile(const Form& f, int channels, int rate, const std::vector<int>& values) {
  std::string data;
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) data += static_cast<char>(v >> (8 * i));
  };
  for (int v : values)
    for (int c = 0; c < channels; ++c) {
      const int s = v + 512 * c;
      if (f.format == 3 && f.bits == 32) {
        float x = static_cast<float>(s / 32768.0);
        std::uint32_t u;
        std::memcpy(&u, &x, 4);
        put(u, 4);
      } else if (f.format == 3) {
        double x = s / 32768.0;
        std::uint64_t u;
        std::memcpy(&u, &x, 8);
        put(u, 8);
      } else if (f.bits == 8) {
        put(static_cast<std::uint8_t>(s / 256 + 128), 1);
      } else {
        put(static_cast<std::uint64_t>(static_cast<std::int64_t>(s) << (f.bits - 16)), f.bits / 8);
      }
    }
  std::string fmt;
  auto putFmt = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) fmt += static_cast<char>(v >> (8 * i));
  };
  const int block = channels * f.bits / 8;
  putFmt(f.extensible ? 0xFFFE : static_cast<std::uint32_t>(f.format), 2);
  putFmt(static_cast<std::uint32_t>(channels), 2);
  putFmt(static_cast<std::uint32_t>(rate), 4);
  putFmt(static_cast<std::uint32_t>(rate * block), 4);
  putFmt(static_cast<std::uint32_t>(block), 2);
  putFmt(static_cast<std::uint32_t>(f.bits), 2);
  if (f.extensible) {
    putFmt(22, 2);
    putFmt(static_cast<std::uint32_t>(f.bits), 2);
    putFmt(channels == 1 ? 4 : 3, 4);
    putFmt(static_cast<std::uint32_t>(f.format), 2);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string out = "RIFF";
  const auto u32 = [](std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  out += u32(static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size() + 12));
  out += "WAVE";
  out += "LIST" + u32(4) + "INFO";  // a chunk the reader must step over
  out += "fmt " + u32(static_cast<std::uint32_t>(fmt.size())) + fmt;
  out += "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
  return out;
}

}  // namespace kes::wav_bytes
