/*
 * Turns script text into a list of actions and converts between key names and key codes. Each line
 * has its # part cut off, then its frame and action word read, then a delivery delay split off,
 * and last its arguments checked. The first bad line ends the parse, so a caller gets the entire
 * script or an error, not a partial list. One key table serves the parser and both lookups. The
 * usage lines and the parser's table of action words are separate lists, so a new action needs an
 * entry in both.
 */
#include "tools/sim/script.hpp"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/types.hpp"

namespace kes::sim {

namespace {

// strtod leaves end at the first character it cannot use, so the test for the closing zero refuses
// trailing text such as "12px". isfinite refuses "nan", "inf" and overflow such as 1e999. out may
// have changed even when the result is false.
bool parseNumber(const std::string& s, double& out) {
  if (s.empty() || s.size() > 64) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

// At most nine digits keep the value within 999999999, which fits a 32-bit int, so atoi cannot
// overflow. Signs fail the digit test. Zero passes, so a caller that needs 1 or more must check
// for it.
bool parseFrame(const std::string& s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::atoi(s.c_str());
  return true;
}

}  // namespace

namespace {

// The script language's key names, one table both ways.
const std::map<std::string, int>& keyTable() {
  static const std::map<std::string, int> keys{{"A", key::A},
                                               {"S", key::S},
                                               {"J", key::J},
                                               {"K", key::K},
                                               {"L", key::L},
                                               {"P", key::P},
                                               {"SPACE", key::Space},
                                               {"ENTER", key::Enter},
                                               {"BACKSPACE", key::Backspace},
                                               {"ESCAPE", key::Escape},
                                               {"O", key::O},
                                               {"D", key::D},
                                               {"LEFT", key::Left},
                                               {"RIGHT", key::Right},
                                               {"UP", key::Up},
                                               {"DOWN", key::Down},
                                               {"PAD_A", key::PadA},
                                               {"PAD_B", key::PadB},
                                               {"PAD_X", key::PadX},
                                               {"PAD_Y", key::PadY},
                                               {"PAD_LB", key::PadLeftShoulder},
                                               {"PAD_RB", key::PadRightShoulder},
                                               {"PAD_START", key::PadStart},
                                               {"PAD_BACK", key::PadBack}};
  return keys;
}

}  // namespace

std::optional<int> keyByName(const std::string& n) {
  auto it = keyTable().find(n);
  if (it == keyTable().end()) return std::nullopt;
  return it->second;
}

// Searches the table in name order; if two names ever shared a code, the alphabetically first
// would be returned.
std::optional<std::string> keyNameOf(int code) {
  for (const auto& [name, c] : keyTable())
    if (c == code) return name;
  return std::nullopt;
}

// The names come out sorted, because the table is a std::map.
std::vector<std::string> keyNames() {
  std::vector<std::string> names;
  for (const auto& [name, code] : keyTable()) names.push_back(name);
  return names;
}

const std::vector<std::string>& actionUsage() {
  static const std::vector<std::string> lines{
      "press KEY / release KEY     a key goes down / up",
      "down X Y / up X Y / move X Y  the left pointer (mouse or first finger), screen pixels",
      "rdown X Y / rup X Y         the right button",
      "tap X Y                     down, and up in the next frame",
      "tapon KIND [N | FIELD=V]    tap the N-th awake KIND, or the first whose FIELD is V",
      "holdon KIND [N | FIELD=V]   press on it and keep holding",
      "slideoff                    the held pointer slides off what it holds",
      "ospause                     the operating system pauses the game",
      "dialog TEXT / dialog-cancel  answer the open text dialog",
      "goto SCENE                  change to that scene"};
  return lines;
}

std::optional<Script> parseScript(const std::string& text, std::string& error) {
  static const std::map<std::string, Action::Type> kinds{
      {"press", Action::Type::Press},       {"release", Action::Type::Release},
      {"down", Action::Type::Down},         {"up", Action::Type::Up},
      {"move", Action::Type::Move},         {"rdown", Action::Type::RDown},
      {"rup", Action::Type::RUp},           {"tap", Action::Type::Tap},
      {"tapon", Action::Type::TapOn},       {"holdon", Action::Type::HoldOn},
      {"slideoff", Action::Type::SlideOff}, {"ospause", Action::Type::OsPause},
      {"dialog", Action::Type::Dialog},     {"dialog-cancel", Action::Type::DialogCancel},
      {"goto", Action::Type::Goto}};
  Script script;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Captures lineNo by reference, so the message carries the line being read when it is called.
  // The nullopt it returns converts to parseScript's empty result.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so errors match the line numbers of the
    // text.
    ++lineNo;
    std::string line = raw;
    // Done before the line is split, so a # ends dialog text too.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string frameWord, verb;
    if (!(words >> frameWord)) continue;
    Action a;
    a.line = lineNo;
    if (!parseFrame(frameWord, a.frame) || a.frame < 1)
      return fail("a line starts with the frame number (1 or more), not \"" + frameWord + "\"");
    if (!(words >> verb)) return fail("missing action after the frame number");
    auto kind = kinds.find(verb);
    if (kind == kinds.end()) return fail("unknown action \"" + verb + "\"");
    a.type = kind->second;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    // Takes the delay off before the argument counts are checked, so "tapon KIND 2 @-40ms" still
    // has two arguments below. Dialog and goto are left out, which lets their text begin with @.
    // In "@-250ms", seven characters long, substr(2, 3) gives "250"; the length test refuses
    // "@-ms", which has no number.
    if (a.type != Action::Type::Dialog && a.type != Action::Type::Goto && !args.empty() &&
        args.back()[0] == '@') {
      const std::string& d = args.back();
      const bool form =
          d.size() > 4 && d.compare(0, 2, "@-") == 0 && d.compare(d.size() - 2, 2, "ms") == 0;
      if (!form || !parseNumber(d.substr(2, d.size() - 4), a.lateMs) || a.lateMs < 0 ||
          a.lateMs > kMaxScriptLateMs)
        return fail("a delivery delay is written @-Nms, N from 0 to 60000, not \"" + d + "\"");
      // "@--0ms" parses as minus zero, which is not below 0 and so passes the range check; this
      // makes it plain zero.
      if (a.lateMs == 0) a.lateMs = 0;  // no "-0"
      args.pop_back();
    }
    switch (a.type) {
      case Action::Type::Press:
      case Action::Type::Release: {
        if (args.size() != 1) return fail(verb + " takes one key");
        auto k = keyByName(args[0]);
        if (!k) return fail("unknown key \"" + args[0] + "\"");
        a.key = *k;
        break;
      }
      case Action::Type::Down:
      case Action::Type::Up:
      case Action::Type::Move:
      case Action::Type::RDown:
      case Action::Type::RUp:
      case Action::Type::Tap:
        if (args.size() != 2 || !parseNumber(args[0], a.x) || !parseNumber(args[1], a.y))
          return fail(verb + " takes two numbers X Y");
        break;
      case Action::Type::TapOn:
      case Action::Type::HoldOn: {
        if (args.empty() || args.size() > 2) return fail(verb + " takes KIND [N | FIELD=VALUE]");
        a.text = args[0];
        if (args.size() == 2) {
          const std::string& sel = args[1];
          auto eq = sel.find('=');
          // Without an equals sign the selector is an index, and field stays empty; with one,
          // field is never empty, which tells the two forms apart. "lane=3" gives field "lane" and
          // value 3. With no selector, index keeps its default of 0.
          if (eq == std::string::npos) {
            int n = 0;
            if (!parseFrame(sel, n)) return fail("entity number must be a whole number");
            a.index = n;
          } else {
            a.field = sel.substr(0, eq);
            if (a.field.empty() || !parseNumber(sel.substr(eq + 1), a.value))
              return fail("selector must be FIELD=NUMBER");
          }
        }
        break;
      }
      case Action::Type::SlideOff:
      case Action::Type::OsPause:
      case Action::Type::DialogCancel:
        if (!args.empty()) return fail(verb + " takes no arguments");
        break;
      case Action::Type::Dialog: {
        // The answer is the rest of the line, spaces included.
        auto pos = line.find(verb) + verb.size();
        // Only digits and white space can stand before the action word, so the first match of verb
        // is the word itself. "12 dialog new  game" gives "new  game": cutting from the line keeps
        // inner spaces that the split into args would lose.
        std::string rest = line.substr(pos);
        auto b = rest.find_first_not_of(" \t");
        auto e = rest.find_last_not_of(" \t\r");
        a.text = b == std::string::npos ? "" : rest.substr(b, e - b + 1);
        break;
      }
      case Action::Type::Goto:
        if (args.size() != 1) return fail("goto takes a scene name");
        a.text = args[0];
        break;
    }
    script.actions.push_back(std::move(a));
  }
  return script;
}

}  // namespace kes::sim
