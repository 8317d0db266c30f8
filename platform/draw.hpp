#pragma once
// The draw list: every frame's drawing is recorded here, in painter's order, and a
// renderer (SDL window, software screenshot) turns it into pixels. Tests read it.
#include <string>
#include <vector>

#include "platform/sprite.hpp"
#include "platform/types.hpp"

namespace kes {

enum class Layer { World, Screen };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Fonts by name; the game uses one display font.
enum class Font { Default, Down_Hill };

struct DrawCmd {
  enum class Kind { Sprite, Text, Rect, Bar };
  Kind kind = Kind::Sprite;
  Layer layer = Layer::World;
  // Sprite
  const SpriteInfo* sprite = nullptr;
  int frame = 0;
  // Common placement
  double x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
  Color color = kWhite;  // sprite tint, text colour, rect fill, bar background
  double alpha = 1;
  // Text
  std::string text;  // "#" already turned into '\n'
  Font font = Font::Default;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  // Rect and bar: x,y..x2,y2 corners
  double x2 = 0, y2 = 0;
  bool outline = false;     // rect: outline only
  double amount = 0;        // bar: 0..100
  Color minColor = kRed;    // bar fill at 0
  Color maxColor = kGreen;  // bar fill at 100
  bool border = false;      // bar: black border
};

// How the world layer is seen: a 720 x 1600 view centred on (cx, cy), turned 0 or 180 degrees.
struct View {
  double cx = 360, cy = 800;
  double width = 720, height = 1600;
  double angle = 0;  // 0 or 180

  Point roomToScreen(double x, double y) const {
    double dx = x - cx, dy = y - cy;
    if (angle == 180) {
      dx = -dx;
      dy = -dy;
    }
    return {dx + width / 2, dy + height / 2};
  }
  Point screenToRoom(double sx, double sy) const {
    double dx = sx - width / 2, dy = sy - height / 2;
    if (angle == 180) {
      dx = -dx;
      dy = -dy;
    }
    return {cx + dx, cy + dy};
  }
  Rect roomRect() const {
    return {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
  }
};

// Current drawing state, like a pen: the game sets it, then draws.
struct DrawState {
  Font font = Font::Default;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  Color color = kWhite;
  double alpha = 1;
};

class DrawList {
 public:
  void clear();
  void setLayer(Layer l) { layer_ = l; }
  Layer layer() const { return layer_; }

  DrawState state;
  View view;                  // the view the world layer was drawn through
  Color background{0, 0, 0};  // the scene's backdrop colour
  double screenWidth = 720, screenHeight = 1600;

  void sprite(const SpriteInfo* s, double frame, double x, double y, double xscale = 1,
              double yscale = 1, double angle = 0, Color tint = kWhite, double alpha = 1);
  // Text with the current font, alignment, colour and alpha. "#" is a line break.
  void text(double x, double y, const std::string& s, double xscale = 1, double yscale = 1,
            double angle = 0);
  void rect(double x1, double y1, double x2, double y2, Color c, double alpha, bool outline);
  void bar(double x1, double y1, double x2, double y2, double amount, Color back, Color minC,
           Color maxC, bool border);

  const std::vector<DrawCmd>& commands() const { return cmds_; }
  // Texts drawn in the screen layer this frame, in order (for traces and tests).
  std::vector<std::string> screenTexts() const;
  // When false the list records nothing (benchmarks of the logic alone).
  bool recording = true;

 private:
  DrawCmd& push(DrawCmd::Kind kind);  // a new command in the current layer
  Layer layer_ = Layer::World;
  std::vector<DrawCmd> cmds_;
};

}  // namespace kes
