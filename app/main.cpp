// The Kestrune: the game in a window, with sound, keyboard, mouse and touch.
#include <SDL.h>
#include <SDL_ttf.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/art.hpp"
#include "assets/sounds.hpp"
#include "assets/sprites.hpp"
#include "game/launch.hpp"
#include "game/scenes.hpp"
#include "game/tap_click.hpp"
#include "game/tap_test.hpp"
#include "game/user_library.hpp"
#include "platform/atomic_write.hpp"
#include "platform/audio_sync.hpp"
#include "platform/options.hpp"
#include "platform/save_notice.hpp"
#include "platform/sdl/dialog.hpp"
#include "platform/sdl/loop.hpp"
#include "platform/sdl/mixer.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/option_keys.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/services_sdl.hpp"
#include "platform/sdl/sound_maker.hpp"
#include "platform/sdl/thread_cpu.hpp"
#include "platform/sdl/window.hpp"
#include "platform/text.hpp"
#include "platform/utf8_path.hpp"
#ifdef KES_SONG_DECODER
#include "songs/sndfile_decoder.hpp"
#endif
#include "state/config.hpp"
#include "state/settings.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The exit code of a start without a display, told apart from other failures for scripts.
constexpr int kNoDisplayExit = 3;

// SDL falls back to a driver that shows nothing when it finds no display; the game would run
// unseen. Only a player (or a test) who names such a driver asks for that.
bool invisibleDriver() {
  const char* current = SDL_GetCurrentVideoDriver();
  if (!current) return true;
  const std::string driver = current;
  if (driver != "offscreen" && driver != "dummy") return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return !asked || std::string(asked).find(driver) == std::string::npos;
}

