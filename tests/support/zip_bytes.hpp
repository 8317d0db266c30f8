#pragma once
// Zip archives written byte by byte (deflated with zlib or stored), for the archive tests and the
// archive fuzz target's seeds.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kes::zip_bytes {

// A zip written byte by byte, so that a test can make its headers say what it likes.
struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = false;
  std::uint64_t claimedSize = UINT64_MAX;  // the header's inflated size, when it lies
  std::uint32_t unixMode = 0100644;
};

inline void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string deflated(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string zip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const auto& e : entries) {
    const std::string stored = e.deflate ? deflated(e.data) : e.data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    const std::uint64_t size = e.claimedSize == UINT64_MAX ? e.data.size() : e.claimedSize;
    const std::uint64_t offset = out.size();
    auto common = [&](std::string& to) {
      put(to, 20, 2);                 // version needed
      put(to, 0, 2);                  // flags
      put(to, e.deflate ? 8 : 0, 2);  // method
      put(to, 0, 4);                  // time and date
      put(to, crc, 4);
      put(to, stored.size(), 4);
      put(to, size, 4);
      put(to, e.name.size(), 2);
      put(to, 0, 2);  // extra field
    };
    put(out, 0x04034b50, 4);
    common(out);
    out += e.name + stored;
    put(central, 0x02014b50, 4);
    put(central, 0x0314, 2);  // made by: Unix
    common(central);
    put(central, 0, 2);  // comment
    put(central, 0, 2);  // disk
    put(central, 0, 2);  // internal attributes
    put(central, std::uint64_t{e.unixMode} << 16, 4);
    put(central, offset, 4);
    central += e.name;
  }
  const std::uint64_t centralAt = out.size();
  out += central;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, central.size(), 4);
  put(out, centralAt, 4);
  put(out, 0, 2);
  return out;
}

}  // namespace kes::zip_bytes
