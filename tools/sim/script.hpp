#pragma once
// Scripts for the simulator: one action per line, "FRAME ACTION [ARGS] [@-Nms]". The optional
// last word gives an input action a delivery delay: the event reaches the game in FRAME but
// happened N ms (a number, 0 to 60000) before that frame began, as a touch that the browser or
// the system hands over late.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kes::sim {

struct Action {
  enum class Type {
    Press,
    Release,
    Down,
    Up,
    Move,
    RDown,
    RUp,
    Tap,
    TapOn,
    HoldOn,
    SlideOff,
    OsPause,
    Dialog,
    DialogCancel,
    Goto
  };
  int frame = 0;
  int line = 0;
  Type type = Type::Press;
  int key = 0;
  double x = 0, y = 0;
  std::string text;  // dialog text, scene name, entity kind
  // tapon / holdon selector: the N-th entity (index), or the first whose field has a value.
  int index = 0;
  std::string field;
  double value = 0;
  double lateMs = 0;  // how long before FRAME began the event happened
};

// The largest delivery delay a script may give.
inline constexpr double kMaxScriptLateMs = 60000;

struct Script {
  std::vector<Action> actions;
};

// Key names of the script language: A S J K L P D O SPACE ENTER BACKSPACE ESCAPE, the arrows
// LEFT RIGHT UP DOWN, and a game controller's PAD_A PAD_B PAD_X PAD_Y PAD_LB PAD_RB PAD_START
// PAD_BACK (its D-pad and stick arrive as the arrows).
std::optional<int> keyByName(const std::string& name);
// The name of a key code, if the script language has one.
std::optional<std::string> keyNameOf(int code);

// The key names and the actions of the script language, for the usage text.
std::vector<std::string> keyNames();
// One line per action: its word and its arguments.
const std::vector<std::string>& actionUsage();

// Parses a script; on a bad line, returns nullopt and sets `error` to "line N: ...".
std::optional<Script> parseScript(const std::string& text, std::string& error);

}  // namespace kes::sim
