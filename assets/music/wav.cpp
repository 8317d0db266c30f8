#include "assets/music/wav.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <numeric>
#include <vector>

#include "assets/music/resampler.hpp"
#include "platform/atomic_write.hpp"
#include "platform/utf8_path.hpp"

namespace kes {

namespace {

// Replacement sounds longer than this are refused.
constexpr double kMaxSeconds = 10 * 60;
constexpr std::uint64_t kMaxFrames = 600ull * 96000;
// Files larger than this are not sounds of ours (ten minutes of 192 kHz stereo float fit).
constexpr std::uint64_t kMaxFileBytes = 1ull << 30;

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

enum class Coding { Int, Float };

struct Header {
  Coding coding = Coding::Int;
  int channels = 0, bits = 0, bytesPerSample = 0;
  std::uint32_t rate = 0;
  std::uint64_t dataAt = 0, dataBytes = 0;
  std::uint64_t frames() const {
    return dataBytes / (static_cast<std::uint64_t>(bytesPerSample) * channels);
  }
};

// Reads `n` bytes at `offset`; false when fewer are there.
using Fetch = std::function<bool(std::uint64_t offset, std::size_t n, unsigned char* out)>;

std::optional<Header> readHeader(const Fetch& fetch, std::uint64_t fileBytes, std::string* error) {
  auto fail = [&](std::string what) -> std::optional<Header> {
    if (error) *error = std::move(what);
    return std::nullopt;
  };
  unsigned char riff[12];
  if (!fetch(0, 12, riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");
  Header h;
  int format = -1;
  std::uint64_t at = 12;
  for (int chunks = 0; chunks < 64 && h.dataAt == 0; ++chunks) {
    unsigned char head[8];
    if (!fetch(at, 8, head)) break;
    const std::uint32_t size = le32(head + 4);
    at += 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16 || size > 64) return fail("bad fmt chunk");
      unsigned char f[64];
      if (!fetch(at, size, f)) return fail("truncated fmt chunk");
      format = le16(f);
      h.channels = le16(f + 2);
      h.rate = le32(f + 4);
      h.bits = le16(f + 14);
      // The extensible form names its real format in the first two bytes of a GUID.
      if (format == 0xFFFE) {
        if (size < 40) return fail("bad extensible fmt chunk");
        format = le16(f + 24);
      }
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (format < 0) return fail("data chunk before the fmt chunk");
      h.dataAt = at;
      // A file cut short (or streamed, with a size never filled in) plays what it holds.
      h.dataBytes = std::min<std::uint64_t>(size, fileBytes > at ? fileBytes - at : 0);
    }
    at += size + (size % 2);
  }
  if (format < 0) return fail("no fmt chunk");
  if (h.dataAt == 0) return fail("no data chunk");
  if (format == 1 && (h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32)) {
    h.coding = Coding::Int;
  } else if (format == 3 && (h.bits == 32 || h.bits == 64)) {
    h.coding = Coding::Float;
  } else if (format == 1) {
    return fail(std::to_string(h.bits) + "-bit PCM is not supported (8, 16, 24 or 32 bits are)");
  } else if (format == 3) {
    return fail(std::to_string(h.bits) + "-bit float is not supported (32 or 64 bits are)");
  } else {
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(format));
    return fail(std::string("compressed format ") + tag +
                " is not supported: save it as PCM or 32-bit float");
  }
  h.bytesPerSample = h.bits / 8;
  if (h.channels < 1 || h.channels > 2)
    return fail(std::to_string(h.channels) + " channels: only mono or stereo is read");
  if (h.rate < 1000 || h.rate > 384000)
    return fail("sample rate " + std::to_string(h.rate) + " Hz is outside 1000 to 384000 Hz");
  if (static_cast<double>(h.frames()) > kMaxSeconds * h.rate)
    return fail("longer than ten minutes");
  // Held as floats while resampling: ten minutes at 96 kHz at most.
  if (h.frames() > kMaxFrames)
    return fail("too long for its sample rate: at most ten minutes at 96000 Hz");
  return h;
}

// One sample on the 16-bit scale.
float sampleAt(const Header& h, const unsigned char* p) {
  if (h.coding == Coding::Float) {
    double v;
    if (h.bits == 32) {
      float f;
      std::uint32_t u = le32(p);
      std::memcpy(&f, &u, 4);
      v = f;
    } else {
      const std::uint64_t u = le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
      std::memcpy(&v, &u, 8);
    }
    if (!std::isfinite(v)) return 0;
    return static_cast<float>(std::clamp(v, -4.0, 4.0) * 32768.0);
  }
  switch (h.bits) {
    case 8:
      return static_cast<float>((p[0] - 128) * 256);  // 8-bit WAV is unsigned
    case 16:
      return static_cast<std::int16_t>(le16(p));
    case 24: {
      const std::int32_t v = static_cast<std::int32_t>(le32(p - 1) & 0xFFFFFF00u) >> 8;
      return static_cast<float>(v) / 256.0f;
    }
    default:
      return static_cast<float>(static_cast<std::int32_t>(le32(p)) / 65536.0);
  }
}

struct FileSource {
  std::ifstream in;
  std::uint64_t size = 0;
  bool fetch(std::uint64_t offset, std::size_t n, unsigned char* out) {
    if (offset + n > size) return false;
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
  }
};

std::optional<FileSource> openSource(const std::string& path, std::string* error) {
  const std::filesystem::path file = pathFromUtf8(path);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    if (error) *error = "larger than 1 GB";
    return std::nullopt;
  }
  FileSource s;
  s.in.open(file, std::ios::binary);
  s.size = size;
  if (!s.in) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  return s;
}

