#include "play/obj_prueba_lvl.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "assets/sounds.hpp"
#include "charts/builtin.hpp"
#include "charts/chart_text.hpp"
#include "platform/game.hpp"
#include "play/obj_background.hpp"
#include "play/obj_bala.hpp"
#include "play/obj_gg.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_nota.hpp"
#include "play/obj_pause.hpp"
#include "play/obj_pause_buttons.hpp"
#include "play/rules.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"
#include "state/settings.hpp"

namespace kes {

namespace {
constexpr int kTrackStart = 0, kChartLoader = 5, kCompletionWatch = 6;
constexpr const char* kLaneCodes[] = {"1.000000", "2.000000", "3.000000", "4.000000", "5.000000"};
constexpr const char* kEndMarker = "6.000000";

// Ticks in the six-decimal form the chart arrays hold.
std::string tickText(double ticks) {
  std::array<char, 64> buf{};
  std::snprintf(buf.data(), buf.size(), "%.6f", ticks);
  return buf.data();
}
}  // namespace

double tickCount(const Entity& e) {
  return static_cast<double>(e.game().frameMicros()) / 1'000'000.0 * G(e).calibration;
}

bool levelCompleted(const Scene& scene) {
  const obj_prueba_lvl* c = scene.first<obj_prueba_lvl>();
  return c && c->completed;
}

void obj_prueba_lvl::onCreate() {
  game().audio().stopAll();
  fpn = 0;
  jojojo = 20;
  G(*this).delta_factor = 1;
  for (TickTimer& t : Alarm) t.disarm();
  Alarm[kTrackStart].arm(150);
  Alarm[kChartLoader].arm(1);
  Alarm[kCompletionWatch].arm(200);
  // Before the playfield's other entities are made: they take their lanes from the chart.
  loadUserChart();
}

// A user song's chart, in the form of the built-in ones: its seconds as ticks of the recorder's
// 60 a second, its lanes as codes 1-5 from the player's left, an end marker after the last.
void obj_prueba_lvl::loadUserChart() {
  Kestrune& k = K(*this);
  k.g.songLanes = 0;
  const UserSongRow* row = currentUserSong(k.g);
  userSong = row != nullptr;
  if (!row) return;
  const std::optional<int> difficulty = difficultyIndex(k.g.dificultad);
  const std::vector<UserNote> notes =
      k.songs && difficulty ? k.songs->notes(row->id, *difficulty) : std::vector<UserNote>{};
  const int listed = difficulty ? row->lanes[static_cast<std::size_t>(*difficulty)] : 0;
  k.g.songLanes = std::max(listed, chartLanes(notes));
  Alarm_.assign(1, "");
  Nota_.assign(1, "");
  double last = 0;
  for (const UserNote& n : notes) {
    if (n.lane < 1 || n.lane > kMaxSongLanes || !std::isfinite(n.seconds)) continue;
    last = std::max(last, n.seconds * kUserChartTicksPerSecond);
    Alarm_.push_back(tickText(n.seconds * kUserChartTicksPerSecond));
    Nota_.push_back(sixDecimalText(n.lane));
  }
  Alarm_.push_back(tickText(last));
  Nota_.push_back(kEndMarker);
}

void obj_prueba_lvl::onSceneStart() {
  if (!userSong) Tablaturas(G(*this).nivel, Alarm_, Nota_);
  // Made now, while the screen fades in, the level track starts on its tick without a stall.
  game().audio().prepare(G(*this).menu_song);
}

// The lane keys: one shot per key that went down this frame, in the table's order. A press that
// happened before this frame began (it reached the game late) fires from where the line stood
// at its moment.
void obj_prueba_lvl::onBeginUpdate() {
  if (!gateOpen(scene())) return;
  const obj_linea* line = scene().first<obj_linea>();
  if (!line) return;
  const std::int64_t frameStart = game().clockMicros() - game().frameMicros();
  for (const KeyShot& k : rulesFor(G(*this)).keyShots) {
    if (!input().keyPressed(k.key)) continue;
    const std::int64_t age = input().pressAgeMicros(k.key);
    if (age <= 0) {
      scene().create<obj_bala>(k.x, line->y);
      ++shots;
      continue;
    }
    const LinePlace then = line->placeAt(frameStart - age);
    if (!then.gateOpen) continue;  // pressed while the fader was not clear: not kept for later
    scene().create<obj_bala>(k.x, then.y).firedEarlier(line->ticks() - then.ticks);
    ++shots;
  }
}

void obj_prueba_lvl::onUpdate() {
  Globals& g = G(*this);
  g.delta_factor = tickCount(*this);
  // Each armed timer fires once, in the first main update that finds it at or below 0, however
  // far below: a slot that a long frame took under -100 is not taken for an off one.
  for (int i = 0; i < kCountdowns; ++i) {
    TickTimer& t = Alarm[static_cast<std::size_t>(i)];
    if (!t.armed) continue;
    if (fgt(t.ticks, 0)) {
      t.ticks -= g.delta_factor;
    } else {
      t.disarm();
      onCountdown(i);
      if (!awake()) return;
    }
  }
}

void obj_prueba_lvl::onCountdown(int slot) {
  if (slot == kTrackStart)
    trackStart();
  else if (slot == kChartLoader)
    chartLoader();
  else if (slot == kCompletionWatch)
    completionWatch();
}

void obj_prueba_lvl::trackStart() {
  game().audio().play(G(*this).menu_song, 0, false);
  if (obj_background* b = scene().first<obj_background>()) b->palpito = 1;
}

// Reads the next entry and lays its note; false once loading is over.
bool obj_prueba_lvl::readEntry() {
  const int last = static_cast<int>(std::min(Alarm_.size(), Nota_.size())) - 1;
  ++fpn;
  if (fpn > last) return false;
  const std::string& code = Nota_[static_cast<std::size_t>(fpn)];
  if (code == kEndMarker) return false;
  for (std::size_t lane = 0; lane < std::size(kLaneCodes); ++lane) {
    if (code != kLaneCodes[lane]) continue;
    // Read as the chart checker reads it: a time that is not a plain number ("inf", "nan",
    // "1e3") lays no note.
    const int lanes = G(*this).songLanes;
    const double x = lanes > 0 ? songLaneX(lanes, static_cast<int>(lane) + 1) : kChartLaneX[lane];
    if (auto time = chartNumber(Alarm_[static_cast<std::size_t>(fpn)]))
      scene().create<obj_nota>(x, *time * jojojo);
    break;
  }
  // A chart whose entries run out without an end marker stops at its last entry.
  return fpn < last;
}

// One entry per frame, and more while the hit line has come near the next one's place, as it
// does with a high calibration at a low frame rate (at 1000 ticks per second and 60 frames per
// second it covers 16 ticks of chart a frame): a note laid late would appear behind the line,
// missed without a chance, or beyond the miss line, never judged at all.
void obj_prueba_lvl::chartLoader() {
  bool more = readEntry();
  while (more && lineNearNextEntry()) more = readEntry();
  if (more) setCountdown(kChartLoader, 1);
}

bool obj_prueba_lvl::lineNearNextEntry() const {
  // As far ahead as the first notes lie when a level starts, well beyond the line's wake region.
  constexpr double kLayAhead = 3000;
  const obj_linea* line = scene().first<obj_linea>();
  const auto next = static_cast<std::size_t>(fpn) + 1;
  if (!line || next >= Alarm_.size()) return false;
  const std::optional<double> time = chartNumber(Alarm_[next]);
  return time && *time * jojojo + obj_nota::kTrackOffset - line->y < kLayAhead;
}

void obj_prueba_lvl::completionWatch() {
  if (game().audio().isPlaying(G(*this).menu_song)) {
    setCountdown(kCompletionWatch, 1);
    return;
  }
  complete();
}

void obj_prueba_lvl::complete() {
  Globals& g = G(*this);
  completed = true;
  game().audio().stopAll();
  game().audio().play(snd_gg, 0, false);
  if (obj_negro* f = scene().first<obj_negro>()) f->dark = 1;
  if (obj_gg* gg = scene().first<obj_gg>()) {
    gg->alpha = 1;
    gg->setCountdown(0, 1);
  }
  if (obj_pause* p = scene().first<obj_pause>()) p->destroy();
  scene().forEach<obj_pause_buttons>([](obj_pause_buttons& b) { b.destroy(); });
  if (g.gamemodes != 2) return;
  if (userSong) {
    raiseUserRecord();
    return;
  }
  Records* r = g.recordsFor(g.dificultad);
  if (!r || g.nivel < 0 || g.nivel >= kRecordSlots) return;
  double& best = (*r)[static_cast<std::size_t>(g.nivel)];
  if (fgt(g.puntaje, best)) {
    best = g.puntaje;
    // Save at once: a record kept only in memory would be lost when the game is closed.
    Game_End(g, K(*this).dataPath(kSettingsFile), &game().services().log);
  }
}

// A user song's records live in its library, per difficulty; data.ini never holds them.
void obj_prueba_lvl::raiseUserRecord() {
  Kestrune& k = K(*this);
  const std::optional<int> d = difficultyIndex(k.g.dificultad);
  if (!d || !currentUserSong(k.g)) return;
  UserSongRow& row = k.g.userSongs[static_cast<std::size_t>(k.g.cancion - 1)];
  double& best = row.records[static_cast<std::size_t>(*d)];
  if (!fgt(k.g.puntaje, best)) return;
  best = k.g.puntaje;
  if (k.songs) k.songs->saveRecord(row.id, *d, best);
}

std::optional<double> obj_prueba_lvl::field(std::string_view name) const {
  if (name == "fpn") return fpn;
  if (name == "jojojo") return jojojo;
  if (name == "completed") return completed ? 1 : 0;
  if (name == "shots") return shots;
  if (name == "song_lanes") return G(*this).songLanes;
  if (name.size() > 5 && name.substr(0, 5) == "Alarm") {
    int slot = -1;
    auto [end, ec] = std::from_chars(name.data() + 5, name.data() + name.size(), slot);
    if (ec == std::errc{} && end == name.data() + name.size() && slot >= 0 && slot < kCountdowns)
      return Alarm[static_cast<std::size_t>(slot)].ticks;
  }
  return std::nullopt;
}

}  // namespace kes
