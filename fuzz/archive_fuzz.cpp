// The zip reader under small limits: whatever the bytes, an archive that reads holds only
// safe names within the limits, and a refusal says why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "songs/formats/archive.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "archive: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kes::ArchiveLimits limits{16, 1 << 20, 256 << 10};
  std::string error;
  const auto entries = kes::readZip(bytes, limits, error);
  if (!entries) {
    if (error.empty() || error.find('\n') != std::string::npos) fail("a bad refusal: " + error);
    return 0;
  }
  std::uint64_t total = 0;
  if (entries->size() > limits.maxEntries) fail("too many entries");
  for (const auto& e : *entries) {
    if (e.name.empty() || e.name.front() == '/' || e.name.find('\\') != std::string::npos ||
        ("/" + e.name + "/").find("/../") != std::string::npos)
      fail("an unsafe name: " + e.name);
    if (e.bytes.size() > limits.maxEntryBytes) fail("an entry over its limit");
    total += e.bytes.size();
  }
  if (total > limits.maxTotalBytes) fail("over the total limit");
  return 0;
}
