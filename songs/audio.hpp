#pragma once
// Decoding a song's audio into the mixer's form: mono 16-bit samples at kSampleRate. The
// desktop and Windows decode with libsndfile and resample with libsamplerate
// (songs/sndfile_decoder.hpp); the browser hands in what its page decoded. Every decoder is
// safe to call from a worker thread: the game decodes while the level fades in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/media.hpp"

namespace kes {

struct HeldFile;
struct ChartedSound;

// Limits of what a song's audio may be; beyond them a file is refused with its reason.
inline constexpr double kMaxSongSeconds = 3600.0;
inline constexpr int kMaxSongRate = 192000;
inline constexpr int kMaxSongChannels = 8;

struct DecodedAudio {
  std::optional<Pcm> pcm;  // mono, 16-bit, kSampleRate, when the file was read
  std::string error;       // otherwise why not, in a few words ("not audio", "truncated")
  int sourceRate = 0;      // what the file held, for messages and song.ini
  int sourceChannels = 0;
  // From decodeToChart, in place of `pcm`: the sound's length and the charts made from it
  // where it was decoded.
  std::shared_ptr<const ChartedSound> charted;
};

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // Decodes the file called `name` (its extension is only a hint) held in `bytes`.
  virtual DecodedAudio decode(std::string_view name, std::string_view bytes) const = 0;
  // Decodes a file the front end keeps where it lies (see HeldFile): only a decoder of that
  // front end can reach it.
  virtual DecodedAudio decodeHeld(std::string_view name, const HeldFile& file) const {
    (void)name;
    (void)file;
    DecodedAudio out;
    out.error = "its bytes are not where this decoder can read them";
    return out;
  }
  // Decodes the lone audio file of a song whose charts are to be made from it (`held` set for
  // a held file). A decoder that runs the chart maker where it decodes (the browser's songs'
  // decoder, off the page's thread) may give `charted` instead of the samples, so the add
  // never holds them; by default the samples.
  virtual DecodedAudio decodeToChart(std::string_view name, std::string_view bytes,
                                     const HeldFile* held) const {
    return held ? decodeHeld(name, *held) : decode(name, bytes);
  }
};

// Sums several decoded stems (a song and its guitar and rhythm parts) into one, each scaled so
// that the sum cannot clip; the longest sets the length.
Pcm mixStems(const Pcm* const* stems, std::size_t count);

}  // namespace kes
