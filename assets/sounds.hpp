#pragma once
// The game's list of sounds. Indices 0-12 are the tracks (level tracks and three jingles);
// the effects follow. Sounds are synthesised from recipes when first needed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

namespace synth {
class StreamMaker;
}

// Makes sounds as renderSound() does, but a long track in steps, for a front end without
// threads that spreads the making over its display frames (a track made at once held a frame
// up for a fifth of a second, and for most of a second on a slow phone). ask() gives a sound
// once it is made, null until then (a short sound or a player's file is made at once); work()
// goes on with the sound asked for most recently. The last few sounds made stay held, so a
// track heard again (the level's after its song screen) costs nothing.
class SoundSteps {
 public:
  static constexpr int kKeep = 3;
  // Work calls after which a sound nobody asks for any more is no longer made.
  static constexpr int kForgetAfter = 120;
  SoundSteps();
  ~SoundSteps();
  SoundSteps(const SoundSteps&) = delete;
  SoundSteps& operator=(const SoundSteps&) = delete;

  std::shared_ptr<const Pcm> ask(int index);
  // Makes more of the sound asked for most recently, a step at a time while `more` says so
  // (asked before each step). False once nothing asked for is left to make.
  bool work(const std::function<bool()>& more);
  // Held by the steps (for the tests): the sounds kept, most recent first.
  std::vector<int> kept() const;

 private:
  struct Making;
  void keep(int index, std::shared_ptr<const Pcm> pcm);
  std::vector<std::pair<int, std::shared_ptr<const Pcm>>> kept_;
  std::vector<std::unique_ptr<Making>> making_;
  std::int64_t calls_ = 0;  // work() calls so far
};

}  // namespace kes
