// The Kestrune: the game in a window, with sound, keyboard, mouse and touch.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/sounds.hpp"
#include "assets/sprites.hpp"
#include "platform/audio_sync.hpp"
#include "platform/sdl/dialog.hpp"
#include "platform/sdl/loop.hpp"
#include "platform/sdl/mixer.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/services_sdl.hpp"
#include "platform/sdl/window.hpp"
#include "screens/scenes.hpp"
#include "state/config.hpp"

namespace {

bool envOn(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

// The asset folder next to the program, else the one in the source tree.
std::string findAssetDir() {
  std::error_code ec;
  if (char* base = SDL_GetBasePath()) {
    std::filesystem::path p = std::filesystem::path(base) / "assets";
    SDL_free(base);
    if (std::filesystem::is_directory(p, ec)) return p.string();
  }
  return KES_ASSET_DIR;
}

std::filesystem::path findDataDir() {
  if (char* pref = SDL_GetPrefPath("Morrowgale", "The Kestrune")) {
    std::filesystem::path p(pref);
    SDL_free(pref);
    return p;
  }
  return std::filesystem::current_path();
}

}  // namespace

int main(int, char**) {
  using namespace kes;
  // Fingers arrive as fingers only; the mouse as the mouse only.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "kestrune: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  TTF_Init();
  IMG_Init(IMG_INIT_PNG);
  const bool stats = envOn("KES_STATS");

  const std::string assetDir = findAssetDir();
  setAssetDir(assetDir);
  GameConfig config = loadConfig((std::filesystem::path(assetDir) / "kestrune.cfg").string());

  int exitCode = 0;
  {
    Window window("The Kestrune", envOn("KES_SOFTWARE"));
    if (!window.ok()) {
      std::fprintf(stderr, "kestrune: cannot open the window: %s\n", window.error().c_str());
      SDL_Quit();
      return 1;
    }
    RendererSettings rs;
    rs.assetDir = assetDir;
    rs.sprites = gameSpriteSource();
    Renderer renderer(window.renderer(), rs);
    SDL_SetRenderDrawColor(window.renderer(), 0, 0, 0, 255);
    SDL_RenderClear(window.renderer());
    SDL_RenderPresent(window.renderer());  // a black window while the pictures are made
    renderer.preload(spr::all());

    MixerAudio mixer([](int i) { return renderSound(i); }, monotonicMicros);
    AudioDevice device(mixer, 256);
    AudioSync sync;
    TrackedAudio tracked(mixer, sync, kTrackCount);
    SdlBrowser browser;
    SdlTextDialog dialog(
        [&renderer](const std::string& s) { return renderer.textSize(Font::Default, s).x; });
    DesktopAds ads;
    SdlClock clock;
    EventLog log;
    log.enabled = false;  // the real game logs nothing

    if (stats) {
      std::fprintf(stderr, "%s\n%s\nfonts: %s, %s\n", window.describe().c_str(),
                   device.describe().c_str(), renderer.fontFile(Font::Down_Hill).c_str(),
                   renderer.fontFile(Font::Default).c_str());
    } else if (!device.open()) {
      std::fprintf(stderr, "kestrune: %s (playing silently)\n", device.describe().c_str());
    }

    Services services;
    services.audio = &tracked;
    services.browser = &browser;
    services.dialog = &dialog;
    services.ads = &ads;
    services.clock = &clock;
    services.log = &log;
    services.dataDir = findDataDir();
    auto game = makeKestrune(services, config);
    game->start();
    SDL_StopTextInput();  // only the dialog takes text

    FrontEndParts parts{&window, &renderer, &mixer, &device, &tracked, &sync, &dialog, &clock};
    LoopOptions opts;
    opts.stats = stats;
    if (const char* f = std::getenv("KES_FRAMES")) opts.maxFrames = std::atoll(f);
    // opts.onQuit stays empty: every change of the settings is written when it happens, so
    // closing the window leaves nothing unsaved.
    runLoop(*game, parts, opts);
    game.reset();
    mixer.stopAll();
  }
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return exitCode;
}
