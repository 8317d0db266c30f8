/*
 * The two cover buttons share one path from press to action: a gated release pops the cover,
 * raises negrito and starts a countdown, whose end lowers negrito and calls the subclass's act().
 * Each update derives the frame from nivel or Albun in the shared globals, and drawing uses that
 * frame or paints a cover for the player's own songs. act() reads the globals again, so it goes by
 * their values when the countdown ends, not at the release.
 */
#include "screens/obj_portadas.hpp"

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "screens/song_cover.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
constexpr Color kMySongsColour{90, 200, 255};
constexpr int kActionSlot = 0;
constexpr int kFadeFrames = 20;
}  // namespace

void CoverControl::onPointerHeld(Button) { gatedPress(); }
void CoverControl::onPointerLeave() { gatedLeave(); }

void CoverControl::onPointerReleased(Button) {
  if (!gate()) return;
  bounce.pop();
  // The pop comes first, so a cover that cannot act still answers the touch but starts no fade.
  if (!canAct()) return;
  G(*this).negrito = 1;
  setCountdown(kActionSlot, kFadeFrames);
}

void CoverControl::onCountdown(int slot) {
  if (slot != kActionSlot) return;
  G(*this).negrito = 0;
  if (buton == kActs) act();
}

std::optional<double> CoverControl::field(std::string_view name) const {
  if (name == "buton") return buton;
  return BouncingControl::field(name);
}

obj_portadas::obj_portadas() : CoverControl(kKind, &spr::portadas, kSongCoverBounce) {}

void obj_portadas::onUpdate() {
  bounceUpdate();
  // nivel counts from 1 and frames from 0: level 3 shows frame 2.
  frame = G(*this).nivel - 1;
}

void obj_portadas::onDraw() {
  if (const UserSongRow* song = currentUserSong(G(*this))) {
    if (song->cover)
      draw().sprite(song->cover, 0, x, y, xscale, yscale, 0, kWhite, 1);
    else
      drawSongCover(draw(), x, y, xscale, yscale, song->colour, song->title);
    return;
  }
  draw().sprite(sprite, frame, x, y, xscale, yscale, 0, kWhite, 1);
}

bool obj_portadas::canAct() const {
  const Globals& g = G(*this);
  // The chart is asked for only when creador is 0 and a user song is current.
  return g.creador != 0 || !currentUserSong(g) || userSongCharted(g);
}

void obj_portadas::act() {
  game().gotoScene(G(*this).creador == 0 ? scenes::kPlay : scenes::kRecorder);
}

obj_portadas_2::obj_portadas_2() : CoverControl(kKind, &spr::portadas_2, kAlbumCoverBounce) {}

void obj_portadas_2::onUpdate() {
  bounceUpdate();
  const Globals& g = G(*this);
  frame = g.Albun - 1;
  // The first album's cover keeps whatever tint it last had.
  if (g.Albun == 2) tint = g.hack != 0 ? kYellow : kWhite;
}

void obj_portadas_2::onDraw() {
  const Globals& g = G(*this);
  if (g.Albun == kMySongsAlbum) {
    drawSongCover(draw(), x, y, xscale, yscale, kMySongsColour,
                  std::string(kMySongsTitle) + "#" + std::to_string(g.userSongs.size()));
    return;
  }
  draw().sprite(sprite, frame, x, y, xscale, yscale, 0, tint, 1);
}

void obj_portadas_2::act() {
  Kestrune& k = K(*this);
  // An empty user list skips the second branch, so cancion is not set to 1 with no song behind it.
  if (k.g.Albun == 1) {
    k.g.nivel = 1;
    k.gotoScene(scenes::kSongs);
  } else if (k.g.Albun == kMySongsAlbum && !k.g.userSongs.empty()) {
    k.g.cancion = 1;
    k.gotoScene(scenes::kSongs);
  } else if (k.g.Albun == 2) {
    k.services().browser.openUrl(k.config.storeMakerUrl, "");
  }
}

}  // namespace kes
