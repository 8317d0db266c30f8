/*
 * Turns an encoded sound file into mono 16-bit samples at kSampleRate. decodeSound builds a
 * SoundReader, whose constructor opens the file through the virtual-file callbacks and checks its
 * header, then calls step until that returns false. A step reads one block as floats, averages its
 * channels, resamples when the rates differ and hands the result to the SoundSink. Early refusals
 * and late failures both end up in Impl's state.error, so a caller must look there after the last
 * step. The in-memory decoder wraps this same path.
 */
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

// A source as libsndfile's virtual file: read-only.
struct SourceFile {
  SoundSource* source;
  sf_count_t pos = 0;
};

sf_count_t srcLength(void* user) { return static_cast<SourceFile*>(user)->source->size(); }

sf_count_t srcSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<SourceFile*>(user);
  const sf_count_t size = m->source->size();
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  if (whence == SEEK_END) base = size;
  const sf_count_t to = base + offset;
  if (to < 0 || to > size) return -1;
  m->pos = to;
  return m->pos;
}

sf_count_t srcRead(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<SourceFile*>(user);
  // A negative count becomes 0 first, because std::clamp needs its upper bound to be no less than
  // its lower one. With 100 bytes left and 4096 asked for, n is 100.
  const sf_count_t n =
      std::clamp<sf_count_t>(m->source->size() - m->pos, 0, std::max<sf_count_t>(count, 0));
  // libsndfile takes a short read for the file's end: a source that gives less is asked again.
  sf_count_t done = 0;
  while (done < n) {
    const auto got = static_cast<sf_count_t>(m->source->read(
        m->pos + done, static_cast<char*>(out) + done, static_cast<std::size_t>(n - done)));
    // Nothing read means the end or a failure; without this exit the loop would spin forever.
    if (got <= 0) break;
    done += got;
  }
  m->pos += done;
  return done;
}

sf_count_t srcWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t srcTell(void* user) { return static_cast<SourceFile*>(user)->pos; }

// The file's bytes in memory, as the desktop reads them.
class MemorySource final : public SoundSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t read(std::int64_t at, char* out, std::size_t n) override {
    // Keeps `from` within 0..size, so the unsigned subtraction below cannot wrap round to a huge
    // count.
    const auto from = static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, size()));
    n = std::min(n, bytes_.size() - from);
    if (n > 0) std::memcpy(out, bytes_.data() + from, n);
    return n;
  }

 private:
  std::string_view bytes_;
};

// The sound kept whole, as the desktop plays it.
class PcmSink final : public SoundSink {
 public:
  bool start(std::size_t maxFrames, int) override {
    pcm.samples.reserve(maxFrames);
    return true;
  }
  void samples(const std::int16_t* s, std::size_t n) override {
    pcm.samples.insert(pcm.samples.end(), s, s + n);
  }
  Pcm pcm;
};

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct ResamplerCloser {
  void operator()(SRC_STATE* s) const { src_delete(s); }
};

// Clamps before rounding, since a value beyond full scale would not fit in 16 bits. 1.0 gives
// 32767, -1.0 gives -32767 and 0.25 gives 8192.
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
  MemorySource source(bytes);
  PcmSink sink;
  DecodedAudio out = decodeSound(source, sink);
  if (out.error.empty()) {
    sink.pcm.samples.shrink_to_fit();
    out.pcm = std::move(sink.pcm);
  }
  return out;
}

}  // namespace

// Everything one open file needs between steps. Members are destroyed in reverse order, so `file`
// closes while `src`, which its callbacks use, still exists; keep `src` declared before it.
struct SoundReader::Impl {
  SourceFile src;
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file;
  std::unique_ptr<SRC_STATE, ResamplerCloser> resampler;
  DecodedAudio state;
  double ratio = 1;
  bool lengthKnown = false;
  std::size_t maxFrames = 0;
  std::vector<float> block, mono, resampled;
  std::vector<std::int16_t> block16;
  // Frames read so far, counted at the file's own rate, so they compare directly with info.frames.
  sf_count_t total = 0;
  bool over = false;

