// kestrune-sim: the game on headless services, driven by a script, traced as JSON lines.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "assets/sounds.hpp"
#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"
#include "game/host.hpp"
#include "game/launch.hpp"
#include "game/trace.hpp"
#include "platform/scene.hpp"
#include "state/config.hpp"
#include "tools/sim/checks.hpp"
#include "tools/sim/script.hpp"
#include "tools/sim/sim_hooks.hpp"

using nlohmann::ordered_json;

namespace kes::sim {
namespace {

// Prints the message and returns the exit code 2, so that callers can report and leave in one
// statement. It also serves errors that only show up during the run.
int usageError(const std::string& msg) {
  std::cerr << "kestrune-sim: " << msg << "\n";
  return 2;
}

// Empty items are dropped: "a,,b" gives two fields, and an empty text gives none, which later
// means that no trace is printed.
std::vector<std::string> splitComma(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string item; std::getline(ss, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

// The screen point where an entity is drawn: its box centre through the view.
Point screenPointOf(const Scene& scene, const Entity& e) {
  Rect b = e.box();
  return scene.view.roomToScreen((b.left + b.right) / 2, (b.top + b.bottom) / 2);
}

// Finds the entity a tap or hold aims at, or null. Without a field name, the action's index counts
// into the scene's list for that kind. With one, the first entity whose field equals the wanted
// value, as feq compares them, is taken.
Entity* selectEntity(Scene& scene, const Action& a) {
  KindId k = kindId(a.text);
  std::vector<Entity*> all = scene.all(k);
  if (a.field.empty())
    return a.index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(a.index)]
                                                  : nullptr;
  // An entity that lacks the field yields no value and is passed over.
  for (Entity* e : all)
    if (auto v = e->field(a.field); v && feq(*v, a.value)) return e;
  return nullptr;
}

// What the trace needs from frame to frame. The host is held by reference and must outlive this,
// while frameEvents is replaced in each frame before the fields are read.
struct Run {
  HeadlessHost& host;
  std::vector<std::string> fields;
  std::vector<std::string> frameEvents;
};

// Gathers the current game, audio and event state for one field. It has to be called after the
// frame has run and frameEvents has been filled, or the line would mix two frames.
ordered_json fieldValue(Run& run, const std::string& f) {
  HeadlessHost& host = run.host;
  const TraceSource src{host.game(), host.audio.playingIndices(), host.audio.masterGain(),
                        run.frameEvents, host.syncErrorSeconds()};
  return traceField(src, f);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The Kestrune, headless: runs frames, applies a script, prints traces."};
  app.footer(sim::helpFooter());
  std::string dataDir, scriptPath, traceSpec, stopAtScene, assetDir = KES_ASSET_DIR;
  std::uint64_t seed = 1;
  // A zero in frameUs or fps means the option was not given. The ranges below refuse an explicit
  // zero for both, so the two cases cannot be confused.
  long long frames = 600, frameUs = 0, traceEvery = 1;
  double fps = 0;
  bool autoplay = false;
  double audioLatencyMs = 0;
  std::vector<std::string> sets, shots;
  app.add_option("--data", dataDir, "folder for data.ini and recorder files");
  // Unchecked, "-1" would wrap round to the largest seed.
  const CLI::Validator wholeNumber(
      [](std::string& v) {
        // A CLI11 validator returns an empty text to accept a value, and any other text is the
        // error shown.
        return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos
                   ? std::string()
                   : "takes a whole number from 0 up, not " + v;
      },
      "UINT");
  app.add_option("--seed", seed, "random seed")->check(wholeNumber);
  app.add_option("--frames", frames, "frames to run")->check(CLI::Range(0LL, 100000000LL));
  app.add_option("--frame-us", frameUs, "fixed frame duration in microseconds")
      ->check(CLI::Range(1LL, 10000000LL));
  app.add_option("--fps", fps, "fixed frame rate")->check(CLI::Range(0.1, 100000.0));
  app.add_option("--set", sets, "NAME=VALUE: a shared value set after the first scene's code");
  app.add_option("--script", scriptPath,
                 "script file: FRAME ACTION [ARGS] [@-Nms] per line; @-Nms: the event happened N "
                 "ms before FRAME began (delivered late; up to 250 ms judged at its own moment)");
  app.add_option("--trace", traceSpec, "fields to print after each frame, or all");
  app.add_option("--trace-every", traceEvery, "print every N-th frame (and the last)")
      ->check(CLI::Range(1LL, 100000000LL));
  app.add_option("--stop-at-scene", stopAtScene, "stop after the frame that enters this scene");
  app.add_option("--screenshot", shots, "FRAME=FILE.png: render that frame to a picture");
  app.add_option("--assets", assetDir, "asset folder (configuration, replacement files)");
  app.add_flag("--autoplay", autoplay, "a perfect player presses the lane keys");
  app.add_option("--audio-latency-ms", audioLatencyMs,
                 "the sound reaches the ear N ms later than the audio device reports")
      ->check(CLI::Range(0.0, 5000.0));
  std::string songId;
  app.add_option("--song", songId, "ID: start the level of this song of the library in --data");
  std::vector<std::string> charts;
  app.add_option("--chart", charts, "LEVEL=FILE: play a recorder or chart file for that level");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help by throwing, with exit code 0, so that case prints the help and
    // succeeds.
    if (e.get_exit_code() == 0) {
      std::cout << app.help();
      return 0;
    }
    return usageError(e.what());
  }
  // What the option parser lets through but the run cannot use.
  if (!std::isfinite(fps)) return usageError("--fps takes a frame rate from 0.1 to 100000");
  // The whole list is built before the loop looks at it, so all these checks run and the first
  // problem in list order is reported. A missing --data folder may therefore be created even when
  // a later check fails.
  for (const std::string& problem :
       {dataDir.empty() ? std::string() : checkDataDir(dataDir), checkAssetDir(assetDir),
        scriptPath.empty() ? std::string() : checkScriptPath(scriptPath),
        stopAtScene.empty() ? std::string() : checkSceneName("--stop-at-scene", stopAtScene)})
    if (!problem.empty()) return usageError(problem);
  // "all" is no field name and would be taken for an entity field, so it skips the checks.
  if (traceSpec != "all")
    for (const std::string& field : splitComma(traceSpec))
      if (auto problem = checkTraceField(field); !problem.empty()) return usageError(problem);

  // NaN compares false with both ends of a range, so a range test alone need not stop it.
  if (!std::isfinite(audioLatencyMs)) return usageError("--audio-latency-ms takes a number of ms");
  Script script;
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) return usageError("cannot read script " + scriptPath);
    std::stringstream ss;
    ss << in.rdbuf();
    // 64u << 20 is 67108864 bytes, or 64 MiB. The size is measured after the whole file has been
    // read into memory.
    if (ss.str().size() > (64u << 20)) return usageError("script too large: " + scriptPath);
    std::string err;
    auto parsed = parseScript(ss.str(), err);
    if (!parsed) return usageError(scriptPath + ": " + err);
    script = std::move(*parsed);
    // Scene names in the script are checked before the run, so a wrong goto late in a script fails
    // at once instead of after many frames.
    for (const Action& a : script.actions)
      if (a.type == Action::Type::Goto)
        if (auto problem =
                checkSceneName(scriptPath + ": line " + std::to_string(a.line) + ": goto", a.text);
            !problem.empty())
          return usageError(problem);
  }
  // Keyed by frame, so a second --screenshot for the same frame replaces the first.
  std::map<long long, std::string> shotAt;
  for (const std::string& s : shots) {
    long long frame = 0;
    std::string file;
    if (auto problem = checkScreenshot(s, frames, frame, file); !problem.empty())
      return usageError(problem);
    shotAt[frame] = file;
  }
  LaunchSettings launch;
  for (const std::string& s : sets)
    if (auto problem = addSetting(launch, s); !problem.empty())
      return usageError("--set " + s + ": " + std::move(problem));
  launch.songId = songId;
  for (const std::string& c : charts) {
    const auto eq = c.find('=');
    const std::optional<int> level = chartLevel(c);
    if (!level) return usageError("--chart takes LEVEL=FILE with a level from 1 to 10: " + c);
    // A level was only returned if the text has an '=' with something after it, so eq + 1 lies
    // inside the text.
    RecorderRead read = readRecorderFile(c.substr(eq + 1));
    if (!read.file) return usageError("--chart " + c.substr(eq + 1) + ": " + read.error);
    // Played as the level controller would play it, but said: the run is not a valid chart's.
    if (const ChartStats s = chartStats(read.file->chart); !s.valid)
      std::cerr << "kestrune-sim: --chart " << c.substr(eq + 1)
                << " is refused by kestrune-chart check: " << s.error << "; played as it is\n";
    // The chart is moved out here, so anything that still needs to read it has to come before
    // this.
    playChartInstead(*level, std::move(read.file->chart));
  }
  // A folder of the run's own, without --data: gone again when the run ends, on every way out.
  struct OwnFolder {
    // An empty path means there is nothing to remove. Since ownFolder is declared before the host,
    // it is destroyed after it, and the folder goes only once the host is gone.
    std::string path;
    ~OwnFolder() {
      // The error code form of remove_all reports file system failures without throwing, which
      // matters inside a destructor.
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } ownFolder;
  if (dataDir.empty()) {
    // Clock and random number together keep runs that start at the same time from sharing a
    // folder.
    std::random_device rd;
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dataDir = (std::filesystem::temp_directory_path() /
               ("kestrune-sim-" + std::to_string(stamp) + "-" + std::to_string(rd())))
                  .string();
    // Set only in this branch, so a folder given with --data is never deleted.
    ownFolder.path = dataDir;
  }

