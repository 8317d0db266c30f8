// kestrune-chart: checks, measures, generates, renders and imports the game's charts.
#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"
#include "charts/generator.hpp"
#include "charts/import.hpp"
#include "tools/chart/commands.hpp"

namespace kes {
namespace {

// Parses a command line, runs the one subcommand it names and returns that command's exit code.
// main binds every option to a local variable, parses, then hands the values to a function here or
// to one declared in commands.hpp. check and stats share runCheck, which gathers files and
// built-in charts as Targets and puts each readable one through chartStats. runGenerate and
// runImport write to the same folder by default and are linked by its list of recorded levels:
// import adds a level to it, and generate leaves listed levels alone unless forced.
nlohmann::ordered_json statsJson(const std::string& file, int level, const ChartStats& s) {
  // An empty optional becomes null, so these keys are present in every line whatever the chart
  // lacks.
  auto opt = [](const auto& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j;
  j["file"] = file;
  // Level 0 stands for a chart read from a file, and the key is then left out.
  if (level) j["level"] = level;
  j["entries"] = s.entries;
  j["first_time"] = opt(s.firstTime);
  j["last_note"] = opt(s.lastNote);
  j["end_marker"] = opt(s.endMarker);
  // Turns a time counted at 60 to the second into seconds with one decimal: 125 / 6 is 20.83,
  // rounded to 21, then divided by 10 to give 2.1.
  j["end_marker_s"] = s.endMarker ? nlohmann::ordered_json(std::round(*s.endMarker / 6.0) / 10.0)
                                  : nlohmann::ordered_json(nullptr);
  j["codes"] = {s.codes[0], s.codes[1], s.codes[2], s.codes[3], s.codes[4]};
  j["smallest_gap"] = opt(s.smallestGap);
  j["median_gap"] = opt(s.medianGap);
  j["valid"] = s.valid;
  j["error"] = s.valid ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s.error);
  return j;
}

// Holds either a chart or the reason it could not be read. runCheck tells the two apart by whether
// `chart` is set.
struct Target {
  std::string name;
  int level = 0;  // for built-in charts
  std::optional<ChartText> chart;
  std::string readError;
};

// Lists the built-in charts first, then the files in the order given. An unreadable file still
// gets an entry, so it is reported in its place and does not stop the others.
std::vector<Target> targets(const std::vector<std::string>& files, bool builtin) {
  std::vector<Target> out;
  if (builtin) {
    for (int level = 1; level <= 10; ++level) {
      Target t;
      t.name = std::to_string(builtinTrack(level)) + ".txt";
      t.level = level;
      // Dereferenced without a test, so this relies on every level from 1 to 10 having a chart.
      t.chart = *builtinChart(level);
      out.push_back(std::move(t));
    }
  }
  for (const std::string& f : files) {
    Target t;
    t.name = f;
    auto read = readRecorderFile(f);
    if (read.file) {
      t.chart = std::move(read.file->chart);
    } else {
      t.readError = read.error;
    }
    out.push_back(std::move(t));
  }
  return out;
}

// Serves both check (text) and stats (JSON). One invalid or unreadable chart makes the exit code
// 1, yet every target is still printed.
int runCheck(const std::vector<std::string>& files, bool builtin, bool asJson) {
  int rc = 0;
  for (const Target& t : targets(files, builtin)) {
    ChartStats s;
    if (t.chart) {
      s = chartStats(*t.chart);
    } else {
      // Relies on a fresh ChartStats not being valid: the unreadable file then takes the same path
      // as an invalid chart, with the read error as its message.
      s.error = t.readError;
    }
    if (!s.valid) rc = 1;
    if (asJson) {
      const auto j = statsJson(t.name, t.level, s);
      std::cout << j.dump() << "\n";
    } else {
      std::cout << (t.level ? "level " + std::to_string(t.level) + " (" + t.name + ")" : t.name)
                << ": "
                << (s.valid ? "valid, " + std::to_string(s.entries) + " entries"
                            : "invalid: " + s.error)
                << "\n";
    }
  }
  return rc;
}

// `onlyLevel` 0 means all ten. A level that fails sets the exit code to 1 and the loop goes on to
// the next.
int runGenerate(const std::string& dir, int onlyLevel, bool verbose, bool force) {
  int rc = 0;
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(dir, ec);
  // Read from the output folder itself, so with --out-dir it is that folder's list that counts,
  // not the one in the source tree.
  const auto recorded = recordedLevels(dir);
  for (int level = 1; level <= 10; ++level) {
    if (onlyLevel && level != onlyLevel) continue;
    // A kept chart is a normal outcome and leaves the exit code as it is.
    if (recorded.count(level) && !force) {
      std::cout << "level " << level << ": recorded chart kept (--force overwrites it)\n";
      continue;
    }
    const LevelSong& song = *levelSong(level);
    auto g = generateChart(song);
    const ChartStats s = chartStats(g.chart);
    const std::string name = std::to_string(song.track) + ".txt";
    // Tested before the write, so an invalid result never replaces the chart file already there.
    if (!s.valid) {
      std::cerr << "level " << level << ": generated chart is invalid: " << s.error << "\n";
      rc = 1;
      continue;
    }
    std::string error;
    // `name` serves twice: as the file's name and as the section name inside the text.
    if (!writeFileAtomic(std::filesystem::path(dir) / name, recorderText(name, g.chart), &error)) {
      std::cerr << error << "\n";
      rc = 1;
      continue;
    }
    std::cout << "level " << level << ": " << name << ", " << s.entries << " entries, "
              << song.beatsPerMinute() << " BPM\n";
    if (verbose) {
      for (const auto& line : g.log) std::cout << "  " << line << "\n";
    }
  }
  return rc;
}

// `out` is taken by value because an empty one is replaced below with the level's own path. A bad
// level or destination returns 2 before the recording is read; a failure to read, import or write
// returns 1.
int runImport(const std::string& file, int level, bool fix, std::string out) {
  if (level < 1 || level > 10) {
    std::cerr << "level must be 1 to 10\n";
    return 2;
  }
  if (!out.empty()) {
    // Only a regular file (or a link to one) is ever replaced: never a device, FIFO or folder.
    std::string why;
    // An empty path means there is no usable target, and `why` then says so. A target that does
    // not exist yet passes the test below.
    const auto target = writeTarget(out, &why);
    std::error_code ec;
    const auto st = std::filesystem::status(target, ec);
    if (target.empty() || (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))) {
      std::cerr << "kestrune-chart: --out " << out << ": "
                << (target.empty() ? why : target.string() + " exists and is not a regular file")
                << "\n";
      return 2;
    }
  }
  auto read = readRecorderFile(file);
  if (!read.file) {
    std::cerr << file << ": " << read.error << "\n";
    return 1;
  }
  auto r = importRecording(read.file->chart, fix);
  // Printed before the result is tested, so a refused recording also shows the changes listed for
  // it.
  for (const auto& c : r.changes) std::cout << c << "\n";
  if (!r.ok) {
    std::cerr << file << ": refused: " << r.error << "\n";
    return 1;
  }
  // The section name comes from the level's track even when --out gives the file another name.
  const std::string name = std::to_string(builtinTrack(level)) + ".txt";
  const auto dataDir = std::filesystem::path(KES_SOURCE_DIR) / "charts" / "data";
  // Must be noted before the next line fills `out`, since afterwards the two cases look alike.
  // Only a write to the level's own file marks the level as recorded; a copy made with --out does
  // not.
  const bool builtinFile = out.empty();
  if (builtinFile) out = (dataDir / name).string();
  std::string error;
  if (!writeFileAtomic(out, recorderText(name, r.chart), &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  // The generator must not overwrite a chart an author recorded.
  if (builtinFile && !markRecorded(dataDir, level, error)) std::cerr << error << "\n";
  // Also reached when the level could not be marked: the chart is already written, so that error
  // is printed and the exit code stays 0.
  std::cout << "wrote " << out << ": " << r.chart.entries() << " entries\n";
  return 0;
}

}  // namespace
}  // namespace kes

int main(int argc, char** argv) {
  using namespace kes;
  CLI::App app{"kestrune-chart: the game's charts and level tracks"};
  app.footer(
      "\nThe built-in charts live in the source tree's charts/data/ (import writes there unless\n"
      "--out is given); a recorder file is the chart recorder's NNN.txt from the game's data\n"
      "folder. It reads no environment variable; exit codes: 0 done, 1 a bad chart or file,\n"
      "2 a bad argument.");
  // Exactly one subcommand must be given, which is why the chain of tests after parsing can stop
  // at the first match.
  app.require_subcommand(1);
  std::vector<std::string> files;
  bool builtin = false;

  auto* check = app.add_subcommand("check", "check charts against the validity rules");
  check->add_option("FILE", files, "recorder or chart files");
  check->add_flag("--builtin", builtin, "check the ten built-in charts");

  std::vector<std::string> statFiles;
  bool statBuiltin = false;
  auto* stats = app.add_subcommand("stats", "print each chart's figures as one JSON line");
  stats->add_option("FILE", statFiles, "recorder or chart files");
  stats->add_flag("--builtin", statBuiltin, "the ten built-in charts");

  // The same folder import writes to by default. It is set before the option is added because
  // capture_default_str copies the current value into the help text.
  std::string genDir = std::string(KES_SOURCE_DIR) + "/charts/data";
  int genLevel = 0;
  bool genVerbose = false;
  auto* generate =
      app.add_subcommand("generate", "write the built-in chart files from their recipes");
  generate->add_option("--out-dir", genDir, "folder for the files")->capture_default_str();
  // The range shuts out 0, so a 0 in genLevel can only mean that the option was not given.
  generate->add_option("--level", genLevel, "only this level")->check(CLI::Range(1, 10));
  generate->add_flag("-v,--verbose", genVerbose, "show what the fitting changed");
  bool genForce = false;
  generate->add_flag("--force", genForce, "also overwrite charts listed in recorded.txt");

  int renderLevel = 0;
  std::string renderOut;
  bool clicks = false;
  auto* render = app.add_subcommand("render", "write a level's track as a WAV file");
  render->add_option("LEVEL", renderLevel, "level 1-10")->required()->check(CLI::Range(1, 10));
  render->add_option("FILE", renderOut, "WAV file to write")->required();
  render->add_flag("--clicks", clicks, "add a click on every chart note");

  std::string soundNameArg, soundOut;
  auto* sound = app.add_subcommand("sound", "write one of the game's sounds as a WAV file");
  sound->add_option("NAME", soundNameArg, "snd_fail, snd_gg, snd_traniscion or a track number")
      ->required();
  sound->add_option("FILE", soundOut, "WAV file to write")->required();

  std::vector<int> statLevels;
  auto* musicStats =
      app.add_subcommand("music-stats", "measure the level tracks, one JSON line each");
  // The range is checked for each level in the list. An empty list is passed on and means all
  // levels.
  musicStats->add_option("LEVEL", statLevels, "levels 1-10 (all when none)")
      ->check(CLI::Range(1, 10));

  std::string importFile, importOut;
  int importLevel = 0;
  bool fix = false;
  auto* import = app.add_subcommand("import", "turn a recorder file into a level's chart file");
  import->add_option("RECORDER_FILE", importFile, "the recorder's file")->required();
  import->add_option("LEVEL", importLevel, "level 1-10")->required()->check(CLI::Range(1, 10));
  import->add_flag("--fix", fix, "sort by time, drop repeated times, end with one end marker");
  import->add_option("--out", importOut, "write here instead of the level's file in charts/data");

  auto* song = app.add_subcommand("song", "the player's own songs in the game's data folder");
  // `song` alone is refused during parsing; one of its own subcommands must follow.
  song->require_subcommand(1);
  std::string songData;
  std::vector<std::string> songPaths, songPicks;
  std::string songId;
  bool songJsonOut = false;
  // All the song subcommands write to the same songData. They cannot clash, as only one of them is
  // accepted per run.
  auto dataOption = [&songData](CLI::App* c) {
    c->add_option("--data", songData, "the game's data folder (default: the game's own)");
  };
  auto* songAdd = song->add_subcommand("add", "add songs: audio files, song folders, archives");
  songAdd->add_option("PATH", songPaths, "audio file, song folder, .zip or .osz")->required();
  songAdd->add_option("--chart", songPicks, "DIFFICULTY=NAME: the song's chart for a difficulty");
  dataOption(songAdd);
  auto* songList = song->add_subcommand("list", "the songs, one JSON line each");
  dataOption(songList);
  auto* songShow = song->add_subcommand("show", "a song and its charts");
  songShow->add_option("ID", songId, "the song's id")->required();
  songShow->add_flag("--json", songJsonOut, "as JSON, every note as [seconds, lane]");
  dataOption(songShow);
  std::string songDifficultyName;
  auto* songRechart = song->add_subcommand("rechart", "make a song's charts again from its audio");
  songRechart->add_option("ID", songId, "the song's id")->required();
  songRechart->add_option("--difficulty", songDifficultyName,
                          "EASY, HARD or INSANE (all when none)");
  dataOption(songRechart);
  auto* songRemove = song->add_subcommand("remove", "remove a song, its charts and records");
  songRemove->add_option("ID", songId, "the song's id")->required();
  dataOption(songRemove);

  std::string autoAudio, autoDifficulty, autoOut;
  bool autoJson = false;
  auto* autochart =
      app.add_subcommand("autochart", "make charts from a song's audio (WAV, FLAC, Ogg)");
  autochart->add_option("AUDIO", autoAudio, "the song's audio file")->required();
  autochart->add_option("--difficulty", autoDifficulty, "EASY, HARD or INSANE (all when none)");
  // The flag's pointer is kept so that --out can exclude it: giving both is a parse error and ends
  // with code 2.
  auto* autoJsonFlag = autochart->add_flag("--json", autoJson, "one JSON line per difficulty");
  autochart->add_option("--out", autoOut, "write the chart text of one difficulty here")
      ->excludes(autoJsonFlag);
  std::vector<std::string> evalFolders;
  auto* autoEval = app.add_subcommand(
      "autochart-eval",
      "make charts from the level tracks and measure them against the built-in charts");
  autoEval->add_option("SONG_FOLDER", evalFolders, "song folders with their own charts");

  // One line and the tool's own usage code, 2, for every bad command line (CLI11 would exit
  // with codes of its own, 105 or 106, beside the tool's).
  try {
    // The bound variables get their values here; before this they hold only defaults. Help
    // requests also arrive as a ParseError, told apart by an exit code of 0.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    std::cerr << "kestrune-chart: " << e.what() << "\n";
    return 2;
  }
  // The two commands differ only in which variables they filled and in the output form: stats
  // prints JSON, check prints text.
  if (check->parsed() || stats->parsed()) {
    const bool json = stats->parsed();
    auto& f = json ? statFiles : files;
    const bool b = json ? statBuiltin : builtin;
    // Neither the files nor --builtin is required on its own, so the parser cannot refuse a line
    // with neither; that is done here, with the same code 2.
    if (f.empty() && !b) {
      std::cerr << "give chart files or --builtin\n";
      return 2;
    }
    return runCheck(f, b, json);
  }
  if (generate->parsed()) return runGenerate(genDir, genLevel, genVerbose, genForce);
  if (render->parsed()) return runRender(renderLevel, renderOut, clicks);
  if (sound->parsed()) return runSound(soundNameArg, soundOut);
  if (musicStats->parsed()) return runMusicStats(statLevels);
  if (autochart->parsed()) return runAutochart(autoAudio, autoDifficulty, autoJson, autoOut);
  if (autoEval->parsed()) return runAutochartEval(evalFolders);
  if (import->parsed()) return runImport(importFile, importLevel, fix, importOut);
  // The nested commands are tested through their own pointers, so `song` itself needs no branch.
  if (songAdd->parsed()) return runSongAdd(songPaths, songData, songPicks);
  if (songList->parsed()) return runSongList(songData);
  if (songShow->parsed()) return runSongShow(songId, songData, songJsonOut);
  if (songRemove->parsed()) return runSongRemove(songId, songData);
  if (songRechart->parsed()) return runSongRechart(songId, songDifficultyName, songData);
  // Every subcommand has a branch above and the parser insists on one, so this is only a fallback,
  // using the code for a bad command line.
  return 2;
}
