#pragma once
// WAV files: reading replacement sounds, writing rendered tracks.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/sounds.hpp"

namespace kes {

// Reads a WAV file as mono at 44100 Hz: integer PCM of 8, 16, 24 or 32 bits, or 32- or 64-bit
// float, plain or in the extensible form, mono or stereo (mixed down), at any rate from 1000 to
// 384000 Hz (resampled through a windowed-sinc low-pass). Anything else gives nothing, and
// `error` says why in words a player can act on ("4 channels: only mono or stereo is read").
std::optional<Pcm> readWav(const std::string& path, std::string* error = nullptr);
// The same file read as it plays (a long replacement track need not be held whole): samples
// identical to readWav's. Nothing, with the reason, when readWav would refuse the file or its
// rate is one that costs too much to resample while playing (then read it whole).
std::shared_ptr<const PcmStream> openWavStream(const std::string& path,
                                               std::string* error = nullptr);
// The same from bytes in memory (the fuzz target's way in).
std::optional<Pcm> readWavBytes(std::string_view bytes, std::string* error = nullptr);
// The length in seconds from the header alone (no samples read); nothing when readWav would
// refuse the file for its header.
std::optional<double> wavSeconds(const std::string& path, std::string* error = nullptr);
// Writes mono 16-bit PCM through writeFileAtomic. Returns false, with the reason in `error`,
// when the file cannot be written.
bool writeWav(const std::string& path, const Pcm& pcm, std::string* error = nullptr);

// Resamples mono float samples from `fromRate` to `toRate` with a Kaiser-windowed sinc whose
// cut-off lies just below the lower of the two Nyquist frequencies.
std::vector<float> resample(const std::vector<float>& in, int fromRate, int toRate);

}  // namespace kes