// Decodes frames [first, first + n) into mono samples on the 16-bit scale; frames the file does
// not hold (cut short) read as silence. `block` is the caller's, reused.
void decodeFrames(const Header& h, const Fetch& fetch, std::uint64_t first, std::size_t n,
                  std::vector<unsigned char>& block, float* out) {
  const std::size_t frameBytes = static_cast<std::size_t>(h.bytesPerSample) * h.channels;
  // A little room before the block so a 24-bit sample can be read as a 32-bit word.
  block.resize(1 + n * frameBytes);
  if (!fetch(h.dataAt + first * frameBytes, n * frameBytes, block.data() + 1)) {
    std::fill(out, out + n, 0.0f);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    float sum = 0;
    for (int c = 0; c < h.channels; ++c)
      sum += sampleAt(h, block.data() + 1 + i * frameBytes + c * h.bytesPerSample);
    out[i] = sum / static_cast<float>(h.channels);
  }
}

std::int16_t toSample(float v) {
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0f, 32767.0f)));
}

// The file is decoded a block at a time and resampled as it is read: only the output is held
// whole (ten minutes at 96 kHz once took 330 MB of floats on the way to its 53 MB).
std::optional<Pcm> decode(const Header& h, const Fetch& fetch) {
  constexpr std::size_t kBlock = 4096;
  // Input frames the window keeps behind what the outputs still need before it is trimmed.
  constexpr long long kTrimAfter = 16 * 4096;
  const auto frames = static_cast<long long>(h.frames());
  std::vector<unsigned char> block;
  Pcm pcm;
  if (h.rate == static_cast<std::uint32_t>(kSampleRate)) {
    pcm.samples.resize(static_cast<std::size_t>(frames));
    std::vector<float> mono(kBlock);
    for (long long done = 0; done < frames;) {
      const auto n = static_cast<std::size_t>(std::min<long long>(kBlock, frames - done));
      decodeFrames(h, fetch, static_cast<std::uint64_t>(done), n, block, mono.data());
      for (std::size_t i = 0; i < n; ++i)
        pcm.samples[static_cast<std::size_t>(done) + i] = toSample(mono[i]);
      done += static_cast<long long>(n);
    }
    return pcm;
  }
  if (frames == 0) return pcm;
  Resampler r(static_cast<int>(h.rate), kSampleRate, frames);
  pcm.samples.resize(r.outFrames());
  // The input frames [start, start + window.size()) that the outputs still need.
  std::vector<float> window;
  long long start = 0;
  for (std::size_t i = 0; i < r.outFrames(); ++i) {
    const long long first = r.firstInput(i);
    const long long lo = std::clamp(first, 0LL, frames - 1);
    const long long hi = std::clamp(first + r.taps() - 1, 0LL, frames - 1);
    if (lo - start > kTrimAfter) {
      window.erase(window.begin(), window.begin() + (lo - start));
      start = lo;
    }
    while (start + static_cast<long long>(window.size()) <= hi) {
      const long long from = start + static_cast<long long>(window.size());
      const auto n = static_cast<std::size_t>(std::min<long long>(kBlock, frames - from));
      window.resize(window.size() + n);
      decodeFrames(h, fetch, static_cast<std::uint64_t>(from), n, block,
                   window.data() + window.size() - n);
    }
    const float* k = r.kernel(i);
    double acc = 0;
    for (int m = 0; m < r.taps(); ++m)
      acc +=
          window[static_cast<std::size_t>(std::clamp(first + m, 0LL, frames - 1) - start)] * k[m];
    pcm.samples[i] = toSample(static_cast<float>(acc));
  }
  return pcm;
}

struct WavStreamReaderSizes {
  static constexpr std::size_t kBlock = 4096;
  static constexpr std::size_t kTrimAfter = 4 * 4096;
};

