#pragma once
// The game's trace: the value of a named field in the latest frame, as JSON. The simulator
// prints it after each frame; the browser build answers window.kestrune.trace with it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "state/kestrune.hpp"

namespace kes {

// What a trace reads beyond the game itself: the front end's side of the frame.
struct TraceSource {
  Kestrune& game;
  std::vector<int> playing;  // sounds playing (paused ones too), by index, ascending
  double gain = 1;
  std::vector<std::string> events;         // the event log of the frame
  std::optional<double> syncErrorSeconds;  // play clock minus the track as heard, in a level
};

// frame, scene, fader, takes_taps (whether the menu screen shown acts on a tap now), playing, gain,
// texts, events, hitline_y, grades, sync_error_ms, song_id and song_title (of the chosen user song
// while its album is current); a shared value by name; count:KIND, parked:KIND; KIND.FIELD or a
// bare field of the first awake entity that has it. Null when the frame has no such thing.
nlohmann::ordered_json traceField(const TraceSource& src, const std::string& f);
// The trace's own names above, in the order "all" gives them.
const std::vector<std::string>& traceOwnFields();
// Every field "all" stands for: frame, scene, the shared values, then the rest of the own names.
std::vector<std::string> traceAllFields();
// The fields of a comma-separated list ("all" for traceAllFields), as one JSON object.
nlohmann::ordered_json traceObject(const TraceSource& source, const std::string& fields);

}  // namespace kes
