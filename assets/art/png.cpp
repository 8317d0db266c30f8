/*
 * Encodes an RGBA image as a PNG entirely in memory, with its own compressor. encodePng filters
 * the rows, deflates them as one fixed-Huffman block inside a zlib wrapper and packs the result
 * into chunks; writePng saves those bytes. The Adler-32 sum covers the filtered bytes before
 * compression, while each chunk's CRC covers its type and stored data, so the steps can't be
 * reordered. An empty vector is the signal for an image that can't be encoded.
 */
#include "assets/art/png.hpp"

#include <array>
#include <cstdlib>
#include <fstream>

namespace kes {
namespace {

// Built once, on the first call. Entry n is the CRC remainder of the single byte n in bit-reversed
// form, which is why it shifts right.
const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Most significant byte first, as PNG and the zlib trailer need: 0x01020304 becomes 1, 2, 3, 4.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers the type and data but not the
  // length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(std::span(out).subspan(start)));
}

// Scanlines with a per-row filter, chosen by the smallest sum of filtered bytes (as signed).
std::vector<std::uint8_t> filtered(const Image& img) {
  const size_t row = static_cast<size_t>(img.width) * 4;
  std::vector<std::uint8_t> out;
  out.reserve((row + 1) * img.height);
  std::vector<std::uint8_t> zero(row, 0), best(row), trial(row);
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* cur = &img.rgba[y * row];
    // The first row is predicted from a row of zeros, as the PNG filters define it.
    const std::uint8_t* up = y ? &img.rgba[(y - 1) * row] : zero.data();
    long bestScore = -1;
    std::uint8_t bestType = 0;
    for (std::uint8_t type = 0; type <= 4; ++type) {
      long score = 0;
      for (size_t i = 0; i < row; ++i) {
        // a is the same channel one pixel to the left, b the byte above and c the one above left.
        // Outside the image they count as 0.
        int a = i >= 4 ? cur[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
        int pred = 0;
        if (type == 1) pred = a;
        if (type == 2) pred = b;
        if (type == 3) pred = (a + b) / 2;
        if (type == 4) {
          int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // The Paeth predictor. Ties must go to a, then b, then c, or a decoder will rebuild
          // other bytes. With a 10, b 20, c 12: p is 18, the distances are 8, 2 and 6, so b is
          // used.
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        }
        // The difference wraps modulo 256: 3 - 5 is stored as 254 and scores 2.
        trial[i] = static_cast<std::uint8_t>(cur[i] - pred);
        score += trial[i] < 128 ? trial[i] : 256 - trial[i];
      }
      // The strict comparison keeps the lower filter type on a tie. Swapping avoids a copy, since
      // trial is fully rewritten in the next round.
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        bestType = type;
        best.swap(trial);
      }
    }
    out.push_back(bestType);
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

// Packs bits into bytes in deflate order. It keeps a reference to the output, which must outlive
// it, and flush() has to come last or the final partial byte is lost.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // Plain values go in least significant bit first.
  void bits(std::uint32_t v, int n) {
    // Fewer than 8 bits are pending on entry, so up to 24 new ones fit; the longest written here
    // is 13. v must have no bits set above n.
    acc_ |= v << fill_;
    fill_ += n;
    while (fill_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  // Huffman codes go in most significant bit first.
  void code(std::uint32_t c, int n) {
    std::uint32_t r = 0;
    // Reverses the code so that bits() sends its top bit first: 110 becomes 011.
    for (int i = 0; i < n; ++i) r |= ((c >> i) & 1) << (n - 1 - i);
    bits(r, n);
  }
  void flush() {
    if (fill_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    fill_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint32_t acc_ = 0;
  int fill_ = 0;
};

// Despite the name, v may also be the end mark 256 or a length symbol from 257 up. The ranges are
// deflate's fixed code table.
void literal(BitWriter& w, int v) {
  if (v < 144)
    w.code(0x30 + v, 8);
  else if (v < 256)
    w.code(0x190 + v - 144, 9);
  else if (v < 280)
    w.code(v - 256, 7);
  else
    w.code(0xC0 + v - 280, 8);
}

constexpr int kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs len from 3 to 258 and dist of at least 1, or the searches run below index 0. Length 20 and
// distance 100 give symbol 269 with extra value 1 in 2 bits, then distance code 13 with extra
// value 3 in 5 bits.
void match(BitWriter& w, int len, int dist) {
  int lc = 28;
  while (kLenBase[lc] > len) --lc;
  literal(w, 257 + lc);
  w.bits(static_cast<std::uint32_t>(len - kLenBase[lc]), kLenExtra[lc]);
  int dc = 29;
  while (kDistBase[dc] > dist) --dc;
  w.code(static_cast<std::uint32_t>(dc), 5);
  w.bits(static_cast<std::uint32_t>(dist - kDistBase[dc]), kDistExtra[dc]);
}

// One fixed-Huffman deflate block: greedy LZ77 over a 32 KiB window with short hash chains.
void deflateFixed(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  constexpr int kWindow = 32768, kHashBits = 15, kMaxChain = 24, kMaxLen = 258;
  // head holds the newest position for each hash. prev links each position to the one before it
  // with the same hash and is reused as a ring, so only the last 32768 positions are kept.
  std::vector<int> head(1 << kHashBits, -1), prev(kWindow, -1);
  auto hash = [&](size_t i) {
    // Reads three bytes, so callers check that i + 2 is in range. Collisions cost only time, as
    // the bytes are compared later.
    return ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & ((1 << kHashBits) - 1);
  };
  auto insert = [&](size_t i) {
    if (i + 2 >= in.size()) return;
    int h = hash(i);
    prev[i % kWindow] = head[h];
    head[h] = static_cast<int>(i);
  };
  BitWriter w(out);
  w.bits(1, 1);  // final block
  w.bits(1, 2);  // fixed codes
  size_t i = 0;
  while (i < in.size()) {
    int bestLen = 0, bestDist = 0;
    if (i + 2 < in.size()) {
      int cand = head[hash(i)];
      for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
        size_t c = static_cast<size_t>(cand);
        if (i - c > static_cast<size_t>(kWindow) - 1) break;
        // The source may run into the bytes being matched: a run of equal bytes is coded as a
        // match at distance 1.
        int limit = static_cast<int>(std::min<size_t>(kMaxLen, in.size() - i)), len = 0;
        while (len < limit && in[c + len] == in[i + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestDist = static_cast<int>(i - c);
          if (len == limit) break;
        }
        int next = prev[c % kWindow];
        if (next >= cand) break;  // the slot was reused by a newer position
        cand = next;
      }
    }
    if (bestLen >= 3) {
      match(w, bestLen, bestDist);
      // Positions inside the match are indexed too, so later matches can start there.
      for (int k = 0; k < bestLen; ++k) insert(i + k);
      i += bestLen;
    } else {
      literal(w, in[i]);
      insert(i);
      ++i;
    }
  }
  // The end-of-block symbol. The flush then pads to a whole byte, because the checksum that
  // follows starts on a byte boundary.
  literal(w, 256);
  w.flush();
}

}  // namespace

// Inverting on entry and exit lets calls be chained: passing an earlier result as crc continues
// over the next bytes.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const auto& t = crcTable();
  crc = ~crc;
  for (std::uint8_t b : bytes) crc = t[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : bytes) {
    // Reducing at every step keeps both sums below 65521, so nothing overflows and b fits the
    // upper 16 bits. Empty input gives 1.
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

std::vector<std::uint8_t> encodePng(const Image& img) {
  // filtered() indexes by width and height without checks, so a buffer of the wrong size must be
  // turned away here.
  if (img.width <= 0 || img.height <= 0 ||
      img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4)
    return {};
  std::vector<std::uint8_t> raw = filtered(img);
  // The zlib header: deflate with a 32 KiB window. Read as one big-endian number, the two bytes
  // must be a multiple of 31, and 0x7801 is 31 * 991.
  std::vector<std::uint8_t> z{0x78, 0x01};
  deflateFixed(raw, z);
  put32(z, adler32(raw));

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(img.width));
  put32(ihdr, static_cast<std::uint32_t>(img.height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filter, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

bool writePng(const std::string& path, const Image& img) {
  std::vector<std::uint8_t> bytes = encodePng(img);
  // Checked before the file is opened, so a bad image doesn't truncate an existing one.
  if (bytes.empty()) return false;
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace kes
