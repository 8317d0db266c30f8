#include "platform/sdl/renderer.hpp"

#include "platform/sdl/renderer_painter.hpp"

#include <algorithm>
#include <cmath>

namespace kes {

namespace {

Uint8 toByte(double v) { return static_cast<Uint8>(std::clamp(std::lround(v), 0L, 255L)); }
Uint8 alphaByte(double a) { return toByte((std::isfinite(a) ? a : 0) * 255.0); }

double normalizeAngle(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  return a;
}

bool turned(const View* view) { return view && feq(normalizeAngle(view->angle), 180); }

}  // namespace

Point layerPoint(const DrawCmd& c, const View* view) {
  if (c.layer == Layer::World && view) return view->roomToScreen(c.x, c.y);
  return {c.x, c.y};
}

Renderer::Renderer(SDL_Renderer* r, RendererSettings settings)
    : r_(r), settings_(std::move(settings)), texts_(r) {
  fontFiles_[0] = findFontFile(Font::Default, settings_.defaultFontFile, settings_.assetDir);
  fontFiles_[1] = findFontFile(Font::Down_Hill, settings_.downHillFontFile, settings_.assetDir);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

const std::string& Renderer::fontFile(Font font) const {
  return fontFiles_[font == Font::Down_Hill ? 1 : 0];
}

GlyphAtlas& Renderer::atlas(Font f) {
  int i = f == Font::Down_Hill ? 1 : 0;
  if (!atlases_[i]) atlases_[i] = std::make_unique<GlyphAtlas>(fontFiles_[i]);
  return *atlases_[i];
}

Renderer::Placement Renderer::place(double w, double h, double originX, double originY,
                                    Point anchor, double xscale, double yscale, double angleDeg) {
  double a = normalizeAngle(angleDeg);
  if (feq(a, 180)) {  // a half turn is both scales negated: no rotation needed
    xscale = -xscale;
    yscale = -yscale;
    a = 0;
  }
  if (feq(a, 360) || feq(a, 0)) a = 0;
  const double ax = std::fabs(xscale), ay = std::fabs(yscale);
  // Where the anchor lies inside the destination box once the flips are done.
  const double ox = (xscale >= 0 ? originX : w - originX) * ax;
  const double oy = (yscale >= 0 ? originY : h - originY) * ay;
  Placement p;
  p.dst = SDL_FRect{static_cast<float>(anchor.x - ox), static_cast<float>(anchor.y - oy),
                    static_cast<float>(w * ax), static_cast<float>(h * ay)};
  p.centre = SDL_FPoint{static_cast<float>(ox), static_cast<float>(oy)};
  p.flip = (xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0);
  p.angle = a;
  return p;
}

void Renderer::quad(SDL_Texture* tex, const SDL_Rect& src, double w, double h, double originX,
                    double originY, Point anchor, double xscale, double yscale, double angleDeg) {
  Placement p = place(w, h, originX, originY, anchor, xscale, yscale, angleDeg);
  if (p.angle == 0 && p.flip == 0) {
    SDL_RenderCopyF(r_, tex, &src, &p.dst);
    return;
  }
  // Our angles turn counter-clockwise on screen; SDL's turn clockwise.
  SDL_RenderCopyExF(r_, tex, &src, &p.dst, -p.angle, &p.centre,
                    static_cast<SDL_RendererFlip>(p.flip));
}

void Renderer::drawSprite(const DrawCmd& c, Point at, double extraAngle) {
  if (!(c.alpha > 0)) return;  // fully transparent: nothing to blend (a clear fader)
  const SpriteInfo& s = *c.sprite;
  SpriteTexture& t = textureFor(s, std::clamp(c.frame, 0, std::max(1, s.frames) - 1));
  if ((!t.tex[0] && !t.pixels) || t.frameWidth <= 0) return;
  // Placement follows the sprite table's size and origin, whatever the picture's size.
  Placement p =
      place(s.width, s.height, s.originX, s.originY, at, c.xscale, c.yscale, c.angle + extraAngle);
  if (t.solid && p.angle == 0) {
    auto mul = [](Uint8 a, Uint8 b) { return static_cast<Uint8>((a * b + 127) / 255); };
    SDL_SetRenderDrawColor(r_, mul(t.solidColor.r, c.color.r), mul(t.solidColor.g, c.color.g),
                           mul(t.solidColor.b, c.color.b), mul(t.solidColor.a, alphaByte(c.alpha)));
    SDL_RenderFillRectF(r_, &p.dst);
    return;
  }
  // The sprite's frame, and where it lies in this picture (a big strip's frames are each
  // their own picture).
  const int frame = std::clamp(c.frame, t.firstFrame, t.firstFrame + t.frames - 1);
  const int inPicture = frame - t.firstFrame;
  // In the left-right mirror the strip of frames runs backwards.
  int slot = (p.flip & SDL_FLIP_HORIZONTAL) ? t.frames - 1 - inPicture : inPicture;
  SDL_Rect src{slot * t.frameWidth, 0, t.frameWidth, t.frameHeight};
  // A software renderer makes its copies as they are first needed: most sprites are only
  // ever drawn scaled, or never mirrored.
  SDL_Texture* tex = software_ ? nullptr : t.tex[p.flip].get();
  int sdlFlip = SDL_FLIP_NONE;
  auto unmirrored = [&] {  // no mirrored copy (a GPU renderer mirrors for free)
    tex = t.tex[0].get();
    sdlFlip = p.flip;
    src.x = inPicture * t.frameWidth;
  };
  if (!software_ && !tex) unmirrored();
  const int w = static_cast<int>(std::lround(p.dst.w)), h = static_cast<int>(std::lround(p.dst.h));
  Color tint = c.color;
  Uint8 alpha = alphaByte(c.alpha);
  // An opaque picture drawn opaque needs no blending: a plain (scaled) copy.
  const bool plainCopy = t.opaque && alpha == 255;
  const int level = static_cast<int>(std::lround(alpha * kAlphaLevels / 255.0));
  if (software_ && p.angle == 0 && w > 0 && h > 0 && w <= 2048 && h <= 2048 &&
      (w != t.frameWidth || h != t.frameHeight || tint != kWhite || alpha != 255)) {
    if (level == 0) return;
    if (SDL_Texture* sc = scaledFor(s, t, frame, p.flip, w, h, tint, level)) {
      tint = kWhite;  // already in the picture
      alpha = 255;
      tex = sc;
      src = SDL_Rect{0, 0, w, h};
      p.dst.w = static_cast<float>(w);
      p.dst.h = static_cast<float>(h);
    }
  }
  if (software_ && !tex) {
    tex = mirrorFor(t, p.flip);
    if (!tex) unmirrored();
  }
  if (!tex) return;
  SDL_SetTextureBlendMode(tex, plainCopy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (software_ && p.angle == 0 && (w > 2048 || h > 2048)) {
    // Stretched far past the screen (a divider along the whole track): only the part on the
    // screen is drawn instead of stretching the whole of it first.
    if (!stretchedBands(t, frame, p.flip, p.dst, tint, alpha))
      clippedCopy(tex, src, p.dst, tint, alpha);
    return;
  }
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, alpha);
  if (p.angle == 0 && sdlFlip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(r_, tex, &src, &p.dst);
  } else {
    SDL_RenderCopyExF(r_, tex, &src, &p.dst, -p.angle, &p.centre,
                      static_cast<SDL_RendererFlip>(sdlFlip));
  }
}

void Renderer::preload(std::span<const SpriteInfo* const> sprites) {
  PreloadCursor at;
  while (preloadNext(sprites, at)) {
  }
}

bool Renderer::preloadNext(std::span<const SpriteInfo* const> sprites, PreloadCursor& at) {
  while (at.sprite < sprites.size()) {
    const SpriteInfo* s = sprites[at.sprite];
    if (!s || at.frame >= (byFrame(*s) ? s->frames : 1)) {
      ++at.sprite;
      at.frame = 0;
      continue;
    }
    textureFor(*s, at.frame++);
    return true;
  }
  return false;
}

namespace {

// Whether b is another copy of a's text, near enough to belong to the same outlined text.
bool sameText(const DrawCmd& a, const DrawCmd& b) {
  return b.kind == DrawCmd::Kind::Text && a.text == b.text && a.font == b.font &&
         a.xscale == b.xscale && a.yscale == b.yscale && a.angle == b.angle &&
         a.halign == b.halign && a.valign == b.valign && a.alpha == b.alpha &&
         std::fabs(a.x - b.x) <= 40 && std::fabs(a.y - b.y) <= 40;
}

}  // namespace

void Renderer::drawTextRun(const DrawCmd* const* run, std::size_t count, const View* view) {
  const DrawCmd& last = *run[count - 1];
  if (last.text.empty() || !(last.alpha > 0)) return;
  GlyphAtlas& a = atlas(last.font);
  if (!a.ok()) return;
  const double extra = last.layer == Layer::World && turned(view) ? 180 : 0;
  const Point at = layerPoint(last, view);
  copies_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    Point p = layerPoint(*run[i], view);
    copies_.push_back({static_cast<int>(std::lround(p.x - at.x)),
                       static_cast<int>(std::lround(p.y - at.y)), run[i]->color});
  }
  const TextCache::Picture* pic =
      texts_.get(a, last.font == Font::Down_Hill ? 1 : 0, last.text, std::fabs(last.xscale),
                 std::fabs(last.yscale), last.halign, last.valign, copies_);
  if (!pic || !pic->tex) return;
  SDL_SetTextureAlphaMod(pic->tex.get(), alphaByte(last.alpha));
  // Mirrors and turns apply to the picture about the anchor, as they would to the text.
  double sx = last.xscale < 0 ? -1 : 1, sy = last.yscale < 0 ? -1 : 1;
  SDL_Rect src{0, 0, pic->width, pic->height};
  quad(pic->tex.get(), src, pic->width, pic->height, pic->originX, pic->originY, at, sx, sy,
       last.angle + extra);
}

void Renderer::drawLayer(const DrawList& list, Layer layer, const View* view) {
  pass_.clear();
  for (const DrawCmd& c : list.commands())
    if (c.layer == layer) pass_.push_back(&c);
  for (std::size_t i = 0; i < pass_.size();) {
    const DrawCmd& c = *pass_[i];
    if (c.kind != DrawCmd::Kind::Text) {
      drawCmd(c, view);
      ++i;
      continue;
    }
    // Copies of a text are gathered only when nothing turns or mirrors them: then their
    // offsets stay as drawn.
    std::size_t n = 1;
    const bool plain =
        c.angle == 0 && c.xscale > 0 && c.yscale > 0 && !(layer == Layer::World && turned(view));
    while (plain && i + n < pass_.size() && n < 64 && sameText(c, *pass_[i + n])) ++n;
    drawTextRun(&pass_[i], n, view);
    i += n;
  }
}

Point Renderer::textSize(Font font, const std::string& text) {
  GlyphAtlas& a = atlas(font);
  std::vector<char32_t> all = decodeUtf8(text);
  std::vector<char32_t> line;
  int widest = 0, lines = 1;
  for (char32_t ch : all) {
    if (ch == '\n') {
      widest = std::max(widest, a.lineWidth(line));
      line.clear();
      ++lines;
    } else {
      line.push_back(ch);
    }
  }
  widest = std::max(widest, a.lineWidth(line));
  return {static_cast<double>(widest), static_cast<double>(a.lineHeight() * lines)};
}

namespace {
// The command's corners on the screen, ordered.
SDL_FRect cornersToRect(const DrawCmd& c, const View* view) {
  Point p1{c.x, c.y}, p2{c.x2, c.y2};
  if (c.layer == Layer::World && view) {
    p1 = view->roomToScreen(c.x, c.y);
    p2 = view->roomToScreen(c.x2, c.y2);
  }
  double l = std::min(p1.x, p2.x), r = std::max(p1.x, p2.x);
  double t = std::min(p1.y, p2.y), b = std::max(p1.y, p2.y);
  return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l),
          static_cast<float>(b - t)};
}
}  // namespace

