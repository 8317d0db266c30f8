// options.ini as the game opens it: any file gives options within their ranges; a file that
// could not be read is kept aside byte for byte and the options save again; and what a change
// saves is what the next run reads.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/ini.hpp"
#include "platform/options.hpp"

namespace {

namespace fs = std::filesystem;

fs::path workDir() {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  static const auto dir = base / ("kes-fuzz-options-" + std::to_string(getpid()));
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(dir, ec);
  });
  return dir;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "options: %s\n", what.c_str());
  std::abort();
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void checkInRange(const kes::Options& o, const char* when) {
  if (!(o.audioOffsetMs >= kes::kMinAudioOffsetMs && o.audioOffsetMs <= kes::kMaxAudioOffsetMs))
    fail(std::string(when) + ": audio offset " + std::to_string(o.audioOffsetMs));
  if (o.volume < 0 || o.volume > 100) fail(std::string(when) + ": volume");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = workDir();
  static const bool quiet = [] {
    std::cerr.setstate(std::ios::failbit);  // the store says why a file is kept aside
    return true;
  }();
  (void)quiet;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / kes::kOptionsFile;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const bool readable = kes::IniFile(file).state() != kes::IniFile::State::Unreadable;

  kes::OptionsStore store(file);
  checkInRange(store.get(), "read");
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("options.ini.unreadable-", 0) == 0) {
      ++aside;
      if (slurp(e.path()) != bytes) fail("the file kept aside differs from the original");
    }
  if (aside != (readable ? 0 : 1)) fail("kept aside " + std::to_string(aside) + " files");

  // A change steps from whatever was read, is saved, and is what the next run reads.
  std::string notSaved;
  const kes::Options changed = store.change(
      [](kes::Options& o) {
        o.volume -= kes::kVolumeStep;
        o.audioOffsetMs += kes::kAudioOffsetStepMs;
        o.fullscreen = !o.fullscreen;
      },
      &notSaved);
  checkInRange(changed, "changed");
  if (!notSaved.empty()) fail("the change was not saved: " + notSaved);
  // Numbers are saved to six decimals.
  const kes::Options next = kes::readOptions(file);
  if (std::fabs(next.audioOffsetMs - changed.audioOffsetMs) > 5e-7 ||
      next.volume != changed.volume || next.fullscreen != changed.fullscreen)
    fail("the next run reads other options");
  return 0;
}
