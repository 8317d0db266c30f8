/*
 * Records a frame's drawing as a flat list of commands, each stamped with the layer that was set
 * when it was made. Sprites and rectangles get colour and alpha from their arguments, text takes
 * its whole look from the pen in state, and a bar takes only its alpha from there. A frame has to
 * begin with clear(), which also puts the layer back to World.
 */
#include "platform/draw.hpp"

#include <algorithm>

namespace kes {

void DrawList::clear() {
  cmds_.clear();
  layer_ = Layer::World;
  // Every frame starts with a fresh pen, so nothing drawn depends on what the last frame's
  // final drawer left behind.
  state = DrawState{};
}

// The reference points into cmds_ and is good only until the next push, which may move the
// storage, so callers fill it at once.
DrawCmd& DrawList::push(DrawCmd::Kind kind) {
  DrawCmd& c = cmds_.emplace_back();
  c.kind = kind;
  c.layer = layer_;
  return c;
}

void DrawList::sprite(const SpriteInfo* s, double frame, double x, double y, double xscale,
                      double yscale, double angle, Color tint, double alpha) {
  if (!recording || !s) return;
  DrawCmd& c = push(DrawCmd::Kind::Sprite);
  c.sprite = s;
  // At least 1, so the remainder below cannot divide by zero.
  int frames = std::max(1, s->frames);
  // Cuts toward zero and wraps: with 4 pictures, 9.7 gives 1, while -1.5 gives -1, which the next
  // line lifts to 3.
  int f = static_cast<int>(frame) % frames;
  if (f < 0) f += frames;
  c.frame = f;
  c.x = x;
  c.y = y;
  c.xscale = xscale;
  c.yscale = yscale;
  c.angle = angle;
  c.color = tint;
  c.alpha = alpha;
}

void DrawList::text(double x, double y, const std::string& s, double xscale, double yscale,
                    double angle) {
  if (!recording) return;
  DrawCmd& c = push(DrawCmd::Kind::Text);
  c.x = x;
  c.y = y;
  c.xscale = xscale;
  c.yscale = yscale;
  c.angle = angle;
  c.color = state.color;
  c.alpha = state.alpha;
  c.font = state.font;
  c.halign = state.halign;
  c.valign = state.valign;
  c.text = s;
  // Changes the stored copy, so screenTexts() also hands out real line breaks.
  std::replace(c.text.begin(), c.text.end(), '#', '\n');
}

void DrawList::rect(double x1, double y1, double x2, double y2, Color col, double alpha,
                    bool outline) {
  if (!recording) return;
  DrawCmd& c = push(DrawCmd::Kind::Rect);
  c.x = x1;
  c.y = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.color = col;
  c.alpha = alpha;
  c.outline = outline;
}

void DrawList::bar(double x1, double y1, double x2, double y2, double amount, Color back,
                   Color minC, Color maxC, bool border) {
  if (!recording) return;
  DrawCmd& c = push(DrawCmd::Kind::Bar);
  c.x = x1;
  c.y = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.amount = amount;
  c.color = back;
  c.minColor = minC;
  c.maxColor = maxC;
  c.border = border;
  c.alpha = state.alpha;
}

std::vector<std::string> DrawList::screenTexts() const {
  std::vector<std::string> out;
  for (const auto& c : cmds_)
    if (c.kind == DrawCmd::Kind::Text && c.layer == Layer::Screen) out.push_back(c.text);
  return out;
}

}  // namespace kes
