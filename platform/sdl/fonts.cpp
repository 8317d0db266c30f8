/*
 * Finds a usable font file and turns it into a single surface of glyphs for drawing text. The
 * search goes from the caller's choice through the asset folder to the system's fonts. The
 * GlyphAtlas constructor then does all the rendering and packing, and later calls just look up the
 * stored rectangles and advances. Text is decoded to code points first, since the atlas is indexed
 * by them.
 */
#include "platform/sdl/fonts.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/utf8_path.hpp"

namespace kes {

namespace {

bool readable(const std::string& path) {
  // The error_code overload makes a failed file lookup come back as false instead of throwing.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(pathFromUtf8(path), ec);
}

#ifdef _WIN32
// Windows has neither fontconfig nor the fonts' packages: the game ships its fonts in the asset
// folder, and a system font stands in for the default one if that copy is gone.
std::string systemFont(Font font) {
  if (font == Font::Down_Hill) return {};
  const char* windir = std::getenv("WINDIR");
  const std::string fonts = std::string(windir && *windir ? windir : "C:\\Windows") + "\\Fonts\\";
  for (const char* name : {"segoeui.ttf", "arial.ttf", "tahoma.ttf"})
    if (readable(fonts + name)) return fonts + name;
  return {};
}
#else
// Asks fontconfig for a family. The command is fixed text: nothing from outside goes in.
std::string systemFont(Font font) {
  const char* cmd = font == Font::Down_Hill
                        ? "fc-match -f '%{file}' 'League Spartan:style=Bold' 2>/dev/null"
                        : "fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null";
  // The deleter runs pclose on each way out, so the child process is reaped.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd, "r"), pclose);
  if (!p) return {};
  char buf[1024];
  std::string out;
  while (std::fgets(buf, sizeof buf, p.get())) out += buf;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // fc-match names its nearest match when the family is not installed, so the file may belong to
  // another font; the check is only that it exists.
  return readable(out) ? out : std::string{};
}
#endif

}  // namespace

std::string findFontFile(Font font, const std::string& wanted, const std::string& assetDir) {
  if (readable(wanted)) return wanted;
  if (!assetDir.empty()) {
    const char* base = font == Font::Down_Hill ? "Down_Hill" : "Default";
    for (const char* ext : {".ttf", ".otf"}) {
      std::string p = pathToUtf8(pathFromUtf8(assetDir) / (std::string(base) + ext));
      if (readable(p)) return p;
    }
  }
#ifndef _WIN32  // the fonts' Debian packages and the usual places of other systems
  static const char* const kSpartan[] = {
      "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
      "/usr/share/fonts/truetype/league-spartan/LeagueSpartan-Bold.ttf",
      "/usr/share/fonts/league-spartan/LeagueSpartan-Bold.otf",
      "/usr/local/share/fonts/LeagueSpartan-Bold.otf",
      "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Regular.otf",
  };
  static const char* const kDejaVu[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/usr/local/share/fonts/DejaVuSans.ttf",
  };
  if (font == Font::Down_Hill) {
    for (const char* p : kSpartan)
      if (readable(p)) return p;
  } else {
    for (const char* p : kDejaVu)
      if (readable(p)) return p;
  }
#endif
  // If this finds nothing for Down_Hill, the search starts over for Default with no wanted file.
  // Default does not search again, so the recursion is one level deep.
  std::string found = systemFont(font);
  if (!found.empty()) return found;
  // The display font missing entirely: the default font still shows the text.
  return font == Font::Down_Hill ? findFontFile(Font::Default, "", assetDir) : std::string{};
}

std::vector<char32_t> decodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  // A code point takes at least one byte, so the byte count is an upper bound.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of bytes that follow: 110 means one, 1110 two,
    // 11110 three. A stray continuation byte gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string is caught here, before the loop below would read
    // past it.
    if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload. For C3 A9, C3 & 0x1F is 3, and (3 << 6) | 0x29 gives
    // 233.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool good = true;
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<unsigned char>(s[i + k]);
      if ((n >> 6) != 2) good = false;
      c = (c << 6) | (n & 0x3F);
    }
    if (!good) {
      // Skipping a single byte lets the next one be read afresh: C3 41 becomes '?' and then 'A'.
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

GlyphAtlas::GlyphAtlas(const std::string& fontFile, int size) {
  // Each early return leaves surface_ null, which is what ok() reports.
  if (fontFile.empty()) return;
  if (!TTF_WasInit() && TTF_Init() != 0) return;
  font_.reset(TTF_OpenFont(fontFile.c_str(), size));
  if (!font_) {
    std::fprintf(stderr, "kestrune: cannot open font %s: %s\n", fontFile.c_str(), TTF_GetError());
    return;
  }
  lineHeight_ = TTF_FontHeight(font_.get());
  // Render every glyph, then pack them in rows.
  std::vector<SurfacePtr> surf(glyphs_.size());
  const int kAtlasWidth = 2048;
  int x = 0, y = 0, rowH = 0;
  for (char32_t c = kFirst; c <= kLast; ++c) {
    // Codes 127 to 159 are control characters; their entries stay not present and so draw as '?'.
    if (c >= 127 && c < 160) continue;
    Glyph& g = glyphs_[c - kFirst];
    if (!TTF_GlyphIsProvided32(font_.get(), c)) continue;
    int minx, maxx, miny, maxy, adv;
    if (TTF_GlyphMetrics32(font_.get(), c, &minx, &maxx, &miny, &maxy, &adv) != 0) continue;
    SurfacePtr& s = surf[c - kFirst];
    s.reset(TTF_RenderGlyph32_Blended(font_.get(), c, SDL_Color{255, 255, 255, 255}));
    if (!s) continue;
    g.advance = adv;
    g.present = true;
    // A glyph that would cross the right edge starts a new row below the tallest one so far. At x
    // = 2000 a width of 50 needs 2051, over 2048, so it wraps. The extra pixel keeps neighbours
    // apart.
    if (x + s->w + 1 > kAtlasWidth) {
      x = 0;
      y += rowH + 1;
      rowH = 0;
    }
    g.src = SDL_Rect{x, y, s->w, s->h};
    x += s->w + 1;
    rowH = std::max(rowH, s->h);
  }
  // The height is known only once all glyphs are placed, which is why their surfaces are kept
  // until now.
  int height = y + rowH + 1;
  SurfacePtr atlas(
      SDL_CreateRGBSurfaceWithFormat(0, kAtlasWidth, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (atlas) {
    // The gaps are white with zero alpha, so filtering across a glyph's edge changes its alpha and
    // not its colour.
    SDL_FillRect(atlas.get(), nullptr, SDL_MapRGBA(atlas->format, 255, 255, 255, 0));
    for (std::size_t i = 0; i < surf.size(); ++i) {
      if (!surf[i]) continue;
      // Without blending the blit copies the alpha as it is.
      SDL_SetSurfaceBlendMode(surf[i].get(), SDL_BLENDMODE_NONE);
      // A copy, because SDL_BlitSurface writes the clipped rectangle back into its argument.
      SDL_Rect dst = glyphs_[i].src;
      SDL_BlitSurface(surf[i].get(), nullptr, atlas.get(), &dst);
    }
    SDL_SetSurfaceBlendMode(atlas.get(), SDL_BLENDMODE_BLEND);
    surface_ = std::move(atlas);
  }
}

GlyphAtlas::~GlyphAtlas() = default;

const GlyphAtlas::Glyph& GlyphAtlas::glyph(char32_t c) const {
  // The range test comes first, as it guards the array index. If the font lacks '?' too, the
  // fallback is an empty glyph with no advance.
  if (c >= kFirst && c <= kLast && glyphs_[c - kFirst].present) return glyphs_[c - kFirst];
  return glyphs_['?' - kFirst];
}

int GlyphAtlas::kerning(char32_t a, char32_t b) const {
  if (!font_) return 0;
  return TTF_GetFontKerningSizeGlyphs32(font_.get(), a, b);
}

int GlyphAtlas::lineWidth(const std::vector<char32_t>& line) const {
  int w = 0;
  char32_t prev = 0;
  for (char32_t c : line) {
    // Kerning applies between neighbours only: advances of 40 and 50 with a kerning of -3 give 87.
    if (prev) w += kerning(prev, c);
    w += glyph(c).advance;
    prev = c;
  }
  return w;
}

}  // namespace kes
