#include "game/launch.hpp"

#include "platform/text.hpp"
#include "state/catalogue.hpp"
#include "state/globals_table.hpp"
#include "state/scene_names.hpp"
#include "state/user_songs.hpp"

namespace kes {

namespace {

using Sets = std::vector<std::pair<std::string, std::string>>;

void applySets(Globals& g, const Sets& sets) {
  std::string unused;  // every value was checked when it was added
  bool level = false, album = false;
  for (const auto& [name, value] : sets) {
    setGlobal(g, name, value, unused);
    level |= name == "nivel";
    album |= name == "Albun";
  }
  if (album) Albunes(g);
  if (level) {
    Canciones(g);
    Colores(g);
  }
  for (const auto& [name, value] : sets)
    if (name != "nivel" && name != "Albun") setGlobal(g, name, value, unused);
}

}  // namespace

std::string addSetting(LaunchSettings& settings, std::string_view spec) {
  const auto nv = splitNameValue(spec);
  if (!nv) return "takes NAME=VALUE, not \"" + std::string(spec) + "\"";
  std::string name(nv->first), value(nv->second), reason;
  // Tried on values of their own, so a bad one is refused before anything starts.
  Globals scratch;
  if (!setGlobal(scratch, name, value, reason)) return reason;
  settings.sets.emplace_back(std::move(name), std::move(value));
  return {};
}

std::string launchGame(Kestrune& game, const LaunchSettings& settings) {
  game.afterFirstCreationCode = [&game, sets = settings.sets] { applySets(game.g, sets); };
  game.start();
  if (settings.songId.empty()) return {};
  // As the third album's cover and the song screen's arrows would choose it, then its cover.
  Globals& g = game.g;
  int chosen = 0;
  for (std::size_t i = 0; i < g.userSongs.size(); ++i)
    if (g.userSongs[i].id == settings.songId) chosen = static_cast<int>(i) + 1;
  if (chosen == 0) return "no such song in the library";
  g.Albun = kMySongsAlbum;
  g.cancion = chosen;
  Albunes(g);
  Canciones(g);
  Colores(g);
  game.gotoScene(g.creador == 0 ? scenes::kPlay : scenes::kRecorder);
  return {};
}

void followOptions(OptionsStore& options, AudioSync& sync, std::function<void(float)> setGain) {
  options.onChange = [&sync, setGain = std::move(setGain)](const Options& o) {
    sync.setOffsetSeconds(o.audioOffsetMs / 1000);
    if (setGain) setGain(static_cast<float>(volumeGain(o.volume)));
  };
  options.onChange(options.get());
}

}  // namespace kes
