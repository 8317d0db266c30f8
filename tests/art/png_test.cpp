// PNG files: what the game writes reads back pixel for pixel; what it cannot read is refused.
#include "platform/png.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/art.hpp"
#include "assets/sprites.hpp"

namespace kes {
namespace {

// The values wrap at 256: byte 40 is 280 + 8 = 288, stored as 32.
Image pattern(int w, int h) {
  Image img{w, h, {}};
  for (int i = 0; i < w * h * 4; ++i) img.rgba.push_back(static_cast<std::uint8_t>(i * 7 + i / 5));
  return img;
}

Image flat(int w, int h) {
  Image img{w, h, {}};
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {20, 200, 90, 255});
  return img;
}

TEST(Png, RoundTripsImagesOfEveryKind) {
  // One pixel, odd sizes, patterned (every alpha value), flat and drawn content.
  const struct {
    const char* name;
    Image img;
  } cases[] = {{"1x1", pattern(1, 1)},
               {"3x5", pattern(3, 5)},
               {"300x120", pattern(300, 120)},
               {"flat", flat(200, 90)},
               {"sign", drawSprite(spr::sms)}};
  for (const auto& c : cases) {
    // Names the case in a failure message, since all of them share the checks below.
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<Image> back = decodePng(encodePng(c.img), &why);
    // ASSERT, not EXPECT: the lines below dereference the result, so the test must stop when there
    // is none.
    ASSERT_TRUE(back.has_value()) << why;
    EXPECT_EQ(back->width, c.img.width);
    EXPECT_EQ(back->height, c.img.height);
    // Compared inside EXPECT_TRUE, so a mismatch does not print the pixel bytes.
    EXPECT_TRUE(back->rgba == c.img.rgba);
  }
}

TEST(Png, FlatPicturesCompress) {
  Image img = flat(720, 400);
  // 720 x 400 x 4 is 1152000 bytes, so the file must stay under 23040.
  EXPECT_LT(encodePng(img).size(), img.rgba.size() / 50);
}

TEST(Png, WritesAndReadsFilesAndRefusesBadInput) {
  auto dir = std::filesystem::path(KES_BINARY_DIR) / "art_png_test";
  std::filesystem::create_directories(dir);
  const Image img = pattern(4, 4);
  const std::string path = (dir / "pattern.png").string();
  ASSERT_TRUE(writePng(path, img));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Holds only if writePng stores exactly the encoder's bytes and the encoder gives the same bytes
  // each time.
  EXPECT_TRUE(bytes == encodePng(img));
  const std::optional<Image> back = readPng(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->rgba == img.rgba);

  // writePng is expected to fail when the folder is absent, not to create it.
  EXPECT_FALSE(writePng((dir / "no_such_dir" / "x.png").string(), img));
  // A 4 x 4 image needs 64 bytes of pixels and this one has 10.
  EXPECT_FALSE(writePng((dir / "bad.png").string(), Image{4, 4, std::vector<std::uint8_t>(10)}));
  EXPECT_FALSE(writePng((dir / "empty.png").string(), Image{}));
  // The refusal must leave no file behind. The folder is not emptied between runs, so a bad.png
  // from an earlier run would fail this too.
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));

  // Half a file, text and nothing are not pictures; each says why.
  const std::vector<std::uint8_t> half(bytes.begin(), bytes.begin() + bytes.size() / 2);
  const std::string text = "not a picture";
  for (const std::vector<std::uint8_t>& b :
       {half, std::vector<std::uint8_t>(text.begin(), text.end()), std::vector<std::uint8_t>{}}) {
    // A fresh string for each input, so one input's reason cannot pass for the next one's.
    std::string why;
    EXPECT_FALSE(decodePng(b, &why));
    EXPECT_FALSE(why.empty());
  }
  std::string why;
  // A file that cannot be opened must also give a reason, as undecodable bytes do.
  EXPECT_FALSE(readPng((dir / "missing.png").string(), &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace kes
