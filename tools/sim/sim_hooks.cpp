/*
 * Connects the simulator to the autoplay bot, the judgement counts and the screenshot renderer by
 * forwarding calls to them. Only the screenshot depends on the build: without KES_HAVE_SDL it
 * returns false with a message.
 */
#include "tools/sim/sim_hooks.hpp"

#include "play/autoplay.hpp"
#include "play/grades.hpp"
#ifdef KES_HAVE_SDL
#include "game/scenes.hpp"
#include "platform/sdl/screenshot.hpp"
#endif

namespace kes::sim {

namespace {
class Bot : public AutoplayHook {
 public:
  std::vector<InputEvent> frameInput(Kestrune& game) override { return bot_.frameInput(game); }

 private:
  Autoplay bot_;
};
}  // namespace

std::unique_ptr<AutoplayHook> makeAutoplay() { return std::make_unique<Bot>(); }

std::optional<std::array<int, 5>> gradeCounts(Kestrune& game) {
  return judgementCounts(game.scene());
}

bool saveScreenshot(const DrawList& dl, const std::string& path, const std::string& assetDir,
                    std::string& error) {
#ifdef KES_HAVE_SDL
  // On success error is left untouched, so the return value is what tells the outcome.
  if (renderScreenshot(dl, path, assetDir, gameSpriteSource())) return true;
  error = "could not render or write the picture";
  return false;
#else
  (void)dl;
  (void)path;
  (void)assetDir;
  error = "not available (built without SDL)";
  return false;
#endif
}

}  // namespace kes::sim
