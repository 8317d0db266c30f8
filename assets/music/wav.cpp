#include "assets/music/wav.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace kes {

namespace {

// Replacement sounds longer than this are refused (ten minutes of stereo at 48 kHz).
constexpr std::uint32_t kMaxDataBytes = 10u * 60u * 48000u * 4u;

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct Header {
  std::uint16_t channels = 0, bits = 0, format = 0;
  std::uint32_t rate = 0, dataBytes = 0;
  std::streamoff dataAt = 0;
};

std::optional<Header> readHeader(std::ifstream& in, std::string* error) {
  auto fail = [&](const char* what) -> std::optional<Header> {
    if (error) *error = what;
    return std::nullopt;
  };
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return fail("not a RIFF WAVE file");
  }
  Header h;
  bool haveFormat = false;
  for (int chunks = 0; chunks < 64; ++chunks) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) break;
    const std::uint32_t size = le32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16 || size > 64) return fail("bad fmt chunk");
      unsigned char f[64];
      if (!in.read(reinterpret_cast<char*>(f), size)) return fail("truncated fmt chunk");
      h.format = le16(f);
      h.channels = le16(f + 2);
      h.rate = le32(f + 4);
      h.bits = le16(f + 14);
      haveFormat = true;
      if (size % 2) in.seekg(1, std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) return fail("data before fmt");
      h.dataBytes = size;
      h.dataAt = in.tellg();
      break;
    } else {
      in.seekg(size + (size % 2), std::ios::cur);
    }
  }
  if (!haveFormat || h.dataAt == 0) return fail("no fmt or data chunk");
  // 0xFFFE is the extensible form; its sample format is still plain PCM for 16-bit files.
  if ((h.format != 1 && h.format != 0xFFFE) || h.bits != 16) return fail("not 16-bit PCM");
  if (h.channels < 1 || h.channels > 2) return fail("only mono or stereo");
  if (h.rate < 1000 || h.rate > 384000) return fail("unsupported sample rate");
  if (h.dataBytes > kMaxDataBytes) return fail("sound too long");
  return h;
}

}  // namespace

std::optional<double> wavSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  auto h = readHeader(in, nullptr);
  if (!h) return std::nullopt;
  // Whole sample frames only: a trailing partial frame holds no sound.
  const auto frames = h->dataBytes / (2u * h->channels);
  return static_cast<double>(frames) / h->rate;
}

std::optional<Pcm> readWav(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  auto h = readHeader(in, error);
  if (!h) return std::nullopt;
  std::vector<unsigned char> raw(h->dataBytes);
  in.seekg(h->dataAt);
  in.read(reinterpret_cast<char*>(raw.data()), h->dataBytes);
  const std::size_t got = static_cast<std::size_t>(in.gcount());
  const std::size_t frames = got / (2u * h->channels);
  std::vector<float> mono(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (int c = 0; c < h->channels; ++c) {
      sum += static_cast<std::int16_t>(le16(&raw[(i * h->channels + c) * 2]));
    }
    mono[i] = sum / h->channels;
  }
  Pcm pcm;
  if (h->rate == static_cast<std::uint32_t>(kSampleRate)) {
    pcm.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) pcm.samples[i] = static_cast<std::int16_t>(mono[i]);
    return pcm;
  }
  const double step = static_cast<double>(h->rate) / kSampleRate;
  const std::size_t outFrames = frames == 0 ? 0 : static_cast<std::size_t>((frames - 1) / step) + 1;
  pcm.samples.resize(outFrames);
  for (std::size_t i = 0; i < outFrames; ++i) {
    const double x = i * step;
    const std::size_t k = static_cast<std::size_t>(x);
    const double frac = x - k;
    const float a = mono[k], b = k + 1 < frames ? mono[k + 1] : mono[k];
    pcm.samples[i] = static_cast<std::int16_t>(std::lround(a + (b - a) * frac));
  }
  return pcm;
}

bool writeWav(const std::string& path, const Pcm& pcm) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  auto put32 = [&](std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
  };
  auto put16 = [&](std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    out.write(reinterpret_cast<const char*>(b), 2);
  };
  const std::uint32_t bytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
  out.write("RIFF", 4);
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<std::uint32_t>(pcm.sampleRate));
  put32(static_cast<std::uint32_t>(pcm.sampleRate) * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(bytes);
  for (std::int16_t s : pcm.samples) put16(static_cast<std::uint16_t>(s));
  return static_cast<bool>(out.flush());
}

}  // namespace kes