void Renderer::drawRect(const DrawCmd& c, const View* view) {
  SDL_FRect rc = cornersToRect(c, view);
  SDL_SetRenderDrawColor(r_, c.color.r, c.color.g, c.color.b, alphaByte(c.alpha));
  if (c.outline)
    SDL_RenderDrawRectF(r_, &rc);
  else
    SDL_RenderFillRectF(r_, &rc);
}

void Renderer::drawBar(const DrawCmd& c, const View* view) {
  SDL_FRect rc = cornersToRect(c, view);
  Uint8 alpha = alphaByte(c.alpha);
  SDL_SetRenderDrawColor(r_, c.color.r, c.color.g, c.color.b, alpha);
  SDL_RenderFillRectF(r_, &rc);
  double f = std::isfinite(c.amount) ? std::clamp(c.amount / 100.0, 0.0, 1.0) : 0.0;
  if (f > 0) {
    auto mixc = [f](std::uint8_t lo, std::uint8_t hi) { return toByte(lo + (hi - lo) * f); };
    SDL_SetRenderDrawColor(r_, mixc(c.minColor.r, c.maxColor.r), mixc(c.minColor.g, c.maxColor.g),
                           mixc(c.minColor.b, c.maxColor.b), alpha);
    SDL_FRect fill = rc;
    fill.w = static_cast<float>(rc.w * f);
    SDL_RenderFillRectF(r_, &fill);
  }
  if (c.border) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, alpha);
    SDL_RenderDrawRectF(r_, &rc);
  }
}