// A replacement track read from its file as it plays, resampled on the way: what it holds is
// a file handle, one block of the file and the kernel's table per reader, not the track.
class WavStream : public PcmStream {
 public:
  WavStream(std::string path, const Header& h, std::uint64_t fileBytes)
      : path_(std::move(path)), h_(h), fileBytes_(fileBytes) {
    const auto in = static_cast<long long>(h.frames());
    const Resampler r(static_cast<int>(h.rate), kSampleRate, in);
    const bool same = h.rate == static_cast<std::uint32_t>(kSampleRate);
    frames_ = same ? in : static_cast<std::int64_t>(r.outFrames());
    // Each reader holds a block of the file, a window of samples and the kernel's table.
    readerBytes_ =
        (WavStreamReaderSizes::kBlock * 2 + WavStreamReaderSizes::kTrimAfter) * sizeof(float) +
        r.tableBytes();
  }
  std::int64_t frames() const override { return frames_; }
  std::size_t bytes() const override { return sizeof *this + path_.size() + readerBytes_; }
  std::unique_ptr<PcmReader> reader() const override;

  const std::string& path() const { return path_; }
  const Header& header() const { return h_; }
  std::uint64_t fileBytes() const { return fileBytes_; }

 private:
  std::string path_;
  Header h_;
  std::uint64_t fileBytes_;
  std::int64_t frames_ = 0;
  std::size_t readerBytes_ = 0;
};

class WavStreamReader : public PcmReader, WavStreamReaderSizes {
 public:
  explicit WavStreamReader(const WavStream& s)
      : h_(s.header()),
        frames_(s.frames()),
        in_(static_cast<long long>(s.header().frames())),
        resampler_(static_cast<int>(s.header().rate), kSampleRate, in_) {
    src_.in.open(pathFromUtf8(s.path()), std::ios::binary);
    src_.size = s.fileBytes();
    fetch_ = [this](std::uint64_t o, std::size_t n, unsigned char* out) {
      return src_.in && src_.fetch(o, n, out);
    };
    const std::size_t frameBytes = static_cast<std::size_t>(h_.bytesPerSample) * h_.channels;
    block_.reserve(1 + kBlock * frameBytes);
    window_.reserve(kTrimAfter + 2 * kBlock + static_cast<std::size_t>(resampler_.taps()));
  }
  void seek(std::int64_t frame) override {
    pos_ = std::clamp<std::int64_t>(frame, 0, frames_);
    window_.clear();
  }
  int read(std::int16_t* out, int frames) override {
    const auto n = static_cast<int>(std::min<std::int64_t>(frames, frames_ - pos_));
    if (n <= 0) return 0;
    if (h_.rate == static_cast<std::uint32_t>(kSampleRate)) {
      readDirect(out, n);
    } else {
      for (int i = 0; i < n; ++i) out[i] = resampled(static_cast<std::size_t>(pos_ + i));
    }
    pos_ += n;
    return n;
  }

 private:
  void readDirect(std::int16_t* out, int n) {
    float mono[256];
    for (int done = 0; done < n;) {
      const int m = std::min(n - done, 256);
      decodeFrames(h_, fetch_, static_cast<std::uint64_t>(pos_ + done), static_cast<std::size_t>(m),
                   block_, mono);
      for (int i = 0; i < m; ++i) out[done + i] = toSample(mono[i]);
      done += m;
    }
  }
  // Output frame i, as decode() makes it.
  std::int16_t resampled(std::size_t i) {
    const long long first = resampler_.firstInput(i);
    const long long lo = std::clamp(first, 0LL, in_ - 1);
    const long long hi = std::clamp(first + resampler_.taps() - 1, 0LL, in_ - 1);
    if (window_.empty() || lo < start_) {
      window_.clear();
      start_ = lo;
    } else if (lo - start_ > static_cast<long long>(kTrimAfter)) {
      window_.erase(window_.begin(), window_.begin() + (lo - start_));
      start_ = lo;
    }
    while (start_ + static_cast<long long>(window_.size()) <= hi) {
      const long long from = start_ + static_cast<long long>(window_.size());
      const auto m = static_cast<std::size_t>(std::min<long long>(kBlock, in_ - from));
      window_.resize(window_.size() + m);
      decodeFrames(h_, fetch_, static_cast<std::uint64_t>(from), m, block_,
                   window_.data() + window_.size() - m);
    }
    const float* k = resampler_.kernel(i);
    double acc = 0;
    for (int t = 0; t < resampler_.taps(); ++t)
      acc += window_[static_cast<std::size_t>(std::clamp(first + t, 0LL, in_ - 1) - start_)] * k[t];
    return toSample(static_cast<float>(acc));
  }

  Header h_;
  std::int64_t frames_;
  long long in_;
  Resampler resampler_;
  FileSource src_;
  Fetch fetch_;
  std::vector<unsigned char> block_;
  std::vector<float> window_;
  long long start_ = 0;
  std::int64_t pos_ = 0;
};

