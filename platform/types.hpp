#pragma once
// Basic types shared by the runtime, the backends and the game.
#include <cmath>
#include <cstdint>

namespace kes {

// The game compares reals with this tolerance everywhere, for equality and for order.
inline constexpr double kEpsilon = 0.00001;
inline bool feq(double a, double b) { return std::fabs(a - b) < kEpsilon; }
inline bool flt(double a, double b) { return a < b && !feq(a, b); }
inline bool fgt(double a, double b) { return a > b && !feq(a, b); }
inline bool fle(double a, double b) { return !fgt(a, b); }
inline bool fge(double a, double b) { return !flt(a, b); }

struct Color {
  std::uint8_t r = 255, g = 255, b = 255;
  friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kRed{255, 0, 0};
inline constexpr Color kGreen{0, 255, 0};
inline constexpr Color kYellow{255, 255, 0};

struct Point {
  double x = 0, y = 0;
};

// Axis-aligned box; right and bottom are exclusive edges.
struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  bool contains(double px, double py) const {
    return px >= left && px < right && py >= top && py < bottom;
  }
};

// Key codes the game uses (the phone's back key arrives as Backspace).
namespace key {
inline constexpr int Backspace = 8;
inline constexpr int Enter = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
// The arrows: the menus' focus moves with them (and with a game controller's D-pad and stick).
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int A = 65;
inline constexpr int D = 68;
inline constexpr int J = 74;
inline constexpr int K = 75;
inline constexpr int L = 76;
inline constexpr int O = 79;  // the tap test, on the menu screens
inline constexpr int P = 80;
inline constexpr int S = 83;
// A game controller's buttons, by their place on the pad (A the bottom face button).
inline constexpr int PadA = 200;
inline constexpr int PadB = 201;
inline constexpr int PadX = 202;
inline constexpr int PadY = 203;
inline constexpr int PadLeftShoulder = 204;
inline constexpr int PadRightShoulder = 205;
inline constexpr int PadStart = 206;
inline constexpr int PadBack = 207;
inline constexpr int kCount = 256;
}  // namespace key

enum class Button { Left, Right };

}  // namespace kes
