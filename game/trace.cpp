/*
 * Looks up values of the latest frame by name. A name is tried as one of the trace's own fields,
 * then as a count of a kind, then as a shared value and last as an entity's field, so an earlier
 * meaning hides a later one. Objects for several names are built by asking for each in turn.
 */
#include "game/trace.hpp"

#include <cmath>
#include <sstream>

#include "platform/scene.hpp"
#include "play/grades.hpp"
#include "screens/menus.hpp"
#include "state/globals_table.hpp"

using nlohmann::ordered_json;

namespace kes {

namespace {

// Whole numbers print without a fraction, as the game's values mostly are.
ordered_json number(double d) {
  // Below 9e15 a double holds whole numbers exactly and fits a long long: 3.0 prints as 3, while
  // 3.5 stays as it is. NaN and infinities remain doubles, which the JSON library writes as null.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
    return static_cast<long long>(d);
  return d;
}

ordered_json globalJson(const GlobalValue& v) {
  if (auto d = std::get_if<double>(&v)) return number(*d);
  if (auto s = std::get_if<std::string>(&v)) return *s;
  const Color& c = std::get<Color>(v);
  return ordered_json::array({c.r, c.g, c.b});
}

}  // namespace

ordered_json traceField(const TraceSource& src, const std::string& f) {
  Kestrune& game = src.game;
  Scene& scene = game.scene();
  if (f == "frame") return game.frameNumber();
  if (f == "scene") return scene.name();
  if (f == "fader") {
    Entity* fader = scene.first(kindId("obj_negro"));
    if (!fader) return nullptr;
    return number(*fader->field("alpha"));
  }
  if (f == "takes_taps") {
    auto takes = menuTakesTaps(scene, game.g);
    if (!takes) return nullptr;
    return *takes;
  }
  if (f == "playing") return src.playing;
  if (f == "gain") return number(src.gain);
  if (f == "texts") {
    // Outlined texts repeat once per copy; show each drawn text once.
    std::vector<std::string> texts;
    // Only neighbours are compared, so a text drawn again later is listed again: A A B A gives A B
    // A.
    for (const std::string& t : game.draw().screenTexts())
      if (texts.empty() || texts.back() != t) texts.push_back(t);
    for (std::string& t : texts)
      for (char& c : t)
        if (c == '\n') c = '#';
    return texts;
  }
  if (f == "events") return src.events;
  if (f == "hitline_y") {
    Entity* line = scene.first(kindId("obj_linea"));
    if (!line) return nullptr;
    return number(line->y);
  }
  if (f == "sync_error_ms") {
    if (!src.syncErrorSeconds) return nullptr;
    return *src.syncErrorSeconds * 1000;
  }
  if (f == "song_id" || f == "song_title") {
    const UserSongRow* song = currentUserSong(game.g);
    if (!song) return nullptr;
    return f == "song_id" ? song->id : song->title;
  }
  if (f == "grades") {
    auto g = judgementCounts(scene);
    if (!g) return nullptr;
    return *g;
  }
  if (f.rfind("count:", 0) == 0) return scene.count(kindId(f.substr(6)));
  if (f.rfind("parked:", 0) == 0) return scene.parkedCount(kindId(f.substr(7)));
  // A bare name that is both a shared value and an entity's field gives the shared value; putting
  // the kind before it asks for the entity's.
  if (auto v = getGlobal(game.g, f)) return globalJson(*v);
  // KIND.FIELD, or a bare field of the first awake entity that has it.
  std::string kind, name = f;
  if (auto dot = f.find('.'); dot != std::string::npos) {
    kind = f.substr(0, dot);
    name = f.substr(dot + 1);
  }
  for (Entity* e : kind.empty() ? scene.awake() : scene.all(kindId(kind)))
    if (auto v = e->field(name)) return number(*v);
  return nullptr;
}

const std::vector<std::string>& traceOwnFields() {
  static const std::vector<std::string> names = {
      "frame",  "scene",     "fader",  "takes_taps",    "playing", "gain",      "texts",
      "events", "hitline_y", "grades", "sync_error_ms", "song_id", "song_title"};
  return names;
}

std::vector<std::string> traceAllFields() {
  const auto& own = traceOwnFields();
  // Relies on frame and scene being the first two names in traceOwnFields(); a new name belongs
  // after them.
  std::vector<std::string> f(own.begin(), own.begin() + 2);  // frame, scene
  for (const std::string& n : globalNames()) f.push_back(n);
  f.insert(f.end(), own.begin() + 2, own.end());
  return f;
}

ordered_json traceObject(const TraceSource& source, const std::string& fields) {
  std::vector<std::string> names;
  if (fields == "all") {
    names = traceAllFields();
  } else {
    std::stringstream ss(fields);
    // Empty items are skipped, but spaces are not trimmed, so "frame, scene" asks for " scene". A
    // repeated name gives one entry.
    for (std::string item; std::getline(ss, item, ',');)
      if (!item.empty()) names.push_back(item);
  }
  ordered_json out = ordered_json::object();
  for (const std::string& n : names) out[n] = traceField(source, n);
  return out;
}

}  // namespace kes
