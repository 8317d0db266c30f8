// The drawn sprites against what the game needs from them.
#include "assets/sprites.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "assets/art.hpp"

namespace kes {
namespace {

struct Px {
  float r, g, b, a;
};
Px at(const Image& img, const SpriteInfo& s, int frame, int x, int y) {
  const std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + frame * s.width + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}
float luma(Px p) { return 0.3f * p.r + 0.59f * p.g + 0.11f * p.b; }

// Drawn once: the whole set takes a noticeable fraction of a second.
const Image& drawn(const SpriteInfo& s) {
  static std::vector<std::pair<std::string, Image>> cache;
  for (auto& [name, img] : cache)
    if (name == s.name) return img;
  cache.emplace_back(s.name, drawSprite(s));
  return cache.back().second;
}

TEST(Sprites, EveryFrameHasTheTableSizeAndVisiblePixels) {
  for (const SpriteInfo* s : spr::all()) {
    SCOPED_TRACE(s->name);
    const Image& img = drawn(*s);
    ASSERT_EQ(img.width, s->width * s->frames);
    ASSERT_EQ(img.height, s->height);
    ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * img.height * 4);
    for (int f = 0; f < s->frames; ++f) {
      int visible = 0, missingRecipe = 0;
      for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
          Px p = at(img, *s, f, x, y);
          visible += p.a > 0.1f;
          missingRecipe += p.r == 1 && p.g == 0 && p.b == 1 && p.a == 1;
        }
      EXPECT_GT(visible, s->width * s->height / 100) << "frame " << f;
      EXPECT_LT(missingRecipe, s->width * s->height) << "frame " << f << " has no recipe";
    }
  }
}

TEST(Sprites, FramesOfOneSpriteDiffer) {
  for (const SpriteInfo* s : spr::all()) {
    SCOPED_TRACE(s->name);
    const Image& img = drawn(*s);
    for (int f = 1; f < s->frames; ++f) {
      bool same = true;
      for (int y = 0; y < s->height && same; ++y)
        for (int x = 0; x < s->width && same; ++x) {
          Px a = at(img, *s, f - 1, x, y), b = at(img, *s, f, x, y);
          same = a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        }
      EXPECT_FALSE(same) << "frames " << f - 1 << " and " << f;
    }
  }
}

TEST(Sprites, BlackIsOpaqueBlack) {
  const Image& img = drawn(spr::negro);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    ASSERT_EQ(img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2], 0) << "pixel " << i / 4;
    ASSERT_EQ(img.rgba[i + 3], 255) << "pixel " << i / 4;
  }
}

// Sprites tinted by the level colour must be light, or the tint cannot show.
TEST(Sprites, TintedSpritesAreLight) {
  for (const SpriteInfo* s : {&spr::nota, &spr::deco_gamemode_2}) {
    SCOPED_TRACE(s->name);
    const Image& img = drawn(*s);
    double sum = 0, weight = 0;
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) {
        Px p = at(img, *s, 0, x, y);
        sum += luma(p) * p.a;
        weight += p.a;
      }
    ASSERT_GT(weight, 0);
    EXPECT_GT(sum / weight, 0.6);
  }
}

// The difficulty button prints the level number in black over its centre.
TEST(Sprites, StoreButtonHasALightCentre) {
  const Image& img = drawn(spr::button);
  for (int y = 60; y < 96; y += 4)
    for (int x = 56; x < 86; x += 4) {
      Px p = at(img, spr::button, 0, x, y);
      EXPECT_GT(luma(p) * p.a, 0.6f) << x << "," << y;
    }
}

// The hit line is seen upright, upside down and cut along its middle row.
TEST(Sprites, HitLineReadsTheSameUpsideDown) {
  const SpriteInfo& s = spr::linea;
  const Image& img = drawn(s);
  for (int y = 0; y < s.height / 2; ++y)
    for (int x = 0; x < s.width; x += 7) {
      Px a = at(img, s, 0, x, y), b = at(img, s, 0, x, s.height - 1 - y);
      ASSERT_NEAR(a.a, b.a, 0.02f) << x << "," << y;
      ASSERT_NEAR(luma(a), luma(b), 0.02f) << x << "," << y;
    }
}

// Notes must stand out against every level's background.
TEST(Sprites, BackgroundsStayDarkAndOpaque) {
  const SpriteInfo& s = spr::background;
  const Image& img = drawn(s);
  for (int f = 0; f < s.frames; ++f) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < s.height; y += 3)
      for (int x = 0; x < s.width; x += 3, ++n) {
        Px p = at(img, s, f, x, y);
        ASSERT_EQ(p.a, 1.f) << "frame " << f;
        sum += luma(p);
      }
    EXPECT_LT(sum / n, 0.25) << "frame " << f;
  }
}

TEST(Sprites, DrawingIsDeterministic) {
  for (const SpriteInfo* s : {&spr::background, &spr::sms, &spr::logo, &spr::portadas}) {
    SCOPED_TRACE(s->name);
    EXPECT_TRUE(drawSprite(*s).rgba == drawn(*s).rgba);
  }
}

// A big strip is painted frame by frame in the game: each frame alone must be exactly its
// columns of the whole strip, and a frame the strip does not have is nothing.
TEST(Sprites, AFrameAloneIsItsColumnsOfTheStrip) {
  for (const SpriteInfo* s : {&spr::background, &spr::portadas}) {
    const Image& strip = drawn(*s);
    for (int f = 0; f < s->frames; ++f) {
      SCOPED_TRACE(std::string(s->name) + " frame " + std::to_string(f));
      const Image one = drawSpriteFrame(*s, f);
      ASSERT_EQ(one.width, s->width);
      ASSERT_EQ(one.height, s->height);
      bool same = true;
      for (int y = 0; y < s->height && same; ++y)
        same = std::equal(
            one.rgba.begin() + static_cast<std::ptrdiff_t>(y) * s->width * 4,
            one.rgba.begin() + static_cast<std::ptrdiff_t>(y + 1) * s->width * 4,
            strip.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * strip.width + f * s->width) * 4);
      EXPECT_TRUE(same);
    }
    EXPECT_TRUE(drawSpriteFrame(*s, s->frames).rgba.empty());
    EXPECT_TRUE(drawSpriteFrame(*s, -1).rgba.empty());
  }
}

TEST(Sprites, ASpriteWithoutFramesDrawsNothing) {
  SpriteInfo bad{"spr_linea", 720, 40, 0, 0, 0, 0, 0, 0, 0};
  Image img = drawSprite(bad);
  EXPECT_EQ(img.width, 0);
  EXPECT_TRUE(img.rgba.empty());
}

// The window's and the Windows program's icon: opaque, black at the rim where a platform's mask
// cuts (the glow at most a faint trace), and the logo's light in the middle at every size.
TEST(AppIcon, IsTheLogoOnOpaqueBlackAtEverySize) {
  for (int size : {16, 64, 256}) {
    SCOPED_TRACE(size);
    const Image icon = drawAppIcon(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(size) * size * 4);
    double light = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* p = &icon.rgba[(static_cast<size_t>(y) * size + x) * 4];
        ASSERT_EQ(p[3], 255);
        const bool rim = x == 0 || y == 0 || x == size - 1 || y == size - 1;
        if (rim) {
          EXPECT_LE(p[0] + p[1] + p[2], 48) << x << "," << y;  // the glow fades out by then
        }
        light += p[0] + p[1] + p[2];
      }
    EXPECT_GT(light / (3.0 * 255 * size * size), 0.05);
  }
  EXPECT_TRUE(drawAppIcon(0).rgba.empty());
}

}  // namespace
}  // namespace kes