bool envOn(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

// The asset folder: next to the program, then where an installed game keeps it
// (../share/kestrune), then the source tree's.
std::string findAssetDir() {
  std::error_code ec;
  if (char* base = SDL_GetBasePath()) {
    const std::filesystem::path dir = kes::pathFromUtf8(base);
    SDL_free(base);
    for (const std::filesystem::path& p : {dir / "assets", dir / ".." / "share" / "kestrune"})
      if (std::filesystem::is_regular_file(p / "kestrune.cfg", ec))
        return kes::pathToUtf8(p.lexically_normal());
  }
  return KES_ASSET_DIR;
}

// On Windows %APPDATA%\Morrowgale Games\The Kestrune\, handed over as UTF-8. When it cannot
// be made (a read-only home, a file where the folder should be) the game says so and plays
// without saving: empty. Never the folder it was started in, where nobody looks for records.
std::filesystem::path findDataDir() {
  if (char* pref = SDL_GetPrefPath("Morrowgale Games", "The Kestrune")) {
    std::filesystem::path p = kes::pathFromUtf8(pref);
    SDL_free(pref);
    return p;
  }
  std::fprintf(stderr,
               "kestrune: cannot make the data folder (%s); playing without saving records or "
               "options\n",
               SDL_GetError());
  return {};
}

// What the player asked for at start-up: development switches and other shared values as
// `--set NAME=VALUE` (e.g. `--set creador=1` turns the song cover into the door of the chart
// recorder), and `--song ID`, a song of the library to play at once. Anything else is refused,
// with exit code 2; --help prints the usage.
std::optional<int> parseCommandLine(int argc, char** argv, kes::LaunchSettings& launch) {
  CLI::App app{"The Kestrune: the game in a window."};
  app.footer(
      "\nKeys: A S J K L fire the lanes; Escape or Backspace pauses a level; Escape goes back in\n"
      "the menus; the arrows (or A and D) move between a menu's controls (the pause menu's too),\n"
      "Enter or Space presses one; F11 fullscreen; - and = volume; [ and ] audio offset; O the\n"
      "tap test (menus).\n"
      "A game controller: D-pad or stick and A in the menus, B back; in a level the face and\n"
      "shoulder buttons fire the lanes, Start pauses.\n"
      "\n"
      "Data folder (data.ini, options.ini, recorder files, songs/):\n"
      "  $XDG_DATA_HOME/Morrowgale Games/The Kestrune/ (else ~/.local/share/...) on Linux,\n"
      "  %APPDATA%\\Morrowgale Games\\The Kestrune\\ on Windows.\n"
      "\n"
      "Environment:\n"
      "  KES_STATS=1          print the frame rate, presents, audio and CPU figures each second\n"
      "  KES_SOFTWARE=1       use the software renderer\n"
      "  KES_SINGLE_THREAD=1  run the logic and the drawing on one thread\n"
      "  KES_FRAMES=N         quit by itself after N frames\n"
      "  SDL_VIDEODRIVER, SDL_AUDIODRIVER  SDL's own choice of display and sound drivers\n"
      "  XDG_DATA_HOME        where the data folder lives (Linux)\n"
      "\n"
      "Exit codes: 0 done, 1 the game could not start, 2 a bad argument, 3 no display.\n");
  std::vector<std::string> specs;
  app.add_option("--set", specs, "NAME=VALUE: set a shared value after start-up (repeatable)");
  app.add_option("--song", launch.songId,
                 "ID: start the level of this song of the library (kestrune-chart song list)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  for (const std::string& s : specs)
    if (std::string problem = kes::addSetting(launch, s); !problem.empty()) {
      std::fprintf(stderr, "kestrune: --set %s: %s\n", s.c_str(), problem.c_str());
      return 2;
    }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kes;
#if defined(__GLIBC__)
  // Tracks of many megabytes come and go with the songs. In mappings of their own they go
  // back to the system when freed; glibc would otherwise raise its threshold past them and
  // keep what they leave in its heaps.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  LaunchSettings launch;
  if (auto exitCode = parseCommandLine(argc, argv, launch)) return *exitCode;
  // The window's icon is drawn while SDL starts, so the first frame does not wait for it.
  std::future<Image> windowIcon = std::async(std::launch::async, [] { return drawAppIcon(64); });
  // Fingers arrive as fingers only; the mouse as the mouse only.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "kestrune: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  // Game controllers are welcome but never needed: without the subsystem there are none.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // Without a display there is nothing to play on: say so in one line, never wait unseen.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr,
                 "kestrune: no display (%s); start it from a desktop session, or set DISPLAY or "
                 "WAYLAND_DISPLAY\n",
                 SDL_GetError());
    SDL_Quit();
    return kNoDisplayExit;
  }
  if (invisibleDriver()) {
    std::fprintf(
        stderr,
        "kestrune: no display (SDL fell back to its %s driver, which shows nothing); start "
        "it from a desktop session, or set DISPLAY or WAYLAND_DISPLAY\n",
        SDL_GetCurrentVideoDriver());
    SDL_Quit();
    return kNoDisplayExit;
  }
  TTF_Init();
  const bool stats = envOn("KES_STATS");
  if (stats) statsToFileWithoutConsole(findDataDir() / "stats.txt");

  const std::string assetDir = findAssetDir();
  setAssetDir(assetDir);
  GameConfig config = loadConfig(kes::pathToUtf8(kes::pathFromUtf8(assetDir) / "kestrune.cfg"));

  int exitCode = 0;
  {
    Window window("The Kestrune", envOn("KES_SOFTWARE"));
    if (!window.ok()) {
      std::fprintf(stderr, "kestrune: no display: cannot open the window: %s\n",
                   window.error().c_str());
      SDL_Quit();
      return kNoDisplayExit;
    }
    window.setIcon(windowIcon.get());
    // The player's songs, before the renderer: it paints their covers.
    const std::filesystem::path dataDir = findDataDir();
    // A save that fails shows its line over the game for a few seconds.
    SaveNotices saveNotices(monotonicMicros);
    setSaveListener(&saveNotices);
#ifdef KES_SONG_DECODER
    UserLibrary library(dataDir, makeSndfileDecoder());
#else
    UserLibrary library(dataDir, nullptr);
#endif
    RendererSettings rs;
    rs.assetDir = assetDir;
    const LibraryOf songs = [&library] { return &library; };
    rs.sprites = withSongCovers(songs, gameSpriteSource());
    rs.frames = withSongCoverFrames(songs, gameSpriteFrameSource());
    Renderer renderer(window.renderer(), rs);
    // Every picture is painted on a worker, the splash's logo first; the first frames show
    // without what is not painted yet rather than wait for it.
    std::vector<const SpriteInfo*> paintOrder{&spr::logo};
    for (const SpriteInfo* s : spr::all()) paintOrder.push_back(s);
    renderer.paintAhead(paintOrder);

    // Tracks are made on a worker, never on the way to a frame. A synthesised track is a
    // stream of under 1 MB, the effects and jingles 1.5 MB together: the budget holds those,
    // the level's track and a song or two passed by on the song screen, not every song seen
    // (about 9 MB). A replacement WAV track longer than 20 s is read from its file as it plays.
    // The player's own songs are decoded on the same worker, while the level fades in.
    SoundMaker sounds(
        [&library](int i) { return i >= kUserTrackBase ? library.trackAudio(i) : renderSound(i); },
        kUserTrackBase + kUserTrackSlots, 4u << 20, monotonicMicros);
    // The tap test's click is made apart from the game's list (it is small and quick).
    MixerAudio mixer(
        [&sounds](int i) { return i == kTapClickSound ? tapClickSound() : sounds.ifMade(i); },
        monotonicMicros);
    AudioDevice device(mixer, 256);
    AudioSync sync;
    TrackedAudio tracked(mixer, sync, kTrackCount);
    tracked.alsoTrack(kUserTrackBase, kUserTrackBase + kUserTrackSlots);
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

    // The player's options: the offset goes to the heard-music lock, the volume to the mixer.
    OptionsStore options(dataDir.empty() ? dataDir : dataDir / kOptionsFile);
    followOptions(options, sync, [&mixer](float gain) { mixer.core().setVolume(gain); });
    OptionKeys optionKeys(options, &window, &saveNotices);
    // Files dropped on the window join the library; the note says what became of them.
    SongAdder adder(library, [&optionKeys](std::string line) {
      optionKeys.post(std::move(line), monotonicMicros());
    });
    optionKeys.onDrop = [&adder](std::vector<std::string> paths) { adder.add(std::move(paths)); };
    if (options.get().fullscreen) optionKeys.setFullscreen(true);
    auto game =
        makeKestrune(wireServices(tracked, browser, dialog, ads, clock, log, dataDir), config);
    game->canQuit = true;
    TapTest tapTest(options);
    game->overlay = &tapTest;
    game->songs = &library;
    if (std::string problem = launchGame(*game, launch); !problem.empty()) {
      std::fprintf(stderr, "kestrune: --song %s: %s (%s)\n", launch.songId.c_str(), problem.c_str(),
                   kes::pathToUtf8(dataDir).c_str());
      exitCode = 2;
    }
    SDL_StopTextInput();  // only the dialog takes text

    FrontEndParts parts{&window, &renderer, &mixer, &device,  &tracked,
                        &sync,   &dialog,   &clock, &browser, &optionKeys};
    LoopOptions opts;
    opts.stats = stats;
    opts.singleThread = envOn("KES_SINGLE_THREAD");
    if (const char* f = std::getenv("KES_FRAMES")) opts.maxFrames = std::atoll(f);
    // Settings are written as they change; the records go once more on the way out.
    opts.onQuit = [&game] {
      Game_End(game->g, game->dataPath(kSettingsFile), &game->services().log);
    };
    if (exitCode == 0) runLoop(*game, parts, opts);
    game.reset();
    mixer.stopAll();
    setSaveListener(nullptr);
  }
  TTF_Quit();
  SDL_Quit();
  return exitCode;
}
