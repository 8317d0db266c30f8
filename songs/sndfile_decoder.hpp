#pragma once
// The desktop's and Windows' decoder: libsndfile reads WAV, FLAC, Ogg Vorbis, Opus and MP3
// from memory; libsamplerate brings every rate to kSampleRate. An MP3's encoder delay and
// padding are dropped as music players drop them (the LAME/Xing header's gapless figures).
#include <memory>

#include "songs/audio.hpp"

namespace kes {

std::shared_ptr<const AudioDecoder> makeSndfileDecoder();

}  // namespace kes
