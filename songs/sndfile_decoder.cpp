#include "songs/sndfile_decoder.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kes {
namespace {

// The file's bytes as libsndfile's virtual file: read-only, from memory.
struct MemoryFile {
  std::string_view bytes;
  sf_count_t pos = 0;
};

sf_count_t memLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes.size());
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  if (whence == SEEK_END) base = size;
  const sf_count_t to = base + offset;
  if (to < 0 || to > size) return -1;
  m->pos = to;
  return m->pos;
}

sf_count_t memRead(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes.size());
  const sf_count_t n = std::clamp<sf_count_t>(size - m->pos, 0, std::max<sf_count_t>(count, 0));
  if (n > 0) std::memcpy(out, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
  m->pos += n;
  return n;
}

sf_count_t memWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct ResamplerCloser {
  void operator()(SRC_STATE* s) const { src_delete(s); }
};

std::int16_t toSample(float v) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

// A WAV whose data chunk claims more bytes than the file holds: libsndfile reads what is there
// and notes the claim in its log ("data : 882000 (should be 88200)"). Streamed files that
// could not know their size write 0 or the largest size instead, and pass.
bool headerOverstates(SNDFILE* file) {
  char log[4096] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  const char* at = std::strstr(log, "\ndata : ");
  if (!at) return false;
  unsigned long long claimed = 0, actual = 0;
  if (std::sscanf(at, "\ndata : %llu (should be %llu)", &claimed, &actual) != 2) return false;
  return claimed > actual && claimed != 0xffffffffull && claimed != 0x7fffffffull;
}

class SndfileDecoder final : public AudioDecoder {
 public:
  DecodedAudio decode(std::string_view name, std::string_view bytes) const override;
};

DecodedAudio SndfileDecoder::decode(std::string_view name, std::string_view bytes) const {
  (void)name;
  DecodedAudio out;
  if (bytes.empty()) {
    out.error = "empty file";
    return out;
  }
  MemoryFile mem{bytes, 0};
  SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &mem));
  if (!file) {
    out.error = std::string("not audio that can be read (") + sf_strerror(nullptr) + ")";
    return out;
  }
  out.sourceRate = info.samplerate;
  out.sourceChannels = info.channels;
  if (info.channels <= 0) {
    out.error = "the file has no channels";
    return out;
  }
  if (info.samplerate <= 0) {
    out.error = "the file gives a rate of 0 Hz";
    return out;
  }
  if (info.channels > kMaxSongChannels) {
    out.error = std::to_string(info.channels) + " channels: at most " +
                std::to_string(kMaxSongChannels) + " are read";
    return out;
  }
  if (info.samplerate > kMaxSongRate) {
    out.error = std::to_string(info.samplerate) + " Hz: rates above " +
                std::to_string(kMaxSongRate) + " Hz are refused";
    return out;
  }
  if (headerOverstates(file.get())) {
    out.error = "lying about its length: its header gives more sound than the file holds";
    return out;
  }
  const double declared = static_cast<double>(info.frames) / info.samplerate;
  const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
  if (lengthKnown && declared > kMaxSongSeconds) {
    out.error = seconds(declared) + " long: songs of over an hour are refused";
    return out;
  }
  // Floats in -1..1 whatever the file holds; integer files that clip in a float form are
  // scaled as integers are.
  sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

  const double ratio = static_cast<double>(kSampleRate) / info.samplerate;
  const bool resample = info.samplerate != kSampleRate;
  int srcError = 0;
  std::unique_ptr<SRC_STATE, ResamplerCloser> resampler;
  if (resample) {
    resampler.reset(src_new(SRC_SINC_FASTEST, 1, &srcError));
    if (!resampler) {
      out.error = std::string("the resampler could not start: ") + src_strerror(srcError);
      return out;
    }
  }
  constexpr int kBlock = 8192;
  const int channels = info.channels;
  std::vector<float> block(static_cast<std::size_t>(kBlock) * channels);
  std::vector<float> mono(kBlock);
  std::vector<float> resampled(static_cast<std::size_t>(kBlock * ratio) + 64);
  Pcm pcm;
  if (lengthKnown)
    pcm.samples.reserve(static_cast<std::size_t>(static_cast<double>(info.frames) * ratio) + 64);
  const auto maxFrames = static_cast<sf_count_t>(kMaxSongSeconds * info.samplerate);
  sf_count_t total = 0;
  bool end = false;
  while (!end) {
    const sf_count_t got = sf_readf_float(file.get(), block.data(), kBlock);
    if (got < 0) break;
    end = got < kBlock;
    total += got;
    if (total > maxFrames) {
      out.error = "over an hour of audio: songs of over an hour are refused";
      return out;
    }
    const float scale = 1.0f / static_cast<float>(channels);
    for (sf_count_t f = 0; f < got; ++f) {
      float s = 0;
      for (int c = 0; c < channels; ++c) s += block[static_cast<std::size_t>(f * channels + c)];
      mono[static_cast<std::size_t>(f)] = s * scale;
    }
    if (!resample) {
      for (sf_count_t f = 0; f < got; ++f)
        pcm.samples.push_back(toSample(mono[static_cast<std::size_t>(f)]));
      continue;
    }
    SRC_DATA d{};
    d.data_in = mono.data();
    d.input_frames = static_cast<long>(got);
    d.src_ratio = ratio;
    d.end_of_input = end ? 1 : 0;
    // A block's input may take several calls to pass through; the end flushes what the
    // filter still holds.
    do {
      d.data_out = resampled.data();
      d.output_frames = static_cast<long>(resampled.size());
      if (const int e = src_process(resampler.get(), &d); e != 0) {
        out.error = std::string("resampling failed: ") + src_strerror(e);
        return out;
      }
      for (long f = 0; f < d.output_frames_gen; ++f)
        pcm.samples.push_back(toSample(resampled[static_cast<std::size_t>(f)]));
      d.data_in += d.input_frames_used;
      d.input_frames -= d.input_frames_used;
    } while (d.input_frames > 0 || (end && d.output_frames_gen > 0));
  }
  if (const int e = sf_error(file.get()); e != SF_ERR_NO_ERROR) {
    out.error = std::string("damaged: ") + sf_error_number(e);
    return out;
  }
  if (total == 0) {
    out.error = "damaged or cut short: no sound could be read from it";
    return out;
  }
  // A header that promises more than the file holds: cut short, or lying about its length.
  // MP3s without a length header only have an estimate from their size, so they get room.
  const bool mp3 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  const double tolerance = mp3 ? 0.05 : 0.0;
  if (lengthKnown &&
      static_cast<double>(total) < static_cast<double>(info.frames) * (1 - tolerance)) {
    out.error = "truncated: it holds " + seconds(static_cast<double>(total) / info.samplerate) +
                " of the " + seconds(declared) + " its header gives";
    return out;
  }
  pcm.samples.shrink_to_fit();
  out.pcm = std::move(pcm);
  return out;
}

}  // namespace

std::shared_ptr<const AudioDecoder> makeSndfileDecoder() {
  return std::make_shared<SndfileDecoder>();
}

}  // namespace kes
