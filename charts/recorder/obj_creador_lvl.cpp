#include "charts/recorder/obj_creador_lvl.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "charts/chart_text.hpp"

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "platform/ini.hpp"
#include "platform/scene.hpp"
#include "play/obj_ojo.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
struct LaneKey {
  int code;
  int lane;
  double x;
  Color tint;
};
// Looked at in this order; the first key down in a frame is the only one recorded.
constexpr std::array<LaneKey, 6> kLaneKeys{{
    {key::A, 1, 74, kWhite},
    {key::S, 2, 218, kWhite},
    {key::J, 3, 360, kWhite},
    {key::K, 4, 504, kWhite},
    {key::L, 5, 648, kWhite},
    {key::P, 6, 360, kRed},  // the end marker
}};
constexpr double kSaveMarkerX = 648;
constexpr double kMarkerSpeed = 60;
}  // namespace

obj_creador_lvl::obj_creador_lvl() : Entity(kKind) {
  sprite = &spr::creador_bg;
  frameSpeed = 0;
  xscale = yscale = 2;  // the backdrop fills the screen
  depth = 100;
}

void obj_creador_lvl::onCreate() {
  fpn = 0;
  count_alarm = 0;
  lastEntry_ = 0;
  Globals& g = G(*this);
  g.name_song = std::to_string(g.menu_song);
}

std::string obj_creador_lvl::fileName() const {
  // Built from the track number alone, so no text can steer where the file goes.
  return std::to_string(G(*this).menu_song) + ".txt";
}

void obj_creador_lvl::onKeyPressed(int code) {
  if (code == key::Space) save();
}

void obj_creador_lvl::onKeyReleased(int code) {
  if (code == key::Enter) {
    game().audio().stopAll();
    game().gotoScene(scenes::kSongs);
  } else if (code == key::Backspace) {
    game().restartGame();
  }
}

void obj_creador_lvl::onUpdate() {
  ++count_alarm;
  for (const LaneKey& k : kLaneKeys) {
    if (!input().keyPressed(k.code)) continue;
    ++fpn;
    Nota_.resize(static_cast<std::size_t>(fpn) + 1);
    Alarm_.resize(static_cast<std::size_t>(fpn) + 1);
    Nota_[static_cast<std::size_t>(fpn)] = k.lane;
    // A press that reached the game late is written at the frame its finger fell in (a frame
    // is 1/60 s here), never before the entry before it nor before the first frame.
    const auto lateFrames = static_cast<int>(
        std::llround(static_cast<double>(input().pressAgeMicros(k.code)) * 60 / 1e6));
    lastEntry_ = std::max(lastEntry_, std::max(1, count_alarm - lateFrames));
    Alarm_[static_cast<std::size_t>(fpn)] = lastEntry_;
    dropMarker(k.x, k.tint);
    break;
  }
}

// On a user song the recording becomes that song's chart of the difficulty, in its own folder.
bool obj_creador_lvl::saveToSong() {
  Kestrune& k = K(*this);
  const UserSongRow* song = currentUserSong(k.g);
  const std::optional<int> d = difficultyIndex(k.g.dificultad);
  if (!song || !k.songs || !d) return false;
  ChartText chart;
  chart.Nota_.assign(1, "");
  chart.Alarm_.assign(1, "");
  for (int i = 1; i <= fpn; ++i) {
    const auto n = static_cast<std::size_t>(i);
    chart.Nota_.push_back(sixDecimalText(std::llround(Nota_[n])));
    chart.Alarm_.push_back(sixDecimalText(std::llround(Alarm_[n])));
  }
  const std::string id = song->id;
  const bool kept = k.songs->saveChart(id, *d, recorderText(fileName(), chart));
  game().services().log.add(std::string(kept ? "chart-saved " : "chart-refused ") + id + " " +
                            k.g.dificultad);
  takeUserSongs(k.g, k.songs->rows());
  return true;
}

void obj_creador_lvl::save() {
  if (fpn >= 1 && saveToSong()) {
    count_alarm = 0;
    lastEntry_ = 0;
    dropMarker(kSaveMarkerX, kWhite);
    return;
  }
  const std::string name = fileName();
  const std::filesystem::path path = K(*this).dataPath(name);
  EventLog* log = &game().services().log;
  // All entries in one write: rewriting the file once per entry froze the game for seconds on
  // a long recording, and a save cut short left old and new entries mixed in the file.
  if (fpn >= 1) {
    IniFile ini(path, log);
    // A damaged file of ours is kept aside so the recording is saved; anything else stays.
    keepAsideIfUnreadable(ini, path);
    for (int i = fpn; i >= 1; --i) {
      const auto n = static_cast<std::size_t>(i);
      ini.writeReal(name, "Nota_[" + std::to_string(i) + "]", Nota_[n]);
      ini.writeReal(name, "Alarm_[" + std::to_string(i) + "]", Alarm_[n]);
    }
    ini.close();
  }
  count_alarm = 0;
  lastEntry_ = 0;
  dropMarker(kSaveMarkerX, kWhite);
}

void obj_creador_lvl::dropMarker(double x, Color tint) {
  // The camera anchor of the play scene serves as the marker: with no hit line in this scene
  // nothing but its own speed moves it.
  obj_ojo& m = scene().create<obj_ojo>(x, 0);
  m.vspeed = kMarkerSpeed;
  m.yscale = -1;
  m.visible = true;
  m.tint = tint;
}

void obj_creador_lvl::onDrawScreen() {
  DrawList& dl = draw();
  dl.state.font = Font::Down_Hill;
  dl.state.halign = HAlign::Left;
  dl.state.valign = VAlign::Top;
  dl.state.color = kWhite;
  dl.state.alpha = 1;
  dl.text(50, 50, std::to_string(fpn));
}

std::optional<double> obj_creador_lvl::field(std::string_view name) const {
  if (name == "fpn") return fpn;
  if (name == "count_alarm") return count_alarm;
  return std::nullopt;
}

}  // namespace kes