  bool fail(std::string why) {
    state.error = std::move(why);
    over = true;
    return false;
  }
  void open();
  bool finish();
};

namespace {
constexpr int kBlock = 8192;
}  // namespace

// Opens the file and runs the header checks before any buffer is sized from the header's figures.
// On a refusal the buffers stay empty and `over` is set, which keeps step away from them.
void SoundReader::Impl::open() {
  if (src.source->size() <= 0) {
    fail("empty file");
    return;
  }
  SF_VIRTUAL_IO io{srcLength, srcSeek, srcRead, srcWrite, srcTell};
  // libsndfile passes &src back to each callback, so src must keep its address while the file is
  // open; Impl sits on the heap and stays put.
  file.reset(sf_open_virtual(&io, SFM_READ, &info, &src));
  if (!file) {
    fail(std::string("not audio that can be read (") + sf_strerror(nullptr) + ")");
    return;
  }
  state.sourceRate = info.samplerate;
  state.sourceChannels = info.channels;
  if (info.channels <= 0) {
    fail("the file has no channels");
    return;
  }
  if (info.samplerate <= 0) {
    fail("the file gives a rate of 0 Hz");
    return;
  }
  if (info.channels > kMaxSongChannels) {
    fail(std::to_string(info.channels) + " channels: at most " + std::to_string(kMaxSongChannels) +
         " are read");
    return;
  }
  if (info.samplerate > kMaxSongRate) {
    fail(std::to_string(info.samplerate) + " Hz: rates above " + std::to_string(kMaxSongRate) +
         " Hz are refused");
    return;
  }
  if (headerOverstates(file.get())) {
    fail("lying about its length: its header gives more sound than the file holds");
    return;
  }
  const double declared = static_cast<double>(info.frames) / info.samplerate;
  // A length of 0 or SF_COUNT_MAX says nothing; such files skip the check below and rely on the
  // running total in step.
  lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
  if (lengthKnown && declared > kMaxSongSeconds) {
    fail(seconds(declared) + " long: songs of over an hour are refused");
    return;
  }
  // Floats in -1..1 whatever the file holds; integer files that clip in a float form are
  // scaled as integers are.
  sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

  ratio = static_cast<double>(kSampleRate) / info.samplerate;
  if (info.samplerate != kSampleRate) {
    int srcError = 0;
    resampler.reset(src_new(SRC_SINC_FASTEST, 1, &srcError));
    if (!resampler) {
      fail(std::string("the resampler could not start: ") + src_strerror(srcError));
      return;
    }
  }
  block.resize(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(info.channels));
  mono.resize(kBlock);
  // Room for a whole block at this ratio: at 2, 16384 + 64 floats. If the filter has more to give,
  // the loop in step calls it again.
  resampled.resize(static_cast<std::size_t>(kBlock * ratio) + 64);
  block16.resize(std::max(resampled.size(), mono.size()));
  if (lengthKnown)
    maxFrames = static_cast<std::size_t>(static_cast<double>(info.frames) * ratio) + 64;
}

// The checks once the sound is over: false, with the error, for a file that failed them.
bool SoundReader::Impl::finish() {
  over = true;
  if (const int e = sf_error(file.get()); e != SF_ERR_NO_ERROR)
    return fail(std::string("damaged: ") + sf_error_number(e));
  if (total == 0) return fail("damaged or cut short: no sound could be read from it");
  // A header that promises more than the file holds: cut short, or lying about its length.
  // MP3s without a length header only have an estimate from their size, so they get room.
  const bool mp3 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  // With 100000 frames in the header, an MP3 passes with 96000 and fails with 94000; any other
  // format needs all 100000.
  const double tolerance = mp3 ? 0.05 : 0.0;
  if (lengthKnown &&
      static_cast<double>(total) < static_cast<double>(info.frames) * (1 - tolerance))
    return fail("truncated: it holds " + seconds(static_cast<double>(total) / info.samplerate) +
                " of the " + seconds(static_cast<double>(info.frames) / info.samplerate) +
                " its header gives");
  // False here too: it tells step's caller to stop, and an empty state.error marks success.
  return false;
}

