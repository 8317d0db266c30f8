#pragma once
// WAV files: reading replacement sounds, writing rendered tracks.
#include <optional>
#include <string>

#include "assets/sounds.hpp"

namespace kes {

// Reads a PCM 16-bit WAV file, mono or stereo, at any rate, as mono at 44100 Hz (stereo is
// mixed down, other rates are resampled linearly). Anything else gives nothing and a message.
std::optional<Pcm> readWav(const std::string& path, std::string* error = nullptr);
// The length in seconds from the header alone (no samples read).
std::optional<double> wavSeconds(const std::string& path);
// Writes mono 16-bit PCM. Returns false when the file cannot be written.
bool writeWav(const std::string& path, const Pcm& pcm);

}  // namespace kes
