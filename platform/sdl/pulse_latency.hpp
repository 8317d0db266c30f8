#pragma once
// How long a sample this process hands the PulseAudio server (or PipeWire's PulseAudio service)
// takes to be heard: the playback stream's buffer plus the sink's own latency, as the server
// reports it. SDL does not say it; a block of the device is only part of it.

namespace kes {

// The latency of this process's playback stream in seconds, or a negative number when there is
// no such stream, no server, or the game was built without libpulse.
double pulseStreamLatencySeconds();

}  // namespace kes
