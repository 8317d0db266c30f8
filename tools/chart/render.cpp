/*
 * Renders one level's track to a WAV file and reports its length, turning both ways to fail, a
 * track without samples and a write that did not succeed, into an error message and exit code 1.
 */
#include <iostream>
#include <string>

#include "assets/music/wav.hpp"
#include "assets/sounds.hpp"
#include "tools/chart/commands.hpp"

namespace kes {

int runRender(int level, const std::string& file, bool clicks) {
  const Pcm pcm = renderLevelTrack(level, clicks);
  if (pcm.samples.empty()) {
    std::cerr << "level " << level << " has no track\n";
    return 1;
  }
  std::string why;
  if (!writeWav(file, pcm, &why)) {
    std::cerr << file << " was not written: " << why << "\n";
    return 1;
  }
  std::cout << "wrote " << file << ": level " << level << ", " << pcm.seconds() << " s"
            << (clicks ? ", with clicks" : "") << "\n";
  return 0;
}

}  // namespace kes
