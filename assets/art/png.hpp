#pragma once
// A small PNG writer of our own: 8-bit RGBA, adaptive row filters, one fixed-Huffman deflate
// block. Exact and dependency-free; used for sprite dumps and screenshots.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/art.hpp"

namespace kes {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);
// The whole PNG file for `img`; empty when the image's size and pixel count disagree.
std::vector<std::uint8_t> encodePng(const Image& img);
// False (and nothing written) when the image is malformed or the file cannot be written.
bool writePng(const std::string& path, const Image& img);

}  // namespace kes