  // The folder's replacement WAV files stand in for the built-in sounds, as in the game.
  setAssetDir(assetDir);
  HeadlessHost host(dataDir, seed);
  host.game().canQuit = true;  // the run ends as the window would close
  // The option is in milliseconds and the audio service takes seconds, so 80 becomes 0.08.
  host.audio.unreportedSeconds = audioLatencyMs / 1000;
  host.game().config = loadConfig(assetDir + "/kestrune.cfg");
  if (auto problem = launchGame(host.game(), launch); !problem.empty())
    return usageError("--song " + songId + ": " + problem + " (" + dataDir + ")");

  Run run{host, traceSpec == "all" ? traceAllFields() : splitComma(traceSpec), {}};
  // Events logged while the game was launched come before the first frame. They are set aside and
  // shown with frame 1, as clearing the log would otherwise lose them.
  std::vector<std::string> pendingEvents = host.log.events();
  host.log.clear();
  std::unique_ptr<AutoplayHook> bot = autoplay ? makeAutoplay() : nullptr;

  // --fps keeps exact time as the default rate does: whole microseconds spread over the frames.
  FrameLengths fpsLengths;
  // Index of the first action not yet handled. It only moves forward, which is why the actions
  // must be sorted by frame.
  std::size_t next = 0;
  // The sort has to be stable: actions of one frame keep their order in the script, so a press
  // written before a release still reaches the game first.
  std::stable_sort(script.actions.begin(), script.actions.end(),
                   [](const Action& a, const Action& b) { return a.frame < b.frame; });
  std::map<long long, std::vector<InputEvent>> later;  // releases of taps
  Point held{-1, -1};
  std::string lastScene = host.scene().name();
  std::set<std::string> answered;  // trace fields that were not null at least once
  long long lateTaken = 0;         // events older than the bound, taken as of their delivery
  // Frames count from 1, as in the script and in --screenshot. With --frames 0 the loop does not
  // run at all.
  for (long long f = 1; f <= frames; ++f) {
    // Releases left over from taps in the previous frame come first, ahead of this frame's own
    // actions. Reading later[f] creates an empty entry if there was none, and the erase below
    // removes it again.
    std::vector<InputEvent> events = std::move(later[f]);
    later.erase(f);
    for (; next < script.actions.size() && script.actions[next].frame <= f; ++next) {
      const Action& a = script.actions[next];
      // Earlier frames have already consumed their actions, so only a frame number below 1 could
      // be skipped here.
      if (a.frame < f) continue;
      // The events of a delayed action happened that long before this frame began.
      const std::size_t firstNew = events.size(), firstLater = later[f + 1].size();
      // Milliseconds become whole microseconds: 12.5 gives 12500, and an action without a delay
      // gives 0.
      const auto age = static_cast<std::int64_t>(std::llround(a.lateMs * 1000));
      InputEvent ev;
      switch (a.type) {
        case Action::Type::Press:
          events.push_back(keyDown(a.key));
          break;
        case Action::Type::Release:
          events.push_back(keyUp(a.key));
          break;
        case Action::Type::Down:
          events.push_back(pointerDown(a.x, a.y));
          break;
        case Action::Type::Up:
          events.push_back(pointerUp(a.x, a.y));
          break;
        case Action::Type::Move:
          events.push_back(pointerMove(a.x, a.y));
          break;
        case Action::Type::RDown:
        case Action::Type::RUp:
          ev.type = a.type == Action::Type::RDown ? InputEvent::Type::RightDown
                                                  : InputEvent::Type::RightUp;
          ev.x = a.x;
          ev.y = a.y;
          events.push_back(ev);
          break;
        // The press goes into this frame and the release into the next, so the game sees the
        // pointer held across a frame boundary.
        case Action::Type::Tap:
          events.push_back(pointerDown(a.x, a.y));
          later[f + 1].push_back(pointerUp(a.x, a.y));
          break;
        case Action::Type::TapOn:
        case Action::Type::HoldOn: {
          // The entity is looked up when the action is due, not when the script is read, so it is
          // found as it stands just before frame f runs.
          Entity* e = selectEntity(host.scene(), a);
          // Finding no entity ends the run with the script's line and the frame, rather than
          // letting the script carry on without the tap.
          if (!e)
            return usageError(scriptPath + ": line " + std::to_string(a.line) + ": no awake " +
                              a.text + " to tap in frame " + std::to_string(f));
          // The point is computed once. A tap is released in the next frame at this same point,
          // even if the entity has moved by then.
          Point p = screenPointOf(host.scene(), *e);
          events.push_back(pointerDown(p.x, p.y));
          if (a.type == Action::Type::TapOn)
            later[f + 1].push_back(pointerUp(p.x, p.y));
          else
            held = p;
          break;
        }
        case Action::Type::SlideOff:
          // Far outside the screen, so the pointer is over nothing.
          events.push_back(pointerMove(-10000, -10000));
          held = {-1, -1};
          break;
        case Action::Type::OsPause:
          ev.type = InputEvent::Type::OsPause;
          events.push_back(ev);
          break;
        // Both answer the dialog opened last, by its id. They differ only in ok, which is false
        // for a cancel.
        case Action::Type::Dialog:
        case Action::Type::DialogCancel:
          ev.type = InputEvent::Type::DialogResult;
          ev.dialogId = host.dialog.lastId();
          ev.ok = a.type == Action::Type::Dialog;
          ev.text = a.text;
          events.push_back(ev);
          break;
        // Acts on the game directly and adds no event, so the age stamping below has nothing to do
        // for it.
        case Action::Type::Goto:
          host.game().gotoScene(a.text);
          break;
      }
      // Only the events this action added are stamped, and those of earlier actions in the frame
      // keep their own age. Without firstNew, the last action's delay would overwrite all the
      // others.
      for (std::size_t i = firstNew; i < events.size(); ++i) events[i].ageMicros = age;
      std::vector<InputEvent>& next1 = later[f + 1];
      // A tap's release gets the same age as its press. With a delay of 20 ms both lie 20 ms
      // before their own frame, so the time between them is unchanged.
      for (std::size_t i = firstLater; i < next1.size(); ++i) next1[i].ageMicros = age;
    }
    // Runs once per frame, after all actions have been stamped and before the autoplay events
    // join, so the late count covers scripted events only.
    lateTaken += ageEvents(events, 0);
    if (bot) {
      // The autoplay reads the game as the previous frame left it, and its events follow the
      // scripted ones.
      auto more = bot->frameInput(host.game());
      events.insert(events.end(), more.begin(), more.end());
    }
    // --frame-us wins over --fps, and 0 leaves the length to the host. At 60 frames a second a
    // frame lasts 16666.67 microseconds, which is no whole number, so fpsLengths lives across the
    // loop and is asked once per frame.
    host.frame(events, frameUs > 0 ? frameUs : fps > 0 ? fpsLengths.next(fps) : 0);
    // Launch events come first, then those logged by this frame. After frame 1 the pending list
    // stays empty.
    run.frameEvents = std::move(pendingEvents);
    pendingEvents.clear();
    for (const std::string& e : host.log.events()) run.frameEvents.push_back(e);
    // Without this, each line would repeat the events of all frames before it.
    host.log.clear();

    // A quit the player asked for ends the run as it ends the game's window.
    bool last = f == frames || host.game().quitRequested();
    // Stopping takes a change into the scene. A run that starts in it goes on until the scene has
    // been left and entered again, so lastScene must be updated only after this test.
    bool stop =
        host.game().quitRequested() ||
        (!stopAtScene.empty() && host.scene().name() == stopAtScene && lastScene != stopAtScene);
    lastScene = host.scene().name();
    // The last frame is printed even when it is no multiple: with --trace-every 3 and 10 frames,
    // lines appear for 3, 6, 9 and 10.
    if (!run.fields.empty() && (f % traceEvery == 0 || last || stop)) {
      ordered_json line = ordered_json::object();
      for (const std::string& field : run.fields) line[field] = fieldValue(run, field);
      std::cout << line.dump() << "\n";
      // Remembers each field that had a value, for the check after the loop that tells a misspelt
      // entity field from one that was null only at times.
      for (const std::string& field : run.fields)
        if (!line[field].is_null()) answered.insert(field);
    }
    // Drawn after the frame has run and before the stop below, so the frame that ends a run can
    // still be pictured. A run that ends earlier makes no picture and reports no error for it.
    if (auto it = shotAt.find(f); it != shotAt.end()) {
      std::string err;
      if (!saveScreenshot(host.game().draw(), it->second, assetDir, err))
        return usageError("screenshot " + it->second + ": " + err);
    }
    if (stop) break;
  }
  // Pushes the trace out before anything goes to the error stream, so the messages below follow
  // the last line when both share a terminal.
  std::cout.flush();
  if (lateTaken > 0)
    std::cerr << "kestrune-sim: " << lateTaken << " event(s) delivered more than "
              << kMaxInputAgeMicros / 1000 << " ms late, taken as of their delivery\n";
  // An entity field that no entity answered to all run long is most likely misspelt.
  if (traceSpec != "all")
    for (const std::string& field : run.fields)
      if (isEntityField(field) && !answered.count(field))
        return usageError("--trace " + field + ": no such value, and no entity had such a field");
  // A run ended early by a quit or by --stop-at-scene succeeds just like one that ran all its
  // frames.
  return 0;
}

}  // namespace kes::sim

// The command-line fuzz target calls kes::sim::main itself.
#ifndef KES_SIM_NO_MAIN
int main(int argc, char** argv) { return kes::sim::main(argc, argv); }
#endif
