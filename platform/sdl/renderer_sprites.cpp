// The renderer's sprite pictures: made once per sprite (or read from a PNG), mirrored, and
// on a software renderer also kept at the sizes, tints and fades they are drawn at.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/png.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/renderer_painter.hpp"
#include "platform/sdl/thread_cpu.hpp"
#include "platform/utf8_path.hpp"

namespace kes {

namespace {

// Whether every pixel is the same; its colour then.
bool uniform(const std::uint8_t* rgba, int w, int h, int pitch, SDL_Color& c) {
  // An empty picture counts as not uniform and leaves c untouched; past this check the first
  // pixel, which the others are compared with, is sure to exist.
  if (w <= 0 || h <= 0) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::memcmp(rgba + static_cast<std::size_t>(y) * pitch + x * 4, rgba, 4) != 0)
        return false;
  c = SDL_Color{rgba[0], rgba[1], rgba[2], rgba[3]};
  return true;
}

// Stops at the first alpha byte that is not 255. With no pixels at all the answer is true, unlike
// uniform.
bool opaque(const std::uint8_t* rgba, int w, int h, int pitch) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rgba[static_cast<std::size_t>(y) * pitch + x * 4 + 3] != 255) return false;
  return true;
}

}  // namespace

namespace {
// An empty result means there is no replacement, and the callers test for just that. The
// error_code form of is_regular_file keeps a missing folder from throwing, which matters on the
// worker thread, where nothing would catch it.
std::string replacementPng(const std::string& dir, const SpriteInfo& s) {
  if (dir.empty()) return {};
  const std::filesystem::path file = pathFromUtf8(dir) / (std::string(s.name) + ".png");
  std::error_code ec;
  // UTF-8, as SDL opens names.
  return std::filesystem::is_regular_file(file, ec) ? pathToUtf8(file) : std::string();
}
}  // namespace

// Defined here, where Painter is a complete type, so that painter_ can delete it. Painter's own
// destructor then stops and joins the worker.
Renderer::~Renderer() = default;

// Works once: a second call finds painter_ set and returns. The listed set is filled before the
// thread starts and never changed here afterwards, so textureFor may look into it without the
// lock.
void Renderer::paintAhead(std::span<const SpriteInfo* const> sprites) {
  if (painter_ || !settings_.sprites) return;
  painter_ = std::make_unique<Painter>();
  std::vector<const SpriteInfo*> order;
  // The insert comes last, so that a sprite is listed exactly when it is also queued. One that was
  // listed but not queued would never be painted, and textureFor would wait for it for ever. The
  // insert also drops duplicates.
  for (const SpriteInfo* s : sprites)
    if (s && !sprites_.count(s) && !byFrame(*s) && painter_->listed.insert(s).second)
      order.push_back(s);
  Painter* p = painter_.get();
  // The worker gets its own copies of the order, the two sources and the folder, and reaches
  // shared state only through p. That pointer stays good because Painter joins the thread before
  // its members go. The SpriteInfo objects are not copied and must outlive the worker.
  p->worker = std::thread(
      [p, order, source = settings_.sprites, frames = settings_.frames, dir = settings_.assetDir] {
        nameThisThread("kes-paint");
        lowerThisThread();
        std::size_t next = 0;
        for (;;) {
          // A frame asked for is being waited on by a scene: it goes before the list.
          Painter::FrameKey frame{nullptr, 0};
          const SpriteInfo* whole = nullptr;
          {
            std::unique_lock<std::mutex> lock(p->mutex);
            // The condition is tested under the lock, so a wake sent while a picture was being
            // painted is not lost. While the list has entries this does not sleep; after that it
            // sleeps until a frame is asked for or stop is set.
            p->wake.wait(lock, [&] { return p->stop || !p->asked.empty() || next < order.size(); });
            // Tested before the work is chosen: on shutdown the rest of the list is dropped, and
            // the destructor waits no longer than for the picture in hand.
            if (p->stop) return;
            if (!p->asked.empty()) {
              frame = p->asked.front();
              p->asked.pop_front();
            } else {
              whole = order[next++];
            }
          }
          if (frame.first) {
            // Painted without the lock, so that takeFrame does not hold up drawing meanwhile. The
            // key stays in wanted until the frame is taken, which keeps it from being asked for
            // twice.
            Image img = frames ? frames(*frame.first, frame.second) : Image{};
            std::lock_guard<std::mutex> lock(p->mutex);
            p->paintedFrames.emplace(frame, std::move(img));
            continue;
          }
          // A picture in the asset folder takes its place: nothing to paint.
          Image img = replacementPng(dir, *whole).empty() ? source(*whole) : Image{};
          std::lock_guard<std::mutex> lock(p->mutex);
          p->painted.emplace(whole, std::move(img));
        }
      });
}

