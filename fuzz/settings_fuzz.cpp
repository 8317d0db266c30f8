// The settings layer over the INI reader, as start-up runs it: any data.ini loads into sound
// values and is written back; a second start-up reads what the first wrote; and a file that
// could not be read is never lost: it is kept aside byte for byte.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/ini.hpp"
#include "state/settings.hpp"

namespace {

namespace fs = std::filesystem;

fs::path workDir() {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  static const auto dir = base / ("kes-fuzz-settings-" + std::to_string(getpid()));
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(dir, ec);
  });
  return dir;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "settings: %s\n", what.c_str());
  std::abort();
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void checkSound(const kes::Globals& g) {
  if (g.dificultad != "EASY" && g.dificultad != "HARD" && g.dificultad != "INSANE")
    fail("difficulty " + g.dificultad);
  // A stored mode the toggle does not know is kept as stored, but only as a whole number in
  // the reader's bounds.
  if (g.gamemodes < -1000000000 || g.gamemodes > 1000000000)
    fail("game mode " + std::to_string(g.gamemodes));
  if (!std::isfinite(g.calibration) || g.calibration <= 0) fail("calibration");
  for (const kes::Records* r : {&g.pianorecord1, &g.pianorecord2, &g.pianorecord3})
    for (double v : *r)
      if (!std::isfinite(v)) fail("a record that is not a number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = workDir();
  static const bool quiet = [] {
    std::cerr.setstate(std::ios::failbit);  // start-up says why a file is kept aside
    return true;
  }();
  (void)quiet;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / kes::kSettingsFile;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const bool readable = kes::IniFile(file).state() != kes::IniFile::State::Unreadable;

  kes::Globals first;
  kes::loadAndWriteBackSettings(first, file, nullptr);
  checkSound(first);
  // Nothing is lost: a file that could not be read is kept aside, whole.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("data.ini.unreadable-", 0) == 0) {
      ++aside;
      if (slurp(e.path()) != bytes) fail("the file kept aside differs from the original");
    }
  if (aside != (readable ? 0 : 1)) fail("kept aside " + std::to_string(aside) + " files");

  // The write-back puts every number in the six-decimal form: the second start-up reads the
  // first one's values to within half a millionth, and from then on exactly the same.
  kes::Globals second, third;
  kes::loadAndWriteBackSettings(second, file, nullptr);
  kes::loadAndWriteBackSettings(third, file, nullptr);
  auto same = [](const char* what, const kes::Globals& x, const kes::Globals& y, double within) {
    auto near = [&](double a, double b) { return std::fabs(a - b) <= within * (1 + std::fabs(a)); };
    if (x.dificultad != y.dificultad || x.gamemodes != y.gamemodes ||
        !near(x.calibration, y.calibration))
      fail(std::string(what) + ": the settings differ");
    const kes::Records* r1[3] = {&x.pianorecord1, &x.pianorecord2, &x.pianorecord3};
    const kes::Records* r2[3] = {&y.pianorecord1, &y.pianorecord2, &y.pianorecord3};
    for (int a = 0; a < 3; ++a)
      for (std::size_t i = 0; i < r1[a]->size(); ++i)
        if (!near((*r1[a])[i], (*r2[a])[i]))
          fail(std::string(what) + ": record " + std::to_string(a + 1) + "[" + std::to_string(i) +
               "] " + std::to_string((*r1[a])[i]) + " became " + std::to_string((*r2[a])[i]));
  };
  same("second start-up", first, second, 5e-7);
  same("third start-up", second, third, 0);

  // A record of any finite size, the limits of a double included, is saved whole by Game_End
  // and read back as itself (to the six decimals); one the file holds better stays.
  if (size >= sizeof(double)) {
    double v = 0;
    std::memcpy(&v, data, sizeof v);
    if (std::isfinite(v)) {
      kes::Globals g = third;
      g.gamemodes = 2;  // the records of mode 2 are the ones read back
      const double before = third.pianorecord2[1];
      g.pianorecord2[1] = v;
      if (!kes::Game_End(g, file, nullptr)) fail("Game_End could not save");
      kes::Globals back;
      kes::loadAndWriteBackSettings(back, file, nullptr);
      const double want = std::fmax(v, before);
      if (std::fabs(back.pianorecord2[1] - want) > 5e-7 * (1 + std::fabs(want)))
        fail("a record of " + std::to_string(want) + " came back as " +
             std::to_string(back.pianorecord2[1]));
    }
  }
  return 0;
}
