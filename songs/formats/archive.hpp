#pragma once
// Song archives (.zip, and .osz, which is a zip), read in memory through libzip with the
// traps of untrusted archives refused before anything is inflated.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

struct ArchiveEntry {
  std::string name;   // '/'-separated path inside the archive, checked (no "..", not absolute)
  std::string bytes;  // inflated content
};

struct ArchiveLimits {
  std::size_t maxEntries = 1000;
  std::uint64_t maxTotalBytes = std::uint64_t{1} << 30;  // all entries inflated together
  std::uint64_t maxEntryBytes = std::uint64_t{512} << 20;
};

// The files of a zip archive (folders left out, names as stored). Refused with one line in
// `error`: a name with a ".." part, an absolute name (also "C:"), a link, an encrypted entry,
// more than maxEntries entries, sizes over the limits (by the headers before inflating, and by
// the bytes actually inflated as they come), or damaged data.
std::optional<std::vector<ArchiveEntry>> readZip(std::string_view bytes,
                                                 const ArchiveLimits& limits, std::string& error);

// True for the archive names song adding takes (.zip, .osz), case-insensitively.
bool isArchiveFileName(std::string_view fileName);

}  // namespace kes
