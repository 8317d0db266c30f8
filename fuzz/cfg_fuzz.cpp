// The shipped configuration file kestrune.cfg: any bytes load without harm, and no value ever
// spans a line break.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "state/config.hpp"

namespace {

std::filesystem::path workFile() {
  // Per process, so parallel fuzzing jobs do not share files.
  const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  static const auto file = base / ("kes-fuzz-cfg-" + std::to_string(getpid()) + ".cfg");
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  });
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = workFile();
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const kes::GameConfig c = kes::loadConfig(file.string());
  for (const std::string* v : {&c.socialUrl, &c.storeGameUrl, &c.videoUrl, &c.webUrl,
                               &c.storeMakerUrl, &c.adUnitId, &c.adAppId})
    if (v->find('\n') != std::string::npos) {
      std::fprintf(stderr, "cfg: a value spans lines: %s\n", v->c_str());
      std::abort();
    }
  return 0;
}