std::unique_ptr<PcmReader> WavStream::reader() const {
  return std::make_unique<WavStreamReader>(*this);
}

}  // namespace

std::vector<float> resample(const std::vector<float>& in, int fromRate, int toRate) {
  if (fromRate == toRate || in.empty() || fromRate <= 0 || toRate <= 0) return in;
  const auto n = static_cast<long long>(in.size());
  Resampler r(fromRate, toRate, n);
  std::vector<float> out(r.outFrames());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const long long first = r.firstInput(i);
    const float* k = r.kernel(i);
    double acc = 0;
    if (first >= 0 && first + r.taps() <= n) {
      for (int m = 0; m < r.taps(); ++m) acc += in[static_cast<std::size_t>(first + m)] * k[m];
    } else {
      // Near the ends the first and last samples stand for what lies beyond, so a sound that
      // starts or ends loud does not ring there.
      for (int m = 0; m < r.taps(); ++m)
        acc += in[static_cast<std::size_t>(std::clamp(first + m, 0LL, n - 1))] * k[m];
    }
    out[i] = static_cast<float>(acc);
  }
  return out;
}

std::optional<double> wavSeconds(const std::string& path, std::string* error) {
  auto src = openSource(path, error);
  if (!src) return std::nullopt;
  const Fetch fetch = [&](std::uint64_t o, std::size_t n, unsigned char* out) {
    return src->fetch(o, n, out);
  };
  auto h = readHeader(fetch, src->size, error);
  if (!h) return std::nullopt;
  // Whole sample frames only: a trailing partial frame holds no sound.
  return static_cast<double>(h->frames()) / h->rate;
}

std::optional<Pcm> readWav(const std::string& path, std::string* error) {
  auto src = openSource(path, error);
  if (!src) return std::nullopt;
  const Fetch fetch = [&](std::uint64_t o, std::size_t n, unsigned char* out) {
    return src->fetch(o, n, out);
  };
  auto h = readHeader(fetch, src->size, error);
  if (!h) return std::nullopt;
  return decode(*h, fetch);
}

std::shared_ptr<const PcmStream> openWavStream(const std::string& path, std::string* error) {
  auto src = openSource(path, error);
  if (!src) return nullptr;
  const Fetch fetch = [&](std::uint64_t o, std::size_t n, unsigned char* out) {
    return src->fetch(o, n, out);
  };
  auto h = readHeader(fetch, src->size, error);
  if (!h) return nullptr;
  // A rate whose kernel shapes are too many for a table costs too much to resample as it plays.
  if (h->rate != static_cast<std::uint32_t>(kSampleRate) &&
      !Resampler(static_cast<int>(h->rate), kSampleRate, static_cast<long long>(h->frames()))
           .cached()) {
    if (error) *error = "sample rate " + std::to_string(h->rate) + " Hz is read whole";
    return nullptr;
  }
  return std::make_shared<const WavStream>(path, *h, src->size);
}

std::optional<Pcm> readWavBytes(std::string_view bytes, std::string* error) {
  const Fetch fetch = [&](std::uint64_t o, std::size_t n, unsigned char* out) {
    if (o > bytes.size() || n > bytes.size() - o) return false;
    std::memcpy(out, bytes.data() + o, n);
    return true;
  };
  auto h = readHeader(fetch, bytes.size(), error);
  if (!h) return std::nullopt;
  return decode(*h, fetch);
}

bool writeWav(const std::string& path, const Pcm& pcm, std::string* error) {
  // Built whole, then written the one safe way: a render over an older file never leaves
  // half a WAV behind.
  // A streamed sound is read out first: it holds no samples of its own.
  std::vector<std::int16_t> read;
  if (pcm.stream) {
    read.resize(pcm.frames());
    const auto reader = pcm.stream->reader();
    std::size_t at = 0;
    while (at < read.size()) {
      const int n = reader->read(
          read.data() + at, static_cast<int>(std::min<std::size_t>(read.size() - at, 1u << 16)));
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    read.resize(at);
  }
  const std::vector<std::int16_t>& samples = pcm.stream ? read : pcm.samples;
  std::string out;
  out.reserve(44 + samples.size() * 2);
  auto put32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.append("RIFF", 4);
  put32(36 + bytes);
  out.append("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<std::uint32_t>(pcm.sampleRate));
  put32(static_cast<std::uint32_t>(pcm.sampleRate) * 2);
  put16(2);
  put16(16);
  out.append("data", 4);
  put32(bytes);
  for (std::int16_t s : samples) put16(static_cast<std::uint16_t>(s));
  return writeFileAtomic(pathFromUtf8(path), out, error);
}

}  // namespace kes
