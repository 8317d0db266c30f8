#pragma once
// The tap test's click: 100 beats a minute, one click on every beat from the first beat on,
// as a sound outside the game's own list. The game's sounds and this one, for the loaders.
#include <memory>
#include <string>

#include "platform/media.hpp"

namespace kes {

// Above every index of the game's own list.
inline constexpr int kTapClickSound = 100;
inline constexpr double kTapBeatSeconds = 0.6;  // 100 beats a minute
inline constexpr int kTapClickBeats = 40;       // clicks at beats 1 to 40; beat 0 is silent

// The click track, made once.
std::shared_ptr<const Pcm> tapClickSound();
double tapClickSeconds();

// The game's sounds' lengths and names, with the click beside them (the headless audio).
double gameSoundSeconds(int index);
std::string gameSoundName(int index);

}  // namespace kes
