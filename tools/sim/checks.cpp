/*
 * Tests command-line values before a run starts and builds the end of the help text. The path
 * checks ask the file system through error codes, so a bad path comes back as a message instead of
 * an exception. Trace fields are first sorted by isEntityField, and checkTraceField then applies
 * the rules for the group a field falls in. Scene and trace names come from the same tables for
 * the checks and the help, so the two agree. checkDataDir is the one check with a lasting effect,
 * as it creates a missing folder.
 */
#include "tools/sim/checks.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "game/scenes.hpp"
#include "game/trace.hpp"
#include "platform/entity.hpp"
#include "state/globals_table.hpp"
#include "tools/sim/script.hpp"

namespace kes::sim {

namespace fs = std::filesystem;

namespace {

// The limit of 12 digits lets callers pass the text to std::stoll without overflow, since
// 999999999999 fits in a long long. Signs, spaces and empty text are refused. The unsigned char
// parameter matters because isdigit is undefined for negative char values.
bool wholeNumber(const std::string& s) {
  return !s.empty() && s.size() <= 12 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool identifier(const std::string& s) {
  return !s.empty() && !std::isdigit(static_cast<unsigned char>(s[0])) &&
         std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Asks a default-constructed Globals, since only the existence of the name matters here, not its
// value in a run.
bool knownGlobal(const std::string& name) {
  const Globals g;
  return getGlobal(g, name).has_value();
}

}  // namespace

std::string checkDataDir(const std::string& dir) {
  std::error_code ec;
  const auto st = fs::status(dir, ec);
  // A missing path is not an error at this point: it is created below together with its missing
  // parents. Only something that exists and is not a folder is refused.
  if (fs::exists(st) && !fs::is_directory(st)) return "--data " + dir + " is not a folder";
  if (!fs::exists(st)) {
    fs::create_directories(dir, ec);
    if (ec) return "--data " + dir + ": cannot make the folder: " + ec.message();
  }
  return {};
}

std::string checkAssetDir(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return "--assets " + dir + " is not a folder";
  return {};
}

std::string checkScriptPath(const std::string& path) {
  std::error_code ec;
  const auto st = fs::status(path, ec);
  if (!fs::exists(st)) return "cannot read script " + path + ": no such file";
  if (fs::is_directory(st)) return "--script " + path + " is a folder, not a script file";
  return {};
}

// The list of known names is gathered during the search, so it is complete exactly when no scene
// matched and the message needs it.
std::string checkSceneName(const std::string& what, const std::string& name) {
  std::string known;
  for (const SceneDef& s : kestruneScenes()) {
    if (s.name == name) return {};
    known += (known.empty() ? "" : ", ") + s.name;
  }
  return what + ": no scene " + name + " (the scenes are " + known + ")";
}

// On success frame and file hold the parsed parts. They are also set before the folder tests
// below, so a caller must not use them when an error comes back.
std::string checkScreenshot(const std::string& spec, long long frames, long long& frame,
                            std::string& file) {
  const auto eq = spec.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == spec.size())
    return "--screenshot takes FRAME=FILE.png";
  const std::string number = spec.substr(0, eq);
  // wholeNumber has to come first, because std::stoll throws on text without digits. With 600
  // frames, "30=a.png" gives frame 30 and file "a.png", while "601=a.png" is refused.
  if (!wholeNumber(number) || std::stoll(number) < 1 || std::stoll(number) > frames)
    return "--screenshot frame must be a whole number from 1 to " + std::to_string(frames) + ": " +
           spec;
  frame = std::stoll(number);
  file = spec.substr(eq + 1);
  const fs::path parent = fs::path(file).parent_path();
  std::error_code ec;
  // An empty parent means a plain file name in the current folder, which needs no folder test.
  if (!parent.empty() && !fs::is_directory(parent, ec))
    return "--screenshot " + file + ": no folder " + parent.string();
  if (fs::is_directory(file, ec)) return "--screenshot " + file + " is a folder";
  return {};
}

// Only the form and the level are checked. The file after the '=' is left to the caller, who must
// split the text at the same first '='.
std::optional<int> chartLevel(const std::string& spec) {
  const auto eq = spec.find('=');
  if (eq == std::string::npos || eq + 1 >= spec.size()) return std::nullopt;
  const std::string number = spec.substr(0, eq);
  if (!wholeNumber(number)) return std::nullopt;
  const long long level = std::stoll(number);
  if (level < 1 || level > 10) return std::nullopt;
  return static_cast<int>(level);
}

const std::vector<std::string>& ownTraceFields() { return traceOwnFields(); }

namespace {
// Words joined by ", ", wrapped at 96 columns with an indent.
std::string wrapList(const std::vector<std::string>& words) {
  std::string out = "  ", line;
  for (const std::string& w : words) {
    // The 2 counts the ", " that would join the word. A word too long for a line still gets a line
    // of its own, because an empty line skips this test.
    if (!line.empty() && line.size() + w.size() + 2 > 94) {
      out += line + ",\n  ";
      line.clear();
    }
    line += (line.empty() ? "" : ", ") + w;
  }
  return out + line + "\n";
}
}  // namespace

std::string helpFooter() {
  std::string out = "\nScript: one action per line, FRAME ACTION [ARGS] (# starts a comment):\n";
  for (const std::string& a : actionUsage()) out += "  " + a + "\n";
  out += "Keys:\n" + wrapList(keyNames());
  std::vector<std::string> scenes;
  for (const SceneDef& s : kestruneScenes()) scenes.push_back(s.name);
  out += "Scenes (goto, --stop-at-scene):\n" + wrapList(scenes);
  std::vector<std::string> fields = traceOwnFields();
  fields.insert(fields.end(), {"any shared value", "count:KIND", "parked:KIND", "KIND.FIELD",
                               "a field of the first entity that has it"});
  out += "Trace fields (--trace, comma-separated, or all):\n" + wrapList(fields);
  out +=
      "Data folder: --data DIR holds data.ini, options.ini and recorder files; without it\n"
      "  a fresh folder under the temporary folder ($TMPDIR, else /tmp) is used and removed.\n"
      "Environment: TMPDIR only; no display or sound card is used.\n";
  return out;
}

// An entity field is whatever remains once the simulator's own names, the two prefixes and the
// shared values are ruled out, so a misspelt name lands here too. The prefixes count as known
// whatever kind follows them.
bool isEntityField(const std::string& field) {
  const auto& own = ownTraceFields();
  if (std::find(own.begin(), own.end(), field) != own.end()) return false;
  if (field.rfind("count:", 0) == 0 || field.rfind("parked:", 0) == 0) return false;
  return !knownGlobal(field);
}

std::string checkTraceField(const std::string& field) {
  if (!isEntityField(field)) {
    for (const char* prefix : {"count:", "parked:"})
      if (field.rfind(prefix, 0) == 0) {
        const std::string kind = field.substr(std::string(prefix).size());
        // A known kind moves on to the next prefix, which cannot match the same field, so the loop
        // ends and the field is accepted.
        if (kindKnown(kind)) continue;
        std::string problem = "--trace " + field;
        problem += ": no entity kind ";
        problem += kind;
        return problem;
      }
    return {};
  }
  // Only the first dot splits. In "a.b.c" the name becomes "b.c", which identifier refuses because
  // of the second dot.
  const auto dot = field.find('.');
  const std::string kind = dot == std::string::npos ? "" : field.substr(0, dot);
  const std::string name = dot == std::string::npos ? field : field.substr(dot + 1);
  if (!kind.empty() && !kindKnown(kind)) return "--trace " + field + ": no entity kind " + kind;
  if (!identifier(name)) return "--trace " + field + ": not a field name";
  return {};
}

}  // namespace kes::sim
