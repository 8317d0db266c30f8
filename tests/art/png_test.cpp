// The PNG writer, read back by an independent decoder of stored deflate blocks.
#include "assets/art/png.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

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

// Minimal reader for what the writer promises: RGBA8, filter 0, stored blocks.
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
  std::vector<std::uint8_t> raw;
  size_t p = 2;
  for (bool last = false; !last;) {
    if (p + 5 > z.size() || (z[p] & 0x06) != 0) return std::nullopt;  // stored blocks only
    last = z[p] & 1;
    size_t n = z[p + 1] | (z[p + 2] << 8), nn = z[p + 3] | (z[p + 4] << 8);
    if ((n ^ 0xFFFF) != nn || p + 5 + n > z.size()) return std::nullopt;
    raw.insert(raw.end(), z.begin() + p + 5, z.begin() + p + 5 + n);
    p += 5 + n;
  }
  if (p + 4 != z.size() || be32(&z[p]) != adler32(raw)) return std::nullopt;
  size_t row = static_cast<size_t>(img.width) * 4;
  if (raw.size() != (row + 1) * img.height) return std::nullopt;
  for (int y = 0; y < img.height; ++y) {
    if (raw[y * (row + 1)] != 0) return std::nullopt;
    img.rgba.insert(img.rgba.end(), raw.begin() + y * (row + 1) + 1,
                    raw.begin() + (y + 1) * (row + 1));
  }
  return img;
}

Image pattern(int w, int h) {
  Image img{w, h, {}};
  for (int i = 0; i < w * h * 4; ++i) img.rgba.push_back(static_cast<std::uint8_t>(i * 7 + i / 5));
  return img;
}

TEST(Png, RoundTripsSmallAndMultiBlockImages) {
  // 1x1, an odd size, and one whose data spans several 64 KiB blocks.
  for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {300, 120}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Image img = pattern(w, h);
    std::optional<Image> back = decode(encodePng(img));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_TRUE(back->rgba == img.rgba);
  }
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
