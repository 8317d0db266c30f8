// The PNG writer, read back by an independent decoder written for this test.
#include "assets/art/png.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "assets/art.hpp"
#include "assets/sprites.hpp"

namespace kes {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Png, ChecksumsMatchTheirReferenceValues) {
  EXPECT_EQ(crc32(bytesOf("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(bytesOf("")), 0u);
  EXPECT_EQ(adler32(bytesOf("Wikipedia")), 0x11E60398u);
  EXPECT_EQ(adler32(bytesOf("")), 1u);
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// Inflate for the block kinds a writer of RGBA screenshots may use: stored and fixed Huffman.
class Inflater {
 public:
  explicit Inflater(std::span<const std::uint8_t> z) : z_(z) {}
  std::optional<std::vector<std::uint8_t>> run() {
    std::vector<std::uint8_t> out;
    for (bool last = false; !last;) {
      last = bit();
      int type = static_cast<int>(bits(2));
      if (type == 0) {
        pos_ = (pos_ + 7) / 8 * 8;
        size_t n = bits(16), nn = bits(16);
        if ((n ^ 0xFFFF) != nn) return std::nullopt;
        for (size_t k = 0; k < n; ++k) out.push_back(static_cast<std::uint8_t>(bits(8)));
      } else if (type == 1) {
        for (;;) {
          int sym = symbol();
          if (sym < 0 || sym > 285) return std::nullopt;
          if (sym < 256) {
            out.push_back(static_cast<std::uint8_t>(sym));
            continue;
          }
          if (sym == 256) break;
          static constexpr int kLen[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
          static constexpr int kDist[30] = {1,    2,    3,    4,     5,     7,    9,    13,
                                            17,   25,   33,   49,    65,    97,   129,  193,
                                            257,  385,  513,  769,   1025,  1537, 2049, 3073,
                                            4097, 6145, 8193, 12289, 16385, 24577};
          int li = sym - 257;
          int lenExtra = (li < 8 || li == 28) ? 0 : (li - 4) / 4;
          size_t len = kLen[li] + bits(lenExtra);
          int dc = static_cast<int>(msb(5));
          if (dc > 29) return std::nullopt;
          size_t dist = kDist[dc] + bits(dc < 4 ? 0 : (dc - 2) / 2);
          if (dist > out.size()) return std::nullopt;
          for (size_t k = 0; k < len; ++k) out.push_back(out[out.size() - dist]);
        }
      } else {
        return std::nullopt;
      }
      if (pos_ > z_.size() * 8) return std::nullopt;
    }
    end_ = (pos_ + 7) / 8;
    return out;
  }
  size_t endByte() const { return end_; }

 private:
  bool bit() {
    size_t byte = pos_ / 8;
    bool b = byte < z_.size() && ((z_[byte] >> (pos_ % 8)) & 1);
    ++pos_;
    return b;
  }
  std::uint32_t bits(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bit()) << i;
    return v;
  }
  std::uint32_t msb(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bit();
    return v;
  }
  int symbol() {
    int c = static_cast<int>(msb(7));
    if (c <= 23) return 256 + c;
    c = (c << 1) | bit();
    if (c >= 0x30 && c <= 0xBF) return c - 0x30;
    if (c >= 0xC0 && c <= 0xC7) return 280 + c - 0xC0;
    c = (c << 1) | bit();
    return c >= 0x190 ? 144 + c - 0x190 : -1;
  }
  std::span<const std::uint8_t> z_;
  size_t pos_ = 0, end_ = 0;
};

// Reader for what the writer promises: one image of RGBA8, any standard row filter.
std::optional<Image> decode(const std::vector<std::uint8_t>& f) {
  const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (f.size() < 8 || std::memcmp(f.data(), sig, 8) != 0) return std::nullopt;
  Image img;
  std::vector<std::uint8_t> z;
  bool ended = false;
  for (size_t pos = 8; pos < f.size();) {
    if (pos + 12 > f.size()) return std::nullopt;
    std::uint32_t len = be32(&f[pos]);
    if (pos + 12 + len > f.size()) return std::nullopt;
    std::string type(f.begin() + pos + 4, f.begin() + pos + 8);
    const std::uint8_t* data = &f[pos + 8];
    if (crc32(std::span(&f[pos + 4], len + 4)) != be32(data + len)) return std::nullopt;
    if (type == "IHDR") {
      img.width = static_cast<int>(be32(data));
      img.height = static_cast<int>(be32(data + 4));
      if (data[8] != 8 || data[9] != 6) return std::nullopt;
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    pos += 12 + len;
  }
  if (!ended || z.size() < 6 || ((z[0] << 8) | z[1]) % 31 != 0 || (z[0] & 0x0F) != 8)
    return std::nullopt;
  Inflater inf{std::span<const std::uint8_t>(z).subspan(2)};
  std::optional<std::vector<std::uint8_t>> raw = inf.run();
  if (!raw) return std::nullopt;
  size_t p = 2 + inf.endByte();
  if (p + 4 != z.size() || be32(&z[p]) != adler32(*raw)) return std::nullopt;
  size_t row = static_cast<size_t>(img.width) * 4;
  if (raw->size() != (row + 1) * img.height) return std::nullopt;
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* line = &(*raw)[y * (row + 1)];
    size_t base = img.rgba.size();
    for (size_t i = 0; i < row; ++i) {
      int a = i >= 4 ? img.rgba[base + i - 4] : 0;
      int b = y ? img.rgba[base - row + i] : 0;
      int c = (y && i >= 4) ? img.rgba[base - row + i - 4] : 0;
      int pred;
      switch (line[0]) {
        case 0:
          pred = 0;
          break;
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4: {
          int q = a + b - c, pa = std::abs(q - a), pb = std::abs(q - b), pc = std::abs(q - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          return std::nullopt;
      }
      img.rgba.push_back(static_cast<std::uint8_t>(line[1 + i] + pred));
    }
  }
  return img;
}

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
  // Sizes from one pixel to more than the 32 KiB match window; flat, patterned and drawn
  // content exercise long matches, literals and every row filter.
  Image drawn = drawSprite(spr::sms);
  struct Case {
    const char* name;
    Image img;
  };
  const Case cases[] = {{"1x1", pattern(1, 1)},
                        {"3x5", pattern(3, 5)},
                        {"300x120", pattern(300, 120)},
                        {"flat", flat(200, 90)},
                        {"sign", drawn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image& img = c.img;
    const int w = img.width, h = img.height;
    std::optional<Image> back = decode(encodePng(img));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_TRUE(back->rgba == img.rgba);
  }
}

TEST(Png, FlatPicturesCompress) {
  Image img = flat(720, 400);
  EXPECT_LT(encodePng(img).size(), img.rgba.size() / 50);
}

TEST(Png, WritesTheEncodedFileAndRefusesBadInput) {
  auto dir = std::filesystem::path(KES_BINARY_DIR) / "art_png_test";
  std::filesystem::create_directories(dir);
  Image img = pattern(4, 4);
  std::string path = (dir / "pattern.png").string();
  ASSERT_TRUE(writePng(path, img));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  EXPECT_TRUE(bytes == encodePng(img));

  EXPECT_FALSE(writePng((dir / "no_such_dir" / "x.png").string(), img));
  Image shortData{4, 4, std::vector<std::uint8_t>(10)};
  EXPECT_FALSE(writePng((dir / "bad.png").string(), shortData));
  EXPECT_FALSE(writePng((dir / "empty.png").string(), Image{}));
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
}

}  // namespace
}  // namespace kes
