#pragma once
// Turns a draw list into pixels on an SDL renderer: the window's, or a software renderer on
// a surface for screenshots (the same code either way).
#include <SDL.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/draw.hpp"
#include "platform/media.hpp"
#include "platform/sdl/fonts.hpp"
#include "platform/sdl/sdl_owners.hpp"
#include "platform/sdl/text_cache.hpp"

namespace kes {

struct RendererSettings {
  std::string assetDir;  // "<sprite name>.png" here replaces a drawn sprite
  std::string downHillFontFile, defaultFontFile;  // empty: found by findFontFile
  SpriteSource sprites;
  // Where set, strips bigger than Renderer::kByFrameBytes are painted a frame at a time, as
  // each frame is first drawn: a level shows one of the five backgrounds, and the other four
  // need not be held.
  SpriteFrameSource frames;
};

class Renderer {
 public:
  Renderer(SDL_Renderer* r, RendererSettings settings);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Fills the 720 x 1600 screen with the list's background, then draws the world layer
  // through the list's view and the screen layer over it.
  void draw(const DrawList& list);
  // Makes the pictures of these sprites now (drawing them the first time they show would
  // hold up that frame; the backgrounds take a tenth of a second).
  void preload(std::span<const SpriteInfo* const> sprites);
  // preload() a picture at a time, for a front end without threads that spreads the making
  // over its frames: makes the picture at `at` (a sprite, or one frame of a strip painted
  // frame by frame) and moves `at` on; false once every picture is made.
  struct PreloadCursor {
    std::size_t sprite = 0;
    int frame = 0;
  };
  bool preloadNext(std::span<const SpriteInfo* const> sprites, PreloadCursor& at);
  // Paints the pictures of these sprites on a worker thread, in this order, so that none is
  // painted on the way to a frame. Until its picture is painted such a sprite is not drawn:
  // it shows a few frames later instead of holding the frame up. Sprites not listed are
  // painted when first drawn.
  void paintAhead(std::span<const SpriteInfo* const> sprites);
  // Sprites whose pictures are painted and not yet made into textures (for the tests).
  std::size_t paintedWaiting() const;
  // Bytes held by the software renderer's kept scaled copies (for the tests), and what they
  // may take together: a fade through 32 steps of a large picture, or a bounce through its
  // sizes, would otherwise keep hundreds of megabytes.
  std::size_t scaledBytes() const { return scaledBytes_; }
  static constexpr std::size_t kScaledBudget = 24u << 20;
  // A strip of more bytes than this is painted and held frame by frame (with a frame source).
  static constexpr std::size_t kByFrameBytes = 4u << 20;
  // Draws only the screen layer of `list`, over what is there (the front end's own boxes).
  void drawOverlay(const DrawList& list);

  // Width and height of a text at scale 1, as drawn (lines split at '\n').
  Point textSize(Font font, const std::string& text);
  const std::string& fontFile(Font font) const;
  SDL_Renderer* sdl() const { return r_; }

 private:
  struct SpriteTexture {
    // The picture as stored and, on a software renderer, mirrored left-right, top-bottom and
    // both: a mirrored draw is then a plain scaled copy, which it clips cheaply (its own
    // mirroring works on a full-size copy of the destination, ruinous for a sprite stretched
    // along the whole track).
    std::array<TexturePtr, 4> tex;
    int frameWidth = 0, frameHeight = 0;  // in the texture
    int frames = 1;
    int firstFrame = 0;  // the sprite's frame at the texture's left edge
    // Pictures of one colour throughout (a plain black cover) are drawn as filled boxes:
    // a software renderer blends a box far faster than it stretches a picture.
    bool solid = false;
    bool opaque = false;  // every pixel fully opaque
    SDL_Color solidColor{};
    SurfacePtr pixels;  // the strip as stored (software renderers only)
  };
  // A software renderer stretches and blends in two passes through a scratch surface on
  // every draw, and tints or fades through a slow general blitter; a sprite drawn again and
  // again at one size, tint and opacity (sixty notes) is kept that way instead, so each draw
  // is one fast blend. Opacity is kept in 32 steps, finer than the eye follows in a fade.
  struct Scaled {
    TexturePtr tex;
    std::uint64_t lastUse = 0;
    std::size_t bytes = 0;
  };

