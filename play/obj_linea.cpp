/*
 * Keeps the scene's tick count: each update publishes the frame's ticks as delta_factor, adds them
 * to a running total and, in the play scene, turns them into speed. The end update then stores
 * where the hit line came to stand in a path, from which late presses and shots read earlier
 * positions. Drawing picks a label or the score bar by xd, and the record and score texts share
 * one number formatter.
 */
#include "play/obj_linea.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "play/obj_nota.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"
#include "state/outline.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
constexpr double kWakeMargin = 64;

void outlined(DrawList& dl, double x, double y, const std::string& text, double scale) {
  draw_text_outline(dl, x, y, text, 3, kBlack, 15, scale, scale, 0);
}
}  // namespace

obj_linea::obj_linea() : Entity(kKind) {
  sprite = &spr::linea;
  frameSpeed = 0;
}

void obj_linea::onCreate() {
  fromY_ = y;
  // Gives the path a place before the first end update, so an early lookup finds one; the gate
  // counts as shut there.
  path_.add({game().clockMicros(), 0, y, false});
}

void obj_linea::onUpdate() {
  // The start of the frame, here and in startTicks_, must be saved before anything advances: yAt
  // and yAtTicks measure from it.
  fromY_ = y;
  G(*this).delta_factor = tickCount(*this);
  startTicks_ = ticks_;
  ticks_ += G(*this).delta_factor;
  // While inactive is set the speed is left alone, so a line stopped by the pause stays put,
  // though ticks_ still counts.
  if (scene().name() == scenes::kPlay && inactive == 0) vspeed = kSpeed * G(*this).delta_factor;
  Rect r = scene().view.roomRect();
  scene().wakeRect(
      {r.left - kWakeMargin, r.top - kWakeMargin, r.right + kWakeMargin, r.bottom + kWakeMargin});
}

// With the development switch the line takes every note it swept over this frame, each judged
// where the line stood when it met it.
void obj_linea::onEndUpdate() {
  if (xd != kHitLine) return;
  // Stored after the frame's motion, so the place, the ticks and the clock belong to the same
  // moment.
  path_.add({game().clockMicros(), ticks_, y, gateOpen(scene())});
  if (G(*this).hack != 1) return;
  const double dy = y - fromY_;
  // The box already stands at the end of the motion; taking dy off gives the start that the sweep
  // needs.
  Rect from = box();
  from.top -= dy;
  from.bottom -= dy;
  notesMet(scene(), from, dy, crossed_);
  for (const Crossing& c : crossed_) {
    if (!awake()) break;  // a spent life failed the level: the line is gone
    // A shot or the miss line may have taken the note earlier in this frame.
    if (c.note->alive()) c.note->takenByLine(yAt(c.at));
  }
}

// Asked before the line's own update (a press, in the begin update): the newest place kept is
// where the line stands now.
LinePlace obj_linea::placeAt(std::int64_t micros) const { return path_.atMicros(micros); }

double obj_linea::yAtTicks(double t) const {
  // Within this frame the place is interpolated: with ticks running from 10 to 12 and y from 300
  // to 340, t = 10.5 gives a fraction of 0.25 and y = 310. A frame without ticks gives its end;
  // earlier moments come from the path.
  if (t >= startTicks_) {
    const double span = ticks_ - startTicks_;
    return yAt(span > 0 ? std::clamp((t - startTicks_) / span, 0.0, 1.0) : 1.0);
  }
  return path_.yAtTicks(t);
}

void obj_linea::onDrawBegin() { scene().view.angle = scene().name() == scenes::kPlay ? 180 : 0; }

void obj_linea::onDraw() {
  if (xd == kHitLine) drawSelf();
}

void obj_linea::onDrawScreen() {
  DrawList& dl = draw();
  const Globals& g = G(*this);
  setCentredText(dl, alpha);
  switch (xd) {
    case kDifficultyLabel:
      dl.sprite(sprite, 0, x, y, xscale, yscale);
      outlined(dl, 360, 165, g.dificultad, 0.7);
      records(dl, g);
      break;
    case kTitleLabel:
      dl.sprite(sprite, 0, x, y, 1.2, 1.2);
      outlined(dl, 360, 45, g.name_song, 0.6);
      break;
    case kHitLine:
      scoreBar();
      break;
    case kAlbumName:
      dl.sprite(sprite, 0, x, y, xscale, yscale);
      outlined(dl, 360, 45, g.Albun_Name, 0.65);
      break;
    case kPrompt:
      dl.sprite(sprite, 0, x, y, xscale, yscale);
      outlined(dl, 360, 1570, "Select Album to Play", 0.65);
      break;
    default:
      break;
  }
}

void obj_linea::scoreBar() {
  DrawList& dl = draw();
  dl.sprite(sprite, 0, x, 1600, 1.2, -1.2);
  setCentredText(dl, 1);
  draw_text_outline(dl, 360, 1570, scoreText(G(*this).puntaje), 3, kBlack, 15, 0.85, 0.85, 0);
}

namespace {
// A whole number in full, however large: a fixed buffer would cut a huge record short.
std::string wholeText(const char* format, double v) {
  v = std::round(v);
  // Minus zero compares equal to 0, so this replaces it with plain zero.
  if (v == 0) v = 0;  // no "-0"
  // The first call only measures; the second writes into a string with one byte more for the
  // terminator, which is then trimmed off.
  int n = std::snprintf(nullptr, 0, format, v);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, v);
  out.resize(static_cast<std::size_t>(n));
  return out;
}
}  // namespace

std::string scoreText(double puntaje) { return wholeText("%010.0f", puntaje); }

void records(DrawList& dl, const Globals& g) {
  // A user song comes first and returns in each case, so the built-in records are read only when
  // none is chosen.
  if (const UserSongRow* song = currentUserSong(g)) {
    const std::optional<int> d = difficultyIndex(g.dificultad);
    if (!d) return;
    if (!userSongCharted(g)) {
      outlined(dl, 360, 1560, "No " + g.dificultad + " chart", 0.65);
      return;
    }
    outlined(dl, 360, 1560,
             "Record: " + wholeText("%.0f", song->records[static_cast<std::size_t>(*d)]), 0.65);
    return;
  }
  const Records* r = const_cast<Globals&>(g).recordsFor(g.dificultad);
  // An unknown difficulty or a level outside the record slots draws nothing rather than reading
  // past the array.
  if (!r || g.nivel < 0 || g.nivel >= kRecordSlots) return;
  outlined(dl, 360, 1560, "Record: " + wholeText("%.0f", (*r)[static_cast<std::size_t>(g.nivel)]),
           0.65);
}

std::optional<double> obj_linea::field(std::string_view name) const {
  if (name == "xd") return xd;
  if (name == "inactive") return inactive;
  if (name == "ticks") return ticks_;
  return std::nullopt;
}

}  // namespace kes