// Handles at most one sprite per call, which spreads the texture uploads over several calls. The
// mutex is released before textureFor runs, because take locks it again and a std::mutex is not
// recursive.
void Renderer::adoptPainted() {
  if (!painter_) return;
  const SpriteInfo* next = nullptr;
  {
    std::lock_guard<std::mutex> lock(painter_->mutex);
    if (painter_->painted.empty()) return;
    next = painter_->painted.begin()->first;
  }
  textureFor(*next);
}

std::size_t Renderer::paintedWaiting() const {
  if (!painter_) return 0;
  std::lock_guard<std::mutex> lock(painter_->mutex);
  return painter_->painted.size();
}

// Expects t.frames to be set already, with the frames side by side in one row. A picture of 256 x
// 64 with 4 frames must hold 65536 bytes and gives frames 64 wide. One that fails the check leaves
// t as it was, with no texture and no pixels.
void Renderer::fromImage(SpriteTexture& t, const Image& img) {
  const bool sane = img.width >= t.frames && img.height > 0 &&
                    img.rgba.size() == static_cast<std::size_t>(img.width) * img.height * 4;
  if (!sane) return;
  // A software renderer's textures are made from its pixels when first drawn (mirrorFor).
  // Elsewhere the picture goes up as it is: GL takes RGBA bytes without a converted copy (the
  // backgrounds' strip alone is 12 MB).
  if (!software_) {
    t.tex[0].reset(SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     img.width, img.height));
    if (t.tex[0]) {
      SDL_UpdateTexture(t.tex[0].get(), nullptr, img.rgba.data(), img.width * 4);
      SDL_SetTextureBlendMode(t.tex[0].get(), SDL_BLENDMODE_BLEND);
    }
  }
  // Both tests cover the whole strip, so a yes holds for each frame in it.
  t.solid = uniform(img.rgba.data(), img.width, img.height, img.width * 4, t.solidColor);
  t.opaque = opaque(img.rgba.data(), img.width, img.height, img.width * 4);
  if (software_) {
    // This surface only borrows the bytes of img; the conversion below makes the copy that
    // t.pixels owns, so img may go afterwards. ARGB8888 is the layout that mirrorFor,
    // stretchedBands and scaledFor rely on when they read pixels as Uint32 with alpha in the top
    // byte.
    const SurfacePtr view(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(img.rgba.data()), img.width,
                                           img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (view) t.pixels.reset(SDL_ConvertSurfaceFormat(view.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  }
  // Whole division: 130 pixels for 4 frames give 32 each, and the last 2 columns belong to no
  // frame.
  t.frameWidth = img.width / t.frames;
  t.frameHeight = img.height;
}

// The flip value is both the SDL flip bits and the slot in t.tex. A missing slot is made from
// t.pixels on first use; without pixels the slot is returned as it is, null or not. A horizontal
// flip mirrors the whole strip, so of 4 frames the first ends up last.
SDL_Texture* Renderer::mirrorFor(SpriteTexture& t, int flip) {
  if (flip < 0 || flip > 3) return t.tex[0].get();
  if (t.tex[flip] || !t.pixels) return t.tex[flip].get();
  const int w = t.pixels->w, h = t.pixels->h;
  std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
  SDL_LockSurface(t.pixels.get());
  for (int y = 0; y < h; ++y) {
    // Surface rows may be padded, so they are found by pitch, while px is packed at w * 4 bytes
    // for the upload. Flipped vertically with h = 10, row 0 is read from row 9.
    const auto* row = reinterpret_cast<const Uint32*>(
        static_cast<const Uint8*>(t.pixels->pixels) +
        static_cast<std::size_t>(flip & SDL_FLIP_VERTICAL ? h - 1 - y : y) * t.pixels->pitch);
    Uint32* dst = &px[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) dst[x] = row[flip & SDL_FLIP_HORIZONTAL ? w - 1 - x : x];
  }
  SDL_UnlockSurface(t.pixels.get());
  SDL_Texture* tex =
      SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  // If creation failed the slot stays null, and the next call tries again.
  t.tex[flip].reset(tex);
  if (tex) {
    SDL_UpdateTexture(tex, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  }
  return tex;
}

// Decided once per sprite and remembered: the disk is not asked on each draw, and a sprite cannot
// move between the whole and the by-frame path halfway. For size, 8 frames of 512 x 512 count as
// 8388608 bytes.
bool Renderer::byFrame(const SpriteInfo& s) {
  auto it = byFrame_.find(&s);
  if (it != byFrame_.end()) return it->second;
  const std::size_t bytes = static_cast<std::size_t>(std::max(0, s.width)) * std::max(0, s.height) *
                            std::max(0, s.frames) * 4;
  // A picture in the asset folder comes whole.
  const bool by = settings_.frames && s.frames > 1 && bytes > kByFrameBytes &&
                  replacementPng(settings_.assetDir, s).empty();
  return byFrame_.emplace(&s, by).first->second;
}

// Needs s.frames of at least 1 for the clamp; byFrame lets through only sprites with more. The
// texture holds a single frame, and firstFrame records its number so that readers of the pixels
// can subtract it: frame 5 is then read from column 0.
Renderer::SpriteTexture& Renderer::frameTextureFor(const SpriteInfo& s, int frame) {
  frame = std::clamp(frame, 0, s.frames - 1);
  auto it = frameTextures_.find({&s, frame});
  if (it != frameTextures_.end()) return it->second;
  std::optional<Image> img;
  if (painter_) {
    img = painter_->takeFrame(&s, frame);
    if (!img) {
      // Reset each time because callers get a reference they can write to. It is not put in the
      // map, so the next call asks the painter again.
      notYet_ = SpriteTexture{};
      return notYet_;  // not painted yet: not drawn this frame
    }
  } else {
    img = settings_.frames(s, frame);
  }
  SpriteTexture t;
  t.firstFrame = frame;
  // A frame of another width is not used, but the empty texture is still stored, so the same frame
  // is not painted again on each draw.
  if (img->width == s.width) fromImage(t, *img);
  return frameTextures_.emplace(std::make_pair(&s, frame), std::move(t)).first->second;
}

// The stored texture comes first, then the asset PNG, then the art source. An empty result is
// stored as well, so a bad picture is reported once and not on every draw. Only notYet_ stays out
// of the map.
Renderer::SpriteTexture& Renderer::textureFor(const SpriteInfo& s, int frame) {
  if (byFrame(s)) return frameTextureFor(s, frame);
  auto it = sprites_.find(&s);
  if (it != sprites_.end()) return it->second;
  SpriteTexture t;
  t.frames = std::max(1, s.frames);
  // A picture of the same name in the asset folder takes the drawn one's place.
  if (const std::string png = replacementPng(settings_.assetDir, s); !png.empty()) {
    // Set beforehand for a file that reads well but is too narrow, such as 3 pixels for 4 frames.
    std::string why = "narrower than its frames";
    if (std::optional<Image> img = readPng(png, &why); img && img->width >= t.frames)
      fromImage(t, *img);
    else
      std::fprintf(stderr, "kestrune: %s: %s\n", png.c_str(), why.c_str());
  }
  if (!t.tex[0] && !t.pixels && settings_.sprites) {
    // A listed sprite is left to the worker, as painting it here too would do the work twice. One
    // that is not listed is painted on the spot, and this call waits for it.
    if (painter_ && painter_->listed.count(&s)) {
      std::optional<Image> img = painter_->take(&s);
      if (!img) {
        notYet_ = SpriteTexture{};
        return notYet_;  // not painted yet: not drawn this frame
      }
      fromImage(t, *img);
    } else {
      fromImage(t, settings_.sprites(s));
    }
  }
  return sprites_.emplace(&s, std::move(t)).first->second;
}

// True means nothing is left to draw, also when the sprite lies wholly above or below the screen.
// False means the caller must draw it another way. The renderer's draw colour is changed, and its
// blend mode is used as the caller left it.
bool Renderer::stretchedBands(const SpriteTexture& t, int frame, int flip, const SDL_FRect& dst,
                              Color tint, Uint8 alpha) {
  int ow = 0, oh = 0;
  // The logical size is 0 when none is set; the real output size then bounds the drawing.
  SDL_RenderGetLogicalSize(r_, &ow, &oh);
  if (ow <= 0 || oh <= 0) SDL_GetRendererOutputSize(r_, &ow, &oh);
  const int fw = t.frameWidth, fh = t.frameHeight;
  if (!t.pixels || fw > 64 || fh <= 0 || dst.w <= 0) return false;
  const float rowHeight = dst.h / fh, colWidth = dst.w / fw;
  if (rowHeight < 16 || dst.x < 0 || dst.x + dst.w > ow) return false;
  // Stretched along y only (a divider along the whole track): each source pixel becomes a
  // tall box of one colour, and only the boxes on the screen are filled. Box edges are whole
  // pixels shared by neighbours: no seams, no double blending.
  const float y0 = std::max(dst.y, 0.0f), y1 = std::min(dst.y + dst.h, static_cast<float>(oh));
  if (y1 <= y0) return true;
  // Only rows that touch the screen are visited. With 8 rows of 200 pixels, dst.y = -500 and a
  // screen 1000 high, first is 2 and last is 8, so rows 2 to 7 are filled.
  const int first = std::max(0, static_cast<int>(std::floor((y0 - dst.y) / rowHeight)));
  const int last = std::min(fh, static_cast<int>(std::ceil((y1 - dst.y) / rowHeight)));
  SDL_LockSurface(t.pixels.get());
  for (int r = first; r < last; ++r) {
    const float top = std::max(y0, std::round(dst.y + r * rowHeight));
    const float bottom = std::min(y1, std::round(dst.y + (r + 1) * rowHeight));
    if (bottom <= top) continue;
    // Flips change which source pixel is read, not where the box goes.
    const int srcRow = (flip & SDL_FLIP_VERTICAL) ? fh - 1 - r : r;
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(t.pixels->pixels) +
                                                      srcRow * t.pixels->pitch);
    for (int col = 0; col < fw; ++col) {
      const int srcCol =
          (frame - t.firstFrame) * fw + ((flip & SDL_FLIP_HORIZONTAL) ? fw - 1 - col : col);
      const Uint32 v = row[srcCol];
      const Uint8 a = static_cast<Uint8>((v >> 24) * alpha / 255);
      if (a == 0) continue;
      const float left = std::round(dst.x + col * colWidth);
      const float right = std::round(dst.x + (col + 1) * colWidth);
      if (right <= left) continue;
      SDL_SetRenderDrawColor(r_, static_cast<Uint8>(((v >> 16) & 255) * tint.r / 255),
                             static_cast<Uint8>(((v >> 8) & 255) * tint.g / 255),
                             static_cast<Uint8>((v & 255) * tint.b / 255), a);
      SDL_FRect box{left, top, right - left, bottom - top};
      SDL_RenderFillRectF(r_, &box);
    }
  }
  SDL_UnlockSurface(t.pixels.get());
  return true;
}

// Cuts dst to the screen and moves the texture coordinates to match, so a hugely stretched sprite
// sends only its visible part. With dst.x = -100, dst.w = 200 and a source 50 wide at 0 in a
// texture of 100, the left edge becomes x = 0 and u = 0.25.
void Renderer::clippedCopy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, Color tint,
                           Uint8 alpha) {
  int tw = 0, th = 0;
  if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
  int ow = 0, oh = 0;
  SDL_RenderGetLogicalSize(r_, &ow, &oh);
  if (ow <= 0 || oh <= 0) SDL_GetRendererOutputSize(r_, &ow, &oh);
  const float x0 = std::max(dst.x, 0.0f), y0 = std::max(dst.y, 0.0f);
  const float x1 = std::min(dst.x + dst.w, static_cast<float>(ow));
  const float y1 = std::min(dst.y + dst.h, static_cast<float>(oh));
  // Also keeps the divisions by dst.w and dst.h in u and v from meeting zero.
  if (x1 <= x0 || y1 <= y0 || dst.w <= 0 || dst.h <= 0) return;
  auto u = [&](float x) { return (src.x + (x - dst.x) / dst.w * src.w) / tw; };
  auto v = [&](float y) { return (src.y + (y - dst.y) / dst.h * src.h) / th; };
  const SDL_Color col{tint.r, tint.g, tint.b, alpha};
  const SDL_Vertex verts[4] = {{{x0, y0}, col, {u(x0), v(y0)}},
                               {{x1, y0}, col, {u(x1), v(y0)}},
                               {{x1, y1}, col, {u(x1), v(y1)}},
                               {{x0, y1}, col, {u(x0), v(y1)}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, tex, verts, 4, idx, 6);
}

// The bytes are taken off first, since the erase destroys the entry. scaledBytes_ must stay the
// sum over scaled_, or the budget would drift.
void Renderer::dropScaled(std::map<ScaledKey, Scaled>::iterator it) {
  scaledBytes_ -= it->second.bytes;
  scaled_.erase(it);
}

// Returns one frame at exactly w x h with flip, tint and fade already in its pixels, so that it
// can be copied without stretching. alphaLevel counts up to kAlphaLevels, which is full strength.
// Null means the caller has to draw it another way.
SDL_Texture* Renderer::scaledFor(const SpriteInfo& s, const SpriteTexture& t, int frame, int flip,
                                 int w, int h, Color tint, int alphaLevel) {
  if (!t.pixels) return nullptr;
  const std::uint32_t rgb = (std::uint32_t{tint.r} << 16) | (tint.g << 8) | tint.b;
  ScaledKey key{&s, frame, flip, w, h, rgb, alphaLevel};
  auto it = scaled_.find(key);
  if (it != scaled_.end()) {
    it->second.lastUse = frame_;
    return it->second.tex.get();
  }
  if (scaled_.size() >= 256) return nullptr;  // too many sizes at once: stretch on the fly
  // Over the budget: the least recently drawn copies go, never one drawn in this frame.
  const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
  // Each pass drops one copy. A copy bigger than the whole budget ends with null too, once there
  // is nothing left to drop.
  while (scaledBytes_ + bytes > kScaledBudget) {
    auto oldest = scaled_.end();
    for (auto i = scaled_.begin(); i != scaled_.end(); ++i)
      if (i->second.lastUse < frame_ &&
          (oldest == scaled_.end() || i->second.lastUse < oldest->second.lastUse))
        oldest = i;
    if (oldest == scaled_.end()) return nullptr;  // all in use: stretch on the fly
    dropScaled(oldest);
  }
  // Stretch with premultiplied colour, so transparent pixels do not bleed into the edges.
  auto premultiplied = [](SDL_Surface* surf, bool undo) {
    SDL_LockSurface(surf);
    for (int y = 0; y < surf->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch);
      for (int x = 0; x < surf->w; ++x) {
        Uint32 v = row[x];
        Uint32 a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
        if (undo) {
          // A zero alpha has no colour to restore and would divide by zero. The cap is for
          // rounding: 101 at alpha 100 gives 257, which would spill into the next channel.
          if (a)
            r = std::min<Uint32>(255, r * 255 / a), g = std::min<Uint32>(255, g * 255 / a),
            b = std::min<Uint32>(255, b * 255 / a);
        } else {
          // A value of 200 at alpha 128 becomes 100, and undoing it gives 199: the round trip may
          // lose a little.
          r = r * a / 255, g = g * a / 255, b = b * a / 255;
        }
        row[x] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
    SDL_UnlockSurface(surf);
  };
  const SurfacePtr oneOwner(
      SDL_CreateRGBSurfaceWithFormat(0, t.frameWidth, t.frameHeight, 32, SDL_PIXELFORMAT_ARGB8888));
  const SurfacePtr outOwner(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_Surface* one = oneOwner.get();
  SDL_Surface* out = outOwner.get();
  TexturePtr tex;
  if (one && out) {
    SDL_Rect src{(frame - t.firstFrame) * t.frameWidth, 0, t.frameWidth, t.frameHeight};
    // Without this the blit would blend into the blank surface instead of copying colour and alpha
    // as they are.
    SDL_SetSurfaceBlendMode(t.pixels.get(), SDL_BLENDMODE_NONE);
    SDL_BlitSurface(t.pixels.get(), &src, one, nullptr);
    premultiplied(one, false);
    if (SDL_SoftStretchLinear(one, nullptr, out, nullptr) != 0)
      SDL_BlitScaled(one, nullptr, out, nullptr);
    premultiplied(out, true);
    // White at full strength would change nothing, so the pass is skipped. It runs after the undo,
    // on straight colour; at half of kAlphaLevels an alpha of 200 becomes 100.
    if (rgb != 0xFFFFFF || alphaLevel != kAlphaLevels) {
      SDL_LockSurface(out);
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < w; ++x) {
          Uint32 v = row[x];
          Uint32 a = (v >> 24) * static_cast<Uint32>(alphaLevel) / kAlphaLevels;
          Uint32 r = ((v >> 16) & 255) * tint.r / 255, g = ((v >> 8) & 255) * tint.g / 255,
                 b = (v & 255) * tint.b / 255;
          row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
      }
      SDL_UnlockSurface(out);
    }
    SDL_LockSurface(out);
    // Packed rows for the upload, mirrored on the way. Only this one frame is turned, so the frame
    // order plays no part, unlike in mirrorFor.
    std::vector<Uint32> mirrored(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(out->pixels) +
                                          (flip & SDL_FLIP_VERTICAL ? h - 1 - y : y) * out->pitch);
      for (int x = 0; x < w; ++x)
        mirrored[static_cast<std::size_t>(y) * w + x] =
            row[flip & SDL_FLIP_HORIZONTAL ? w - 1 - x : x];
    }
    SDL_UnlockSurface(out);
    tex.reset(SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h));
    if (tex) SDL_UpdateTexture(tex.get(), nullptr, mirrored.data(), w * 4);
  }
  // A failed copy is stored too, as null with 0 bytes, so that it is not stretched again on each
  // draw.
  Scaled& kept = scaled_[key];
  kept = Scaled{std::move(tex), frame_, 0};
  if (kept.tex) {
    kept.bytes = bytes;
    scaledBytes_ += bytes;
  }
  return kept.tex.get();
}

}  // namespace kes
