#pragma once
// PNG files of 8-bit RGBA pictures, through stb_image_write and stb_image: sprite dumps,
// screenshots and the replacement sprites a player puts in the asset folder.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/media.hpp"

namespace kes {

// The whole PNG file for `img`; empty when the image's size and pixel count disagree.
std::vector<std::uint8_t> encodePng(const Image& img);
// Through writeFileAtomic: false, with the reason in `error`, when the image is malformed or
// the file cannot be written; an old file at `path` is then as it was, and what is not a
// regular file (a device, a FIFO, a folder) is never written.
bool writePng(const std::string& path, const Image& img, std::string* error = nullptr);

// The picture in a PNG file's bytes, as straight RGBA whatever the file's colour type; nothing
// (and the reason in `why`) when the bytes are not a PNG the decoder can read.
std::optional<Image> decodePng(std::span<const std::uint8_t> bytes, std::string* why = nullptr);
// The same for a file; a missing or unreadable file is refused too.
std::optional<Image> readPng(const std::string& path, std::string* why = nullptr);

}  // namespace kes
