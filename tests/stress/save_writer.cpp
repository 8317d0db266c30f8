// Helper of the crash-safe save test: writes saves in a loop, as fast as it can, until killed.
// After each complete save it reports the save's number (an int64) on the file descriptor it
// was given; 0 means ready, before the first save.
//   kes_save_writer settings DIR FD   records of game mode 2 all set to n in one write, then
//                                     calibration n in a second write; n goes on from the
//                                     records the file held when it started
//   kes_save_writer recorder DIR FD   the chart recorder of track 8: three lane taps, then
//                                     Space (the file holds 3n entries after save n)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/host.hpp"
#include "state/settings.hpp"

namespace {

void report(int fd, std::int64_t n) {
  if (::write(fd, &n, sizeof n) != sizeof n) std::_Exit(3);
}

void settings(const std::filesystem::path& dir, int fd) {
  kes::Globals g;
  const auto file = dir / kes::kSettingsFile;
  kes::loadAndWriteBackSettings(g, file, nullptr);
  g.gamemodes = 2;
  // Records only ever improve: each run goes on from the best the file holds.
  const auto base = static_cast<std::int64_t>(g.pianorecord1[0]);
  report(fd, 0);
  for (std::int64_t n = base + 1;; ++n) {
    for (kes::Records* r : {&g.pianorecord1, &g.pianorecord2, &g.pianorecord3})
      r->fill(static_cast<double>(n));
    kes::Game_End(g, file, nullptr);
    g.calibration = static_cast<double>(n);
    kes::writeCalibration(g, file, nullptr);
    report(fd, n);
  }
}

void recorder(const std::filesystem::path& dir, int fd) {
  kes::HeadlessHost host(dir, 1);
  host.start([&] { host.g().menu_song = 8; });
  host.game().gotoScene("Creador");
  host.frame();
  if (host.scene().name() != "Creador") std::_Exit(4);
  // Entry i carries lane key i-1 of this cycle, so its lane code is ((i - 1) % 6) + 1.
  const int lanes[6] = {kes::key::A, kes::key::S, kes::key::J,
                        kes::key::K, kes::key::L, kes::key::P};
  int entry = 0;
  report(fd, 0);
  for (std::int64_t n = 1;; ++n) {
    for (int t = 0; t < 3; ++t, ++entry) {
      int k = lanes[entry % 6];
      host.frame({kes::keyDown(k), kes::keyUp(k)});
    }
    host.frame({kes::keyDown(kes::key::Space), kes::keyUp(kes::key::Space)});
    report(fd, n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s settings|recorder DIR FD\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const int fd = std::atoi(argv[3]);
  if (mode == "settings") settings(argv[2], fd);
  if (mode == "recorder") recorder(argv[2], fd);
  return 2;
}