  // sprite, frame, flip, width, height, tint, opacity in 32nds
  using ScaledKey = std::tuple<const SpriteInfo*, int, int, int, int, std::uint32_t, int>;
  static constexpr int kAlphaLevels = 32;
  void dropScaled(std::map<ScaledKey, Scaled>::iterator it);
  SDL_Texture* scaledFor(const SpriteInfo& s, const SpriteTexture& t, int frame, int flip, int w,
                         int h, Color tint, int alphaLevel);
  bool stretchedBands(const SpriteTexture& t, int frame, int flip, const SDL_FRect& dst, Color tint,
                      Uint8 alpha);
  void clippedCopy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, Color tint,
                   Uint8 alpha);
  // The picture holding `frame` of the sprite (for most sprites the whole strip).
  SpriteTexture& textureFor(const SpriteInfo& s, int frame = 0);
  bool byFrame(const SpriteInfo& s);
  SpriteTexture& frameTextureFor(const SpriteInfo& s, int frame);
  SpriteTexture notYet_;  // what a sprite still being painted has: nothing to draw
  void fromImage(SpriteTexture& t, const Image& img);
  // Makes one painted picture into its texture, so that pictures do not wait in two forms.
  void adoptPainted();
  SDL_Texture* mirrorFor(SpriteTexture& t, int flip);
  struct Painter;
  std::unique_ptr<Painter> painter_;
  GlyphAtlas& atlas(Font f);
  void drawLayer(const DrawList& list, Layer layer, const View* view);
  void drawCmd(const DrawCmd& c, const View* view);
  // Draws the text commands [first, first + count), copies of one text, as one picture.
  void drawTextRun(const DrawCmd* const* run, std::size_t count, const View* view);
  void drawSprite(const DrawCmd& c, Point at, double extraAngle);
  void drawRect(const DrawCmd& c, const View* view);
  void drawBar(const DrawCmd& c, const View* view);
  // Where a picture goes: its top-left corner at (-originX, -originY) from the anchor in
  // picture space, scaled then turned counter-clockwise by angleDeg about the anchor.
  struct Placement {
    SDL_FRect dst;
    SDL_FPoint centre;  // the anchor inside dst
    int flip;           // SDL_RendererFlip bits
    double angle;       // left after the flips, degrees counter-clockwise
  };
  static Placement place(double w, double h, double originX, double originY, Point anchor,
                         double xscale, double yscale, double angleDeg);
  void quad(SDL_Texture* tex, const SDL_Rect& src, double w, double h, double originX,
            double originY, Point anchor, double xscale, double yscale, double angleDeg);

  SDL_Renderer* r_;
  RendererSettings settings_;
  std::unordered_map<const SpriteInfo*, SpriteTexture> sprites_;
  std::map<std::pair<const SpriteInfo*, int>, SpriteTexture> frameTextures_;
  std::unordered_map<const SpriteInfo*, bool> byFrame_;
  std::size_t scaledBytes_ = 0;
  std::map<ScaledKey, Scaled> scaled_;
  bool software_ = false;
  std::uint64_t frame_ = 0;
  std::unique_ptr<GlyphAtlas> atlases_[2];
  TextCache texts_;
  std::vector<const DrawCmd*> pass_;
  std::vector<TextCache::Copy> copies_;
  std::string fontFiles_[2];
};

// The world layer's mapping of a point and the turn it adds to what is drawn there.
Point layerPoint(const DrawCmd& c, const View* view);

}  // namespace kes
