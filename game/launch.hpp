#pragma once
// How every front end starts the game: the desktop's command line, the page's address and the
// simulator's options are each mapped onto one LaunchSettings, checked the same way and applied
// by one routine, so `--set nivel=3` means the same in a window, a browser tab and a headless run.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio_sync.hpp"
#include "platform/options.hpp"
#include "state/kestrune.hpp"

namespace kes {

struct LaunchSettings {
  // Shared values to set once the first scene's code has run, in the order given.
  std::vector<std::pair<std::string, std::string>> sets;
  // A song of the player's library whose level starts at once; empty for the menus.
  std::string songId;
};

// Adds one "NAME=VALUE" after checking it against the shared values. Returns the reason it was
// refused (naming the key), or empty when it was taken.
std::string addSetting(LaunchSettings& settings, std::string_view spec);

// Starts the game: the settings' values are set right after the first scene's creation code (a
// level or album set this way brings its title, track and colour along, as choosing it on the
// menus does; values set by name still win), then the chosen song's level begins as its cover
// would start it. The game's songs must be wired before. Returns the reason the song could not
// be started, or empty.
std::string launchGame(Kestrune& game, const LaunchSettings& settings);

// The player's options as every front end applies them: the audio offset to the heard-music
// lock and the volume to `setGain` (none where nothing is heard), now and at every change.
void followOptions(OptionsStore& options, AudioSync& sync,
                   std::function<void(float gain)> setGain = {});

}  // namespace kes
