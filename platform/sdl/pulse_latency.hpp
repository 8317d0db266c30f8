#pragma once
// How long a sample this process hands the sound system takes to be heard, as the system
// reports it: the PulseAudio server (or PipeWire's PulseAudio service) on Linux, the audio
// engine on Windows. SDL does not say it; a block of the device is only part of it.

namespace kes {

// The latency of this process's playback stream in seconds, or a negative number when there is
// no such stream, no server, or the game was built without libpulse.
double pulseStreamLatencySeconds();

// Windows: what a shared-mode stream on the default output takes to be heard, as the audio
// engine reports it (IAudioClient::GetStreamLatency) for a buffer of `bufferSeconds`, plus that
// buffer; SDL's own stream is such a stream. Negative where it cannot be read, and elsewhere.
// Call it on a thread of its own: it starts COM there.
double wasapiStreamLatencySeconds(double bufferSeconds);

}  // namespace kes
