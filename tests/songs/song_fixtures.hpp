#pragma once
// Audio made by the song tests: WAV bytes written here, and the same sound encoded by Debian's
// encoders (lame, oggenc, flac, opusenc) when they are installed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace kes::test {

// A 16-bit PCM WAV file's bytes; `sample(frame, channel)` in -1..1. `declaredFrames`, when
// set, is what the header claims instead of the truth.
inline std::string wavBytes(int channels, int rate, long frames,
                            const std::function<double(long, int)>& sample,
                            long declaredFrames = -1) {
  auto u32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [](std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
  };
  const auto block = static_cast<std::uint32_t>(channels * 2);
  const auto dataBytes =
      static_cast<std::uint32_t>((declaredFrames >= 0 ? declaredFrames : frames) * block);
  std::string s = "RIFF";
  u32(s, 36 + dataBytes);
  s += "WAVEfmt ";
  u32(s, 16);
  u16(s, 1);
  u16(s, static_cast<std::uint16_t>(channels));
  u32(s, static_cast<std::uint32_t>(rate));
  u32(s, static_cast<std::uint32_t>(rate) * block);
  u16(s, static_cast<std::uint16_t>(block));
  u16(s, 16);
  s += "data";
  u32(s, dataBytes);
  for (long f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const double v = std::clamp(sample(f, c), -1.0, 1.0);
      u16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
  return s;
}

// Silence with noise bursts starting at 0.5 s and 1.3 s (deterministic noise): sharp onsets
// whose place in the decoded sound shows any shift.
inline std::string burstWav(int rate, int channels, double seconds = 2.0) {
  return wavBytes(channels, rate, static_cast<long>(seconds * rate), [rate](long f, int c) {
    const double t = static_cast<double>(f) / rate;
    const bool on = (t >= 0.5 && t < 0.8) || (t >= 1.3 && t < 1.5);
    if (!on) return 0.0;
    std::uint32_t x = static_cast<std::uint32_t>(f) * 2654435761u + static_cast<std::uint32_t>(c);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return 0.6 * (static_cast<double>(x % 20001) / 10000.0 - 1.0);
  });
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool haveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Encoder {
  const char* extension;
  const char* program;
  const char* command;  // %IN% and %OUT% replaced
};

inline constexpr Encoder kEncoders[] = {
    {"flac", "flac", "flac -s -f -o %OUT% %IN%"},
    {"ogg", "oggenc", "oggenc -Q -o %OUT% %IN%"},
    {"opus", "opusenc", "opusenc --quiet %IN% %OUT%"},
    {"mp3", "lame", "lame --quiet %IN% %OUT%"},
};

// Encodes the WAV file `in` into `out`; false when the encoder failed.
inline bool encode(const Encoder& e, const std::filesystem::path& in,
                   const std::filesystem::path& out) {
  std::string cmd = e.command;
  auto put = [&cmd](const std::string& key, const std::string& value) {
    cmd.replace(cmd.find(key), key.size(), "'" + value + "'");
  };
  put("%IN%", in.string());
  put("%OUT%", out.string());
  return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// A zip archive of the files, stored without compression (an archive's own reader inflates
// nothing then, but reads every header as it does for any zip).
inline std::string zipBytes(const std::vector<std::pair<std::string, std::string>>& files) {
  auto crc32 = [](const std::string& data) {
    std::uint32_t c = 0xffffffffu;
    for (const char ch : data) {
      c ^= static_cast<unsigned char>(ch);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  auto u32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [](std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
  };
  std::string out, central;
  for (const auto& [name, data] : files) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameLength = static_cast<std::uint16_t>(name.size());
    u32(out, 0x04034b50);
    for (const std::uint16_t v : {20, 0, 0, 0, 0}) u16(out, v);
    u32(out, crc);
    u32(out, size);
    u32(out, size);
    u16(out, nameLength);
    u16(out, 0);
    out += name + data;
    u32(central, 0x02014b50);
    for (const std::uint16_t v : {20, 20, 0, 0, 0, 0}) u16(central, v);
    u32(central, crc);
    u32(central, size);
    u32(central, size);
    u16(central, nameLength);
    for (const std::uint16_t v : {0, 0, 0, 0}) u16(central, v);
    u32(central, 0);
    u32(central, offset);
    central += name;
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint16_t>(files.size()));
  u16(out, static_cast<std::uint16_t>(files.size()));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, centralOffset);
  u16(out, 0);
  return out;
}

}  // namespace kes::test
