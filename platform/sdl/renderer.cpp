#include "platform/sdl/renderer.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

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
    : r_(r), settings_(std::move(settings)) {
  fontFiles_[0] = findFontFile(Font::Default, settings_.defaultFontFile, settings_.assetDir);
  fontFiles_[1] = findFontFile(Font::Down_Hill, settings_.downHillFontFile, settings_.assetDir);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
  for (auto& [info, t] : sprites_)
    if (t.tex) SDL_DestroyTexture(t.tex);
}

const std::string& Renderer::fontFile(Font font) const {
  return fontFiles_[font == Font::Down_Hill ? 1 : 0];
}

GlyphAtlas& Renderer::atlas(Font f) {
  int i = f == Font::Down_Hill ? 1 : 0;
  if (!atlases_[i]) atlases_[i] = std::make_unique<GlyphAtlas>(r_, fontFiles_[i]);
  return *atlases_[i];
}

const Renderer::SpriteTexture& Renderer::textureFor(const SpriteInfo& s) {
  auto it = sprites_.find(&s);
  if (it != sprites_.end()) return it->second;
  SpriteTexture t;
  const int frames = std::max(1, s.frames);
  // A picture of the same name in the asset folder takes the drawn one's place.
  if (!settings_.assetDir.empty()) {
    std::string png = (std::filesystem::path(settings_.assetDir) / (std::string(s.name) + ".png"))
                          .string();
    std::error_code ec;
    if (std::filesystem::is_regular_file(png, ec)) {
      if (SDL_Surface* surf = IMG_Load(png.c_str())) {
        t.tex = SDL_CreateTextureFromSurface(r_, surf);
        t.frameWidth = surf->w / frames;
        t.frameHeight = surf->h;
        SDL_FreeSurface(surf);
      } else {
        std::fprintf(stderr, "kestrune: %s: %s\n", png.c_str(), IMG_GetError());
      }
    }
  }
  if (!t.tex && settings_.sprites) {
    Image img = settings_.sprites(s);
    bool sane = img.width > 0 && img.height > 0 &&
                img.rgba.size() == static_cast<std::size_t>(img.width) * img.height * 4;
    if (sane) {
      t.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width,
                                img.height);
      if (t.tex) SDL_UpdateTexture(t.tex, nullptr, img.rgba.data(), img.width * 4);
      t.frameWidth = img.width / frames;
      t.frameHeight = img.height;
    }
  }
  if (t.tex) SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
  return sprites_.emplace(&s, t).first->second;
}

void Renderer::quad(SDL_Texture* tex, const SDL_Rect& src, double w, double h, double originX,
                    double originY, Point anchor, double xscale, double yscale, double angleDeg) {
  double a = normalizeAngle(angleDeg);
  if (feq(a, 180)) {  // a half turn is both scales negated: no rotation needed
    xscale = -xscale;
    yscale = -yscale;
    a = 0;
  }
  if (feq(a, 360)) a = 0;
  const double ax = std::fabs(xscale), ay = std::fabs(yscale);
  // Where the anchor lies inside the destination box once the flips are done.
  const double ox = (xscale >= 0 ? originX : w - originX) * ax;
  const double oy = (yscale >= 0 ? originY : h - originY) * ay;
  SDL_FRect dst{static_cast<float>(anchor.x - ox), static_cast<float>(anchor.y - oy),
                static_cast<float>(w * ax), static_cast<float>(h * ay)};
  int flip = (xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0);
  if (a == 0 && flip == 0) {
    SDL_RenderCopyF(r_, tex, &src, &dst);
    return;
  }
  SDL_FPoint centre{static_cast<float>(ox), static_cast<float>(oy)};
  // Our angles turn counter-clockwise on screen; SDL's turn clockwise.
  SDL_RenderCopyExF(r_, tex, &src, &dst, -a, &centre, static_cast<SDL_RendererFlip>(flip));
}

void Renderer::drawSprite(const DrawCmd& c, Point at, double extraAngle) {
  const SpriteInfo& s = *c.sprite;
  const SpriteTexture& t = textureFor(s);
  if (!t.tex || t.frameWidth <= 0) return;
  SDL_SetTextureColorMod(t.tex, c.color.r, c.color.g, c.color.b);
  SDL_SetTextureAlphaMod(t.tex, alphaByte(c.alpha));
  int frame = std::clamp(c.frame, 0, std::max(1, s.frames) - 1);
  SDL_Rect src{frame * t.frameWidth, 0, t.frameWidth, t.frameHeight};
  // Placement follows the sprite table's size and origin, whatever the picture's size.
  quad(t.tex, src, s.width, s.height, s.originX, s.originY, at, c.xscale, c.yscale,
       c.angle + extraAngle);
}

void Renderer::drawText(const DrawCmd& c, Point at, double extraAngle) {
  if (c.text.empty()) return;
  GlyphAtlas& a = atlas(c.font);
  if (!a.ok()) return;
  SDL_Texture* tex = a.texture();
  SDL_SetTextureColorMod(tex, c.color.r, c.color.g, c.color.b);
  SDL_SetTextureAlphaMod(tex, alphaByte(c.alpha));
  std::vector<char32_t> all = decodeUtf8(c.text);
  std::vector<std::vector<char32_t>> lines(1);
  for (char32_t ch : all) {
    if (ch == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(ch);
  }
  const double lh = a.lineHeight();
  const double total = lh * static_cast<double>(lines.size());
  double top = c.valign == VAlign::Top ? 0 : c.valign == VAlign::Middle ? -total / 2 : -total;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const auto& line = lines[li];
    double w = a.lineWidth(line);
    double pen = c.halign == HAlign::Left ? 0 : c.halign == HAlign::Center ? -w / 2 : -w;
    double v = top + lh * static_cast<double>(li);
    char32_t prev = 0;
    for (char32_t ch : line) {
      if (prev) pen += a.kerning(prev, ch);
      const GlyphAtlas::Glyph& g = a.glyph(ch);
      if (g.src.w > 0 && ch != ' ')
        quad(tex, g.src, g.src.w, g.src.h, -pen, -v, at, c.xscale, c.yscale,
             c.angle + extraAngle);
      pen += g.advance;
      prev = ch;
    }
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
    case DrawCmd::Kind::Text:
      drawText(c, layerPoint(c, view), extra);
      break;
    case DrawCmd::Kind::Rect:
      drawRect(c, view);
      break;
    case DrawCmd::Kind::Bar:
      drawBar(c, view);
      break;
  }
}

void Renderer::draw(const DrawList& list) {
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  SDL_SetRenderDrawColor(r_, list.background.r, list.background.g, list.background.b, 255);
  SDL_FRect screen{0, 0, static_cast<float>(list.screenWidth),
                   static_cast<float>(list.screenHeight)};
  SDL_RenderFillRectF(r_, &screen);
  for (const DrawCmd& c : list.commands())
    if (c.layer == Layer::World) drawCmd(c, &list.view);
  for (const DrawCmd& c : list.commands())
    if (c.layer == Layer::Screen) drawCmd(c, nullptr);
}

void Renderer::drawOverlay(const DrawList& list) {
  for (const DrawCmd& c : list.commands())
    if (c.layer == Layer::Screen) drawCmd(c, nullptr);
}

}  // namespace kes
