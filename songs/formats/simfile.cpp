// Simfiles (.sm and .ssc): tags, step types, difficulties and the rows of each chart.
#include <cmath>
#include <map>

#include "songs/formats/beat_clock.hpp"
#include "songs/formats/formats.hpp"
#include "songs/formats/text.hpp"

namespace kes {

namespace {

using formats::SimfileTiming;

// `value` points into the stripped text that tags() fills, so that string must outlive the tag and
// stay unchanged.
struct Tag {
  std::string name;  // upper case
  std::string_view value;
};

// The #NAME:value; tags of a simfile, comments left out. A value whose ';' is missing ends
// where a line starts with the next '#'.
std::vector<Tag> tags(std::string_view text, std::string& stripped) {
  // The comment-free copy goes into the caller's string because the returned values are views of
  // it; a local string would leave them dangling.
  stripped.clear();
  stripped.reserve(text.size());
  for (auto line : formats::lines(text)) {
    const auto comment = line.find("//");
    stripped.append(line.substr(0, comment));
    // Every line ends in '\n' whatever ending the file used, which the search for "\n#" below
    // relies on.
    stripped.push_back('\n');
  }
  std::vector<Tag> out;
  std::string_view rest(stripped);
  for (;;) {
    const auto hash = rest.find('#');
    if (hash == std::string_view::npos) break;
    rest.remove_prefix(hash + 1);
    const auto colon = rest.find_first_of(":;");
    if (colon == std::string_view::npos) break;
    std::string name = formats::lower(formats::trim(rest.substr(0, colon)));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A tag such as "#NAME;" has no value and is skipped; without this check the search for a
    // value would run on into the following tag.
    if (rest[colon] == ';') {
      rest.remove_prefix(colon + 1);
      continue;
    }
    rest.remove_prefix(colon + 1);
    auto end = rest.find(';');
    const auto nextTag = rest.find("\n#");
    // npos is the largest value, so this also covers a missing ';'. With neither found, the value
    // runs to the end of the text.
    if (nextTag < end) end = nextTag;
    out.push_back({name, rest.substr(0, end)});
    // The ';' or newline itself stays in `rest`; the next search for '#' steps over it.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  return out;
}

// "beat=value,beat=value"; entries that do not parse are counted in `bad`.
std::vector<std::pair<double, double>> pairs(std::string_view value, std::size_t& bad) {
  // "0=120,16=150" gives (0, 120) and (16, 150). The order of the file is kept, and empty entries,
  // as after a trailing comma, are skipped without being counted.
  std::vector<std::pair<double, double>> out;
  for (auto entry : formats::split(value, ',')) {
    entry = formats::trim(entry);
    if (entry.empty()) continue;
    const auto eq = entry.find('=');
    // Without '=' the whole entry is tried as the beat, but `amount` stays empty, so the entry is
    // still counted as bad.
    const auto beat = formats::number(entry.substr(0, eq));
    const auto amount =
        eq == std::string_view::npos ? std::nullopt : formats::number(entry.substr(eq + 1));
    if (!beat || !amount) {
      ++bad;
      continue;
    }
    out.emplace_back(*beat, *amount);
  }
  return out;
}

// Sets a timing tag; false when the tag is not one.
bool timingTag(const Tag& tag, SimfileTiming& timing, std::size_t& bad) {
  if (tag.name == "OFFSET") {
    // An offset that does not parse or is too large leaves the earlier one in place. The tag still
    // counts as a timing tag, so the caller looks no further.
    if (auto v = formats::number(tag.value); v && std::fabs(*v) < kMaxNoteSeconds) {
      timing.offset = *v;
    } else {
      ++bad;
    }
    return true;
  }
  // The list tags differ only in where their pairs go. The chosen list is replaced as a whole, so
  // a repeated tag overrides the earlier one instead of adding to it.
  std::vector<std::pair<double, double>>* list = nullptr;
  if (tag.name == "BPMS") list = &timing.bpms;
  if (tag.name == "STOPS" || tag.name == "FREEZES") list = &timing.stops;
  if (tag.name == "DELAYS") list = &timing.delays;
  if (tag.name == "WARPS") list = &timing.warps;
  if (tag.name == "FAKES") list = &timing.fakes;
  if (!list) return false;
  *list = pairs(tag.value, bad);
  return true;
}

// The number of columns a step type has, upper or lower case alike; 0 for a type not listed, which
// makes readSimfile leave the chart out with a warning.
int columnsOf(std::string_view stepsType) {
  static const std::map<std::string, int> kColumns{
      {"dance-single", 4},     {"dance-double", 8}, {"dance-couple", 8},    {"dance-solo", 6},
      {"dance-threepanel", 3}, {"pump-single", 5},  {"pump-halfdouble", 6}, {"pump-double", 10},
      {"pump-couple", 10},     {"kb7-single", 7}};
  const auto it = kColumns.find(formats::lower(formats::trim(stepsType)));
  return it == kColumns.end() ? 0 : it->second;
}

// Turns the difficulty names of the table into ranks. The meter counts only when the name is not
// found: "Edit" with meter 7 is Hard, while "Easy" with meter 12 stays Easy.
int rankOf(std::string_view difficulty, double meter) {
  static const std::map<std::string, int> kRanks{
      {"beginner", kRankBeginner}, {"easy", kRankEasy},     {"basic", kRankEasy},
      {"light", kRankEasy},        {"medium", kRankMedium}, {"standard", kRankMedium},
      {"another", kRankMedium},    {"trick", kRankMedium},  {"hard", kRankHard},
      {"heavy", kRankHard},        {"maniac", kRankHard},   {"challenge", kRankChallenge},
      {"expert", kRankChallenge},  {"oni", kRankChallenge}, {"smaniac", kRankChallenge}};
  const auto it = kRanks.find(formats::lower(formats::trim(difficulty)));
  if (it != kRanks.end()) return it->second;
  // An edit chart (or an unknown name) is rated by its meter.
  if (meter <= 3) return kRankEasy;
  if (meter <= 6) return kRankMedium;
  if (meter <= 9) return kRankHard;
  return kRankChallenge;
}

// A chart as collected from the tags, before its step type is checked or its beats are timed.
// `notes` is a view of the stripped text held by readSimfile. `ownTiming` tells whether the
// chart's own timing or the song's shared clock applies.
struct RawChart {
  std::string stepsType, description, difficulty, chartName;
  double meter = 0;
  std::string_view notes;
  SimfileTiming timing;
  bool ownTiming = false;
};

// The notes of one chart's rows: taps, hold and roll heads and lifts; not tails, mines, fakes.
void readRows(const RawChart& raw, int columns, const formats::BeatClock& clock,
              ImportedChart& chart, std::size_t& badRows) {
  // Couple and routine charts hold each player's part after '&': the first is read.
  std::string_view data = raw.notes.substr(0, raw.notes.find('&'));
  int measure = 0;
  for (auto measureText : formats::split(data, ',')) {
    std::vector<std::string> rows;
    for (auto line : formats::lines(measureText)) {
      line = formats::trim(line);
      if (line.empty()) continue;
      // Keysounds and attacks ("1[3]", "2{...}") follow a note's character: left out.
      std::string row;
      int depth = 0;
      for (char c : line) {
        // The depth rises before a character is kept and falls after, so neither bracket gets into
        // the row: "1[3]000" becomes "1000".
        if (c == '[' || c == '{') ++depth;
        if (depth == 0 && c != ' ' && c != '\t') row.push_back(c);
        if ((c == ']' || c == '}') && depth > 0) --depth;
      }
      // A row of the wrong width is left out before the rows are counted.
      if (static_cast<int>(row.size()) == columns) {
        // Rows are gathered for the whole measure first, because the beat of each one depends on
        // how many there are.
        rows.push_back(std::move(row));
      } else {
        ++badRows;
      }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // A measure is 4 beats shared evenly by its rows: row 3 of 8 in measure 2 falls on 8 + 1.5 =
      // beat 9.5. Both count from 0.
      const double beat =
          4.0 * measure + 4.0 * static_cast<double>(r) / static_cast<double>(rows.size());
      std::optional<double> seconds;
      // Kept apart from `seconds` because the clock may give no time. The flag means it is asked
      // at most once a row, and not at all for rows without notes.
      bool timed = false;
      for (int lane = 0; lane < columns; ++lane) {
        const char c = rows[r][lane];
        if (c != '1' && c != '2' && c != '4' && c != 'L' && c != 'l') continue;
        if (!timed) seconds = clock.seconds(beat), timed = true;
        // With no time for this beat, the notes of the row are left out.
        if (seconds) chart.notes.push_back({*seconds, lane});
      }
      // Checked after a row is added, so the list ends up over the limit and finishChart can still
      // refuse the chart.
      if (chart.notes.size() > kMaxChartNotes) return;
    }
    // An empty measure counts too; otherwise everything after it would come too early.
    ++measure;
  }
}

}  // namespace

// Runs in stages: split the text into tags, collect song fields and raw charts, build the clocks,
// read the rows, tell the names apart, then let finishSong check the result. `ssc` chooses between
// charts made of several tags after NOTEDATA and charts held in one NOTES tag.
std::optional<ImportedSong> readSimfile(std::string_view text, bool ssc, std::string& error) {
  // Must live as long as the tags and raw charts, whose views point into it.
  std::string stripped;
  const auto all = tags(formats::withoutBom(text), stripped);
  ImportedSong song;
  song.format = ssc ? "ssc" : "sm";
  SimfileTiming songTiming;
  std::vector<RawChart> raws;
  std::size_t badTiming = 0;
  std::string titleTranslit, artistTranslit, background, banner, jacket;
  // Stays set after the first NOTEDATA, so from there on each tag belongs to the latest chart and
  // songTiming no longer changes.
  bool inChart = false;
  for (const auto& tag : all) {
    if (ssc && tag.name == "NOTEDATA") {
      raws.emplace_back();
      inChart = true;
      continue;
    }
    if (inChart) {
      RawChart& raw = raws.back();
      const std::string value(formats::trim(tag.value));
      if (tag.name == "STEPSTYPE") raw.stepsType = value;
      if (tag.name == "DESCRIPTION") raw.description = value;
      if (tag.name == "CHARTNAME") raw.chartName = value;
      if (tag.name == "DIFFICULTY") raw.difficulty = value;
      if (tag.name == "METER") raw.meter = formats::number(value).value_or(0);
      if (tag.name == "NOTES" || tag.name == "NOTES2") raw.notes = tag.value;
      // The song's timing is the starting point. Once the chart has a timing tag of its own the
      // copying stops, as it would wipe out what that tag set.
      if (!raw.ownTiming) raw.timing = songTiming;
      // A chart's own timing tag replaces the song's of that kind; the others stay the song's.
      const bool before = raw.ownTiming;
      // Set ahead of the call and put back when the tag turns out not to be a timing tag. A chart
      // with only its own BPMS thus keeps the song's stops and offset.
      raw.ownTiming = true;
      if (!timingTag(tag, raw.timing, badTiming)) raw.ownTiming = before;
      continue;
    }
    if (timingTag(tag, songTiming, badTiming)) continue;
    const std::string value(formats::trim(tag.value));
    if (tag.name == "TITLE") song.title = value;
    if (tag.name == "TITLETRANSLIT") titleTranslit = value;
    if (tag.name == "ARTIST") song.artist = value;
    if (tag.name == "ARTISTTRANSLIT") artistTranslit = value;
    // An empty MUSIC tag does not clear a file named earlier.
    if (tag.name == "MUSIC" && !value.empty()) song.audio = {value};
    if (tag.name == "BACKGROUND") background = value;
    if (tag.name == "BANNER") banner = value;
    if (tag.name == "JACKET") jacket = value;
    if (tag.name == "SAMPLESTART") {
      if (auto v = formats::number(value); v && *v >= 0) song.previewSeconds = *v;
    }
    // In .sm files a timing tag may also come after a chart; the song's clock is built only when
    // every tag has been read, so it still counts.
    if (!ssc && tag.name == "NOTES") {
      // type : description : difficulty : meter : radar values : rows
      const auto fields = formats::split(tag.value, ':');
      // The rows are the sixth field, so fewer than six fields means there is nothing to read.
      if (fields.size() < 6) {
        song.warnings.push_back("a #NOTES chart with too few fields left out");
        continue;
      }
      RawChart raw;
      raw.stepsType = formats::trim(fields[0]);
      raw.description = formats::trim(fields[1]);
      raw.difficulty = formats::trim(fields[2]);
      raw.meter = formats::number(fields[3]).value_or(0);
      raw.notes = fields[5];
      raws.push_back(std::move(raw));
    }
  }
  if (song.title.empty()) song.title = titleTranslit;
  if (song.artist.empty()) song.artist = artistTranslit;
  // The jacket is preferred, then the background, then the banner, which may itself be empty.
  song.cover = !jacket.empty() ? jacket : !background.empty() ? background : banner;
  if (badTiming > 0) {
    song.warnings.push_back(std::to_string(badTiming) +
                            " timing entries that do not parse left out");
  }

  formats::BeatClock songClock;
  std::string songWhy;
  // A failure here does not end the import: charts with their own timing can still be read.
  const bool songClockOk = songClock.build(songTiming, song.warnings, songWhy);
  std::string firstWhy;
  std::map<std::string, int> names;
  for (auto& raw : raws) {
    if (!ssc) raw.timing = songTiming;
    const int columns = columnsOf(raw.stepsType);
    if (columns == 0) {
      song.warnings.push_back("a chart of step type \"" + raw.stepsType + "\" left out");
      continue;
    }
    formats::BeatClock ownClock;
    // Starts as the song's reason, which is the right one for a chart that relies on the song's
    // clock.
    std::string why = songWhy;
    const bool own = raw.ownTiming;
    // A chart with its own timing builds its own clock; the others share the one already built.
    if (own ? !ownClock.build(raw.timing, song.warnings, why) : !songClockOk) {
      song.warnings.push_back("chart \"" + raw.difficulty + "\": " + why);
      // Kept for the error returned when no chart can be read.
      if (firstWhy.empty()) firstWhy = why;
      continue;
    }
    ImportedChart chart;
    chart.keys = columns;
    chart.meter = raw.meter;
    chart.rank = rankOf(raw.difficulty, raw.meter);
    const bool edit = formats::lower(raw.difficulty) == "edit";
    // "Edit" says little to a player, so an edit chart goes by its chart name, then its
    // description. Other charts use their difficulty, or "Chart" when it is empty.
    chart.name = edit && !raw.chartName.empty()     ? raw.chartName
                 : edit && !raw.description.empty() ? raw.description
                 : raw.difficulty.empty()           ? "Chart"
                                                    : raw.difficulty;
    std::size_t badRows = 0;
    readRows(raw, columns, own ? ownClock : songClock, chart, badRows);
    if (badRows > 0) {
      song.warnings.push_back("chart \"" + chart.name + "\": " + std::to_string(badRows) +
                              " rows of the wrong width left out");
    }
    song.charts.push_back(std::move(chart));
  }
  // Names tell charts apart for a player's choice: a second "Hard" becomes "Hard 2".
  for (auto& chart : song.charts) {
    // Counted by lower-case name before the number is added: "Hard", "hard", "Hard" become "Hard",
    // "hard 2", "Hard 3".
    const int seen = ++names[formats::lower(chart.name)];
    if (seen > 1) chart.name += " " + std::to_string(seen);
  }
  if (song.charts.empty()) {
    // A timing failure is reported first, then a file with no charts at all; what remains is
    // charts whose step types are all unknown.
    error = !firstWhy.empty() ? firstWhy
            : raws.empty()    ? std::string("no charts")
                              : "no charts of a step type this game plays";
    return std::nullopt;
  }
  if (!formats::finishSong(song, error)) return std::nullopt;
  return song;
}

}  // namespace kes
