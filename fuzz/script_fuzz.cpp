// The simulator's script language: any text parses or is refused with "line N: ...", and a
// parsed script, written out again action by action, parses to the same actions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/sim/script.hpp"

namespace {

using kes::sim::Action;

// Aborts so that the fuzzer keeps the input as a crash. It is not marked noreturn, which is why
// keyName and body still end in a return after calling it.
void fail(const std::string& what) {
  std::fprintf(stderr, "script: %s\n", what.c_str());
  std::abort();
}

// Seventeen significant digits bring any finite double back to the identical value, which same
// needs because it compares with ==. For example, 0.1 is written as 0.10000000000000001.
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string keyName(int code) {
  if (auto n = kes::sim::keyNameOf(code)) return *n;
  fail("a parsed key with no name: " + std::to_string(code));
  return "";
}

std::string body(const Action& a);

// A lateMs of 2.5 ends the line in " @-2.5ms". Zero writes no suffix, so the second parse has to
// arrive at zero without one.
std::string line(const Action& a) {
  return body(a) + (a.lateMs != 0 ? " @-" + number(a.lateMs) + "ms" : "");
}

std::string body(const Action& a) {
  using T = Action::Type;
  std::string s = std::to_string(a.frame) + " ";
  // An empty field selects by index, otherwise by value: text "song" gives "song 2" for index 2,
  // or "song id=3" for field "id" and value 3.
  auto selector = [&] {
    return a.text + (a.field.empty() ? " " + std::to_string(a.index)
                                     : " " + a.field + "=" + number(a.value));
  };
  switch (a.type) {
    case T::Press:
      return s + "press " + keyName(a.key);
    case T::Release:
      return s + "release " + keyName(a.key);
    case T::Down:
      return s + "down " + number(a.x) + " " + number(a.y);
    case T::Up:
      return s + "up " + number(a.x) + " " + number(a.y);
    case T::Move:
      return s + "move " + number(a.x) + " " + number(a.y);
    case T::RDown:
      return s + "rdown " + number(a.x) + " " + number(a.y);
    case T::RUp:
      return s + "rup " + number(a.x) + " " + number(a.y);
    case T::Tap:
      return s + "tap " + number(a.x) + " " + number(a.y);
    case T::TapOn:
      return s + "tapon " + selector();
    case T::HoldOn:
      return s + "holdon " + selector();
    case T::SlideOff:
      return s + "slideoff";
    case T::OsPause:
      return s + "ospause";
    case T::Dialog:
      return s + "dialog " + a.text;
    case T::DialogCancel:
      return s + "dialog-cancel";
    case T::Goto:
      return s + "goto " + a.text;
  }
  fail("unknown action type");
  return "";
}

// Members that body leaves out for a type are compared too, so the parser must give them the same
// values on both passes. A NaN would fail here, as it never equals itself.
bool same(const Action& a, const Action& b) {
  return a.frame == b.frame && a.type == b.type && a.key == b.key && a.x == b.x && a.y == b.y &&
         a.text == b.text && a.index == b.index && a.field == b.field && a.value == b.value &&
         a.lateMs == b.lateMs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto script = kes::sim::parseScript(text, error);
  if (!script) {
    // With a start position of 0, rfind matches only at the beginning of the message.
    if (error.rfind("line ", 0) != 0) fail("refused without a line number: " + error);
    return 0;
  }
  std::string written;
  for (const Action& a : script->actions) {
    if (a.frame < 1) fail("an action before frame 1");
    written += line(a) + "\n";
  }
  std::string error2;
  const auto again = kes::sim::parseScript(written, error2);
  if (!again) fail("the written script does not parse: " + error2 + "\n" + written);
  // The sizes must agree before the loop below, which indexes both lists with one counter.
  if (again->actions.size() != script->actions.size()) fail("action count changed:\n" + written);
  for (std::size_t i = 0; i < again->actions.size(); ++i)
    if (!same(again->actions[i], script->actions[i]))
      fail("action " + std::to_string(i + 1) + " reads differently:\n" + line(script->actions[i]));
  return 0;
}
