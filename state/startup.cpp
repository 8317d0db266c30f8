#include "state/startup.hpp"

#include "state/settings.hpp"

namespace kes {

void Game_Start(Kestrune& k) {
  Globals& g = k.g;
  Random& rng = k.random();
  rng.seed(rng.fixed ? rng.fixedSeed : k.services().clock.seedFromClock());
  k.audio().setMasterGain(0);
  g.negrito = 0;
  g.colorxd = kRed;
  g.creador = 0;
  g.hack = 0;
  g.nivel_maximo = 10;
  g.Albun_Maximo = 2;
  g.volumen = 0;
  g.menu_song = 2;
  k.audio().play(g.menu_song, 0, true);
  g.vida = 100;
  g.name_song = "No Song";
  g.Albun_Name = "No Album";
  g.nivel = 1;
  g.Albun = 1;
  g.cancion = 1;
  g.songLanes = 0;
  g.puntaje = 0;
  loadAndWriteBackSettings(g, k.dataPath(kSettingsFile), &k.services().log);
  // Their records live in the library, never in data.ini.
  takeUserSongs(g, k.songs ? k.songs->rows() : std::vector<UserSongRow>{});
  // The desktop service does nothing; the phone's shows interstitials.
  k.services().ads.init(k.config.adUnitId, k.config.adAppId);
}

}  // namespace kes
