/*
 * Turns pictures into PNG bytes and back in memory with stb, and wraps both ways for files.
 * Writing encodes the whole picture before the file layer is touched, so a malformed one never
 * reaches the disk. Reading loads the whole file and hands its bytes to the decoder. One size
 * check serves both directions.
 */
#include "platform/png.hpp"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

// The one translation unit that holds stb's code; only PNG is decoded.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "platform/atomic_write.hpp"
#include "platform/utf8_path.hpp"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace kes {

namespace {
// Pictures past this many pixels a side are refused: the screen is 720 x 1600.
constexpr int kMaxSide = 1 << 14;

// A 2 x 3 picture needs exactly 24 bytes. The side limit also keeps the products small: 16384 *
// 16384 * 4 is 2^30, and a row is at most 65536 bytes.
bool wellFormed(const Image& img) {
  return img.width > 0 && img.height > 0 && img.width <= kMaxSide && img.height <= kMaxSide &&
         img.rgba.size() == static_cast<std::size_t>(img.width) * img.height * 4;
}

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> encodePng(const Image& img) {
  std::vector<std::uint8_t> out;
  if (!wellFormed(img)) return out;
  // The last argument is the row stride in bytes: rows are packed without padding.
  if (!stbi_write_png_to_func(append, &out, img.width, img.height, 4, img.rgba.data(),
                              img.width * 4))
    out.clear();
  return out;
}

bool writePng(const std::string& path, const Image& img, std::string* error) {
  const std::vector<std::uint8_t> bytes = encodePng(img);
  if (bytes.empty()) {
    if (error) *error = "the picture's size and pixels disagree";
    return false;
  }
  return writeFileAtomic(pathFromUtf8(path), std::string(bytes.begin(), bytes.end()), error);
}

std::optional<Image> decodePng(std::span<const std::uint8_t> bytes, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<Image> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // stb takes the length as an int, so a longer input must be refused before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail("not a PNG");
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb expand grey or RGB files to RGBA; `channels` only receives the file's
  // own count. The buffer belongs to stb, so it is copied and then freed with stbi_image_free.
  stbi_uc* px =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!px) return fail(stbi_failure_reason() ? stbi_failure_reason() : "not a PNG");
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(px, px + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(px);
  // The pixel count matches by construction here, so only the side limit can fail.
  if (!wellFormed(img)) return fail("picture too large");
  return img;
}

std::optional<Image> readPng(const std::string& path, std::string* why) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (why) *why = "cannot open the file";
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                        std::istreambuf_iterator<char>());
  return decodePng(bytes, why);
}

}  // namespace kes
