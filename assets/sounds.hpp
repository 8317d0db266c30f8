#pragma once
// The game's list of sounds. Indices 0-12 are the tracks (level tracks and three jingles);
// the effects follow. Sounds are synthesised from recipes when first needed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media.hpp"

namespace kes {

inline constexpr int kTrackCount = 13;
inline constexpr int snd_fail = 13;
inline constexpr int snd_gg = 14;
inline constexpr int snd_traniscion = 15;
inline constexpr int kSoundCount = 16;

// Name of a sound: "snd_fail", "snd_gg", "snd_traniscion", or the track index as text.
std::string soundName(int index);
// Length in seconds, known without rendering (headless audio needs it every frame).
double soundDurationSeconds(int index);
// The rendered sound, cached while anyone holds it. A WAV file named after the sound in the
// asset folder (for example "snd_gg.wav", "track_02.wav") replaces the synthesised one.
std::shared_ptr<const Pcm> renderSound(int index);
// Where replacement asset files are looked for (set by the program; empty = nowhere).
void setAssetDir(const std::string& dir);

// A level's track rendered from its recipe (no cache, no replacement file), for the chart
// tool: `clicks` adds a click on every chart note; `parts` picks voices (drums 1, bass 2,
// chords 4, lead 8, clicks 16). Empty for levels outside 1-10.
Pcm renderLevelTrack(int level, bool clicks = false, unsigned parts = 31);
// How many rendered sounds the cache still holds (those someone keeps a pointer to).
int soundsHeld();

}  // namespace kes