SoundReader::SoundReader(SoundSource& source) : impl_(std::make_unique<Impl>()) {
  impl_->src.source = &source;
  impl_->open();
}

SoundReader::~SoundReader() = default;

const DecodedAudio& SoundReader::state() const { return impl_->state; }
std::size_t SoundReader::maxFrames() const { return impl_->maxFrames; }

// Decodes one block and returns true while more may follow. The sink receives the last block
// before finish judges the file, so it can hold sound from a file that ends in an error.
bool SoundReader::step(SoundSink& sink) {
  Impl& m = *impl_;
  if (m.over) return false;
  const int channels = m.info.channels;
  const sf_count_t got = sf_readf_float(m.file.get(), m.block.data(), kBlock);
  if (got < 0) return m.finish();
  // A short block marks the end. A file of exactly 16384 frames therefore takes three steps, the
  // last one reading 0 frames.
  const bool end = got < kBlock;
  m.total += got;
  // Catches files whose header gave no length, or one smaller than what they hold.
  if (m.total > static_cast<sf_count_t>(kMaxSongSeconds * m.info.samplerate))
    return m.fail("over an hour of audio: songs of over an hour are refused");
  // Averages rather than sums, so full-scale channels cannot push the mix past 1: 0.5 and 0.25
  // give 0.375.
  const float scale = 1.0f / static_cast<float>(channels);
  for (sf_count_t f = 0; f < got; ++f) {
    float s = 0;
    for (int c = 0; c < channels; ++c) s += m.block[static_cast<std::size_t>(f * channels + c)];
    m.mono[static_cast<std::size_t>(f)] = s * scale;
  }
  if (!m.resampler) {
    for (sf_count_t f = 0; f < got; ++f)
      m.block16[static_cast<std::size_t>(f)] = toSample(m.mono[static_cast<std::size_t>(f)]);
    sink.samples(m.block16.data(), static_cast<std::size_t>(got));
    return end ? m.finish() : true;
  }
  SRC_DATA d{};
  d.data_in = m.mono.data();
  d.input_frames = static_cast<long>(got);
  d.src_ratio = m.ratio;
  d.end_of_input = end ? 1 : 0;
  // A block's input may take several calls to pass through; the end flushes what the
  // filter still holds.
  do {
    // Each pass reuses the whole output buffer, as the sink has already been given the previous
    // pass.
    d.data_out = m.resampled.data();
    d.output_frames = static_cast<long>(m.resampled.size());
    if (const int e = src_process(m.resampler.get(), &d); e != 0)
      return m.fail(std::string("resampling failed: ") + src_strerror(e));
    for (long f = 0; f < d.output_frames_gen; ++f)
      m.block16[static_cast<std::size_t>(f)] = toSample(m.resampled[static_cast<std::size_t>(f)]);
    sink.samples(m.block16.data(), static_cast<std::size_t>(d.output_frames_gen));
    // Moves past what was consumed; the rest goes in on the next pass. After the last block,
    // passes go on with no input until one yields no output.
    d.data_in += d.input_frames_used;
    d.input_frames -= d.input_frames_used;
  } while (d.input_frames > 0 || (end && d.output_frames_gen > 0));
  return end ? m.finish() : true;
}

DecodedAudio decodeSound(SoundSource& source, SoundSink& sink) {
  SoundReader reader(source);
  if (!reader.state().error.empty()) return reader.state();
  if (!sink.start(reader.maxFrames(), reader.state().sourceChannels)) {
    DecodedAudio out = reader.state();
    out.error = "not decoded: the sound has nowhere to go";
    return out;
  }
  while (reader.step(sink)) {
  }
  return reader.state();
}

std::shared_ptr<const AudioDecoder> makeSndfileDecoder() {
  return std::make_shared<SndfileDecoder>();
}

}  // namespace kes
