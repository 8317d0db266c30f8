#pragma once
// The desktop's and Windows' decoder: libsndfile reads WAV, FLAC, Ogg Vorbis, Opus and MP3
// from memory; libsamplerate brings every rate to kSampleRate. An MP3's encoder delay and
// padding are dropped as music players drop them (the LAME/Xing header's gapless figures).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "songs/audio.hpp"

namespace kes {

std::shared_ptr<const AudioDecoder> makeSndfileDecoder();

// A file read a piece at a time from wherever it lies (the browser's decoding worker reads the
// player's file from its blob).
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  virtual std::int64_t size() const = 0;
  // Up to `n` bytes from `at` into `out`: how many were read (fewer are asked for again; 0 at
  // the end or on a failure).
  virtual std::size_t read(std::int64_t at, char* out, std::size_t n) = 0;
};

// Where the decoded sound goes, in the mixer's form (mono 16-bit at kSampleRate), a block at a
// time as it is decoded.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Once, before any sound: at most how many frames will come (0 when the file gives no
  // length), and the file's own channels. False stops the decoding.
  virtual bool start(std::size_t maxFrames, int channels) = 0;
  virtual void samples(const std::int16_t* samples, std::size_t count) = 0;
};

// The decoder a block at a time, for a caller that takes the sound as it wants it (the
// browser's worker hands it on between its messages). The file is opened and checked at once.
class SoundReader {
 public:
  explicit SoundReader(SoundSource& source);
  ~SoundReader();
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;
  // What the file held, and the error that refused it (empty while all is well).
  const DecodedAudio& state() const;
  // At most how many frames will come (0 when the file gives no length).
  std::size_t maxFrames() const;
  // Decodes the next block of the file into `sink` (its start is not called): false once the
  // sound is over, or an error (state()) stopped it.
  bool step(SoundSink& sink);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The decoder's work for a file of any source: what it refuses, it refuses as makeSndfileDecoder's
// does. The result carries no sound (the sink had it), only the error and what the file held.
DecodedAudio decodeSound(SoundSource& source, SoundSink& sink);

}  // namespace kes