void Renderer::drawCmd(const DrawCmd& c, const View* view) {
  const double extra = c.layer == Layer::World && turned(view) ? 180 : 0;
  switch (c.kind) {
    case DrawCmd::Kind::Sprite:
      if (c.sprite) drawSprite(c, layerPoint(c, view), extra);
      break;
    case DrawCmd::Kind::Text: {
      const DrawCmd* one = &c;
      drawTextRun(&one, 1, view);
      break;
    }
    case DrawCmd::Kind::Rect:
      drawRect(c, view);
      break;
    case DrawCmd::Kind::Bar:
      drawBar(c, view);
      break;
  }
}

void Renderer::draw(const DrawList& list) {
  // The bars around a letterboxed screen are black; a target of exactly the screen's size
  // has none, and the backdrop below covers all of it.
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r_, &ow, &oh);
  if (ow != static_cast<int>(list.screenWidth) || oh != static_cast<int>(list.screenHeight)) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  SDL_SetRenderDrawColor(r_, list.background.r, list.background.g, list.background.b, 255);
  SDL_FRect screen{0, 0, static_cast<float>(list.screenWidth),
                   static_cast<float>(list.screenHeight)};
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);  // opaque: no need to blend
  SDL_RenderFillRectF(r_, &screen);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  drawLayer(list, Layer::World, &list.view);
  drawLayer(list, Layer::Screen, nullptr);
  texts_.endFrame();
  adoptPainted();
  // Sizes not drawn for a while (a bounce animation passing through) are let go.
  if (++frame_ % 60 == 0) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
      auto next = std::next(it);
      if (frame_ - it->second.lastUse > 120) dropScaled(it);
      it = next;
    }
  }
}

void Renderer::drawOverlay(const DrawList& list) { drawLayer(list, Layer::Screen, nullptr); }

}  // namespace kes
