// The Kestrune in the browser: the game's libraries on the SDL renderer and mixer compiled for
// the web, with the page's input, storage and dialog.
#include <SDL.h>
#include <SDL_ttf.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/web/web_songs.hpp"
#include "assets/sounds.hpp"
#include "assets/sprites.hpp"
#include "game/launch.hpp"
#include "game/scenes.hpp"
#include "game/tap_click.hpp"
#include "game/tap_test.hpp"
#include "game/trace.hpp"
#include "platform/atomic_write.hpp"
#include "platform/audio_sync.hpp"
#include "platform/options.hpp"
#include "platform/save_notice.hpp"
#include "platform/sdl/mixer.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/services_sdl.hpp"
#include "platform/sdl/window.hpp"
#include "platform/web/canvas_size.hpp"
#include "platform/web/page.hpp"
#include "platform/web/web_audio.hpp"
#include "platform/web/web_loop.hpp"
#include "state/config.hpp"
#include "state/settings.hpp"
#include "state/user_songs.hpp"

namespace {

using namespace kes;

constexpr const char* kAssetDir = "/assets";
constexpr const char* kDataDir = "/data";
// A block of SDL's audio in a browser without AudioWorklet: it runs on the page's thread,
// between display frames, so it needs more room than the desktop's 256 frames.
constexpr int kAudioBlock = 1024;
// How far into a display frame the work made ahead may take it: the game's own work is a few
// milliseconds, and a frame comes every 16.
constexpr double kSpareUntilMs = 12;

// Everything the page's calls reach.
struct WebGame {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<MixerAudio> mixer;
  std::unique_ptr<web::WebAudioOut> out;  // the worklet's output, where the browser has it
  std::unique_ptr<AudioDevice> device;    // else SDL's, on the page's thread
  std::int64_t underrunsSeen = 0;
  AudioSync sync;
  std::unique_ptr<TrackedAudio> tracked;
  web::WebBrowser browser;
  std::unique_ptr<web::WebTextDialog> dialog;
  DesktopAds ads;
  SdlClock clock;
  EventLog log;
  FrameClock frames;
  web::PageInput input{frames};
  GameConfig config;
  // Told of saves by the file layer (clock: the page's, for the failure line).
  SaveNotices saves{[] { return static_cast<std::int64_t>(web::pageNowMs() * 1000); }};
  std::unique_ptr<OptionsStore> options;
  std::unique_ptr<TapTest> tapTest;
  std::unique_ptr<web::WebSongs> songs;  // the player's songs, once the data folder is loaded
  std::unique_ptr<Kestrune> game;
  std::unique_ptr<web::WebLoop> loop;
  SoundSteps sounds;                  // long tracks made a step at a time, between frames
  Renderer::PreloadCursor preloaded;  // the pictures made so far, in spr::all()'s order
  bool preloading = true;
  double picturesMadeMs = -1;           // page clock when the last was made
  std::vector<std::string> lastEvents;  // the log of the latest logic frame
  double baseLatency = 0;               // the mixer's own, before the browser's is known
};

WebGame* theGame = nullptr;

void afterFrame(WebGame& w) {
  w.lastEvents = w.log.events();
  w.log.clear();
  // The file layer tells of every completed save; IndexedDB is written back after them.
  if (w.saves.takeSaved()) web::flushStorage();
}

// What can wait is made in the display frames' spare time: the tracks the mixer waits for
// first (a song starts a little late rather than stalling the screen), then every picture
// before it is first needed (made all at the start they held the splash back by seconds on a
// phone; a picture drawn before its turn is made as it is drawn).
void spareWork(WebGame& w, double startMs) {
  const auto more = [startMs] { return web::pageNowMs() - startMs < kSpareUntilMs; };
  if (w.sounds.work(more)) return;
  while (w.preloading && more()) w.preloading = w.renderer->preloadNext(spr::all(), w.preloaded);
  if (!w.preloading && w.picturesMadeMs < 0) w.picturesMadeMs = web::pageNowMs();
}

// SDL's audio, on the page's thread: where the browser has no AudioWorklet, or it failed.
void openPageAudio(WebGame& w) {
  w.mixer->framesAhead = nullptr;
  w.device = std::make_unique<AudioDevice>(*w.mixer, kAudioBlock);
  if (!w.device->open())
    std::fprintf(stderr, "kestrune: %s (playing silently)\n", w.device->describe().c_str());
  else
    std::printf("kestrune: %s\n", w.device->describe().c_str());
  // A block waits in the page's audio queue while the one before it plays.
  w.baseLatency = w.mixer->latencySeconds * 2;
}

void tick(void* arg) {
  auto& w = *static_cast<WebGame*>(arg);
  if (w.out && w.out->failed()) {
    w.out.reset();
    openPageAudio(w);
  }
  if (!w.loop) return;
  // The browser tells its output latency once its audio runs (after the first tap); the
  // worklet's output timestamp has it already.
  if (w.mixer && !w.out) w.mixer->latencySeconds = w.baseLatency + web::reportedAudioLatency();
  w.loop->tick(web::pageNowMs());
}

// Development switches from the page's address, as the desktop's --set NAME=VALUE and --song ID:
// index.html?set=hack=1&set=creador=1&song=ID (page.js hands them over as arguments).
LaunchSettings launch;

// The data folder is ready (or refused): the game starts.
void startGame(WebGame& w, bool stored) {
  if (!stored) std::fprintf(stderr, "kestrune: playing without saved data\n");
  setSaveListener(&w.saves);
  // The player's options: the offset goes to the heard-music lock, the volume to the mixer.
  w.options =
      std::make_unique<OptionsStore>(std::filesystem::path(kDataDir) / kOptionsFile, &w.log);
  followOptions(*w.options, w.sync, [&w](float gain) { w.mixer->core().setVolume(gain); });
  w.songs = std::make_unique<web::WebSongs>(kDataDir, web::showSongsLine);
  kesWebSongs = w.songs.get();
  w.game = makeKestrune(
      wireServices(*w.tracked, w.browser, *w.dialog, w.ads, w.clock, w.log, kDataDir), w.config);
  w.tapTest = std::make_unique<TapTest>(*w.options);
  w.game->overlay = w.tapTest.get();
  w.game->songs = &w.songs->library();
  if (std::string problem = launchGame(*w.game, launch); !problem.empty())
    std::fprintf(stderr, "kestrune: ?song=%s: %s; the menus instead\n", launch.songId.c_str(),
                 problem.c_str());
  afterFrame(w);
  web::LoopParts parts{w.renderer.get(), w.mixer.get(), w.device.get(),
                       w.tracked.get(),  &w.sync,       &w.clock};
  w.loop = std::make_unique<web::WebLoop>(*w.game, parts, w.frames);
  w.loop->afterFrame = [&w] { afterFrame(w); };
  w.loop->spareWork = [&w](double startMs) { spareWork(w, startMs); };
  w.loop->fillSound = [&w](double nowMs) {
    if (w.out) w.out->fill(nowMs);
  };
}

}  // namespace

extern "C" {

// Brings in the parts of Emscripten's library that SDL's audio script calls (library.js).
void kes_library_deps();

// A page event (see web::PageEvent); x, y from 0 to 1 over the canvas.
EMSCRIPTEN_KEEPALIVE void kes_input(int type, int id, int code, double x, double y, double atMs) {
  if (theGame) theGame->input.event(static_cast<web::PageEvent>(type), id, code, x, y, atMs);
}

// The canvas's size in CSS pixels.
EMSCRIPTEN_KEEPALIVE void kes_resize(int width, int height) {
  if (!theGame) return;
  theGame->input.setCanvasSize(width, height);
  if (!theGame->window) return;
  // The canvas holds as many pixels as the screen shows of the game, at most its own size
  // (SDL's window is the canvas's pixels); CSS stretches it over the page.
  const web::CanvasPixels px =
      web::canvasPixels(width, height, emscripten_get_device_pixel_ratio());
  SDL_SetWindowSize(theGame->window->sdl(), px.width, px.height);
  emscripten_set_element_css_size("#canvas", width, height);
}

EMSCRIPTEN_KEEPALIVE void kes_dialog_answer(int id, int ok, const char* text, double atMs) {
  if (theGame && theGame->dialog)
    theGame->dialog->answer(theGame->frames, id, ok != 0, text ? text : "", atMs);
}

// The trace of the latest logic frame (the simulator's fields, comma-separated, or "all"),
// as JSON text.
EMSCRIPTEN_KEEPALIVE const char* kes_trace(const char* fields) {
  static std::string out;
  if (!theGame || !theGame->game) return "null";
  WebGame& w = *theGame;
  std::vector<int> playing;
  for (int i = 0; i < kSoundCount; ++i)
    if (w.mixer->isPlaying(i)) playing.push_back(i);
  for (int i = kUserTrackBase; i < kUserTrackBase + kUserTrackSlots; ++i)
    if (w.mixer->isPlaying(i)) playing.push_back(i);
  std::optional<double> syncError;
  if (w.game->scene().name() == "Niveles" && w.sync.locked()) syncError = -w.sync.lastError();
  const TraceSource src{*w.game, std::move(playing), w.mixer->masterGain(), w.lastEvents,
                        syncError};
  out = traceObject(src, fields ? fields : "all").dump();
  return out.c_str();
}

// The player's options as JSON, for the page's options panel.
EMSCRIPTEN_KEEPALIVE const char* kes_options() {
  static std::string out;
  if (!theGame || !theGame->options) return "null";
  const Options o = theGame->options->get();
  char buf[160];
  std::snprintf(buf, sizeof buf, "{\"audio_offset_ms\":%.3f,\"volume\":%d,\"fullscreen\":%d}",
                o.audioOffsetMs, o.volume, o.fullscreen ? 1 : 0);
  out = buf;
  return out.c_str();
}

// The options panel changes one option: 0 the audio offset (ms), 1 the volume, 2 fullscreen.
// Saved at once (the storage is flushed after the next frame, as every write is).
EMSCRIPTEN_KEEPALIVE void kes_set_option(int which, double value) {
  if (!theGame || !theGame->options) return;
  theGame->options->change([which, value](Options& o) {
    if (!std::isfinite(value)) return;
    if (which == 0) o.audioOffsetMs = value;
    if (which == 1) o.volume = static_cast<int>(std::lround(value));
    if (which == 2) o.fullscreen = value != 0;
  });
}

// Opens the tap test as O does on the desktop: 1 when it opened (only on the menu screens).
EMSCRIPTEN_KEEPALIVE int kes_tap_test() {
  if (!theGame || !theGame->game || !theGame->tapTest) return 0;
  if (!TapTest::opensOn(theGame->game->scene().name())) return 0;
  theGame->tapTest->open(*theGame->game);
  return theGame->tapTest->isOpen() ? 1 : 0;
}

// Where the logic frames stand on the page clock (ms): the moment of the trace's frame, which the
// browser test's timed taps reckon from.
EMSCRIPTEN_KEEPALIVE double kes_timeline_ms() { return theGame ? theGame->frames.nowMs() : 0; }

// 1 once the game runs (storage loaded, first frame made).
EMSCRIPTEN_KEEPALIVE int kes_started() { return theGame && theGame->loop ? 1 : 0; }

// The loop's figures since the last call, as JSON; the figures start again from zero.
// picturesMadeMs: when the last picture made ahead was made (page clock), -1 before.
EMSCRIPTEN_KEEPALIVE const char* kes_figures() {
  static std::string out;
  if (!theGame || !theGame->loop) return "null";
  web::LoopFigures& f = theGame->loop->figures();
  const double secs = std::max(1e-9, (f.lastMs - f.firstMs) / 1000);
  // How far behind the mixer the player hears: the worklet's ring and the output, or SDL's
  // blocks and the latency the browser reports.
  WebGame& w = *theGame;
  double latencyMs = w.mixer ? w.mixer->latencySeconds * 1000 : 0.0;
  web::AudioOutFigures audio;
  std::int64_t underruns = 0;
  if (w.out) {
    audio = w.out->takeFigures();
    latencyMs = w.out->framesAhead(static_cast<std::int64_t>(web::pageNowMs() * 1000)) * 1000 /
                std::max(1, w.mixer->rate);
    underruns = audio.underruns - w.underrunsSeen;
    w.underrunsSeen = audio.underruns;
  }
  char buf[1280];
  std::snprintf(
      buf, sizeof buf,
      "{\"seconds\":%.3f,\"animationFrames\":%lld,\"logicFrames\":%lld,"
      "\"logicPerSecond\":%.1f,\"workMsPerFrame\":%.3f,\"worstWorkMs\":%.3f,"
      "\"worstLogicMs\":%.3f,\"worstSoundMs\":%.3f,\"worstDrawMs\":%.3f,\"worstSpareMs\":%.3f,"
      "\"droppedMs\":%.1f,\"lateEvents\":%lld,\"worstEventAgeMs\":%.1f,"
      "\"lateEventsClamped\":%lld,\"syncFrames\":%lld,\"meanSyncErrorMs\":%.2f,"
      "\"worstSyncErrorMs\":%.2f,\"clockLeaps\":%lld,\"longestLeapMs\":%.1f,"
      "\"audioLatencyMs\":%.1f,\"audioOut\":\"%s\",\"audioUnderruns\":%lld,"
      "\"audioDepthMs\":%.1f,\"soundStalls\":%lld,\"stalledMs\":%.1f,"
      "\"picturesMadeMs\":%.1f,\"scene\":\"%s\"}",
      secs, static_cast<long long>(f.animationFrames), static_cast<long long>(f.logicFrames),
      static_cast<double>(f.logicFrames) / secs,
      f.animationFrames ? f.workMs / static_cast<double>(f.animationFrames) : 0.0, f.worstWorkMs,
      f.worstLogicMs, f.worstSoundMs, f.worstDrawMs, f.worstSpareMs, f.droppedMs,
      static_cast<long long>(f.lateEvents), f.worstEventAgeMs,
      static_cast<long long>(f.lateEventsClamped), static_cast<long long>(f.syncFrames),
      f.syncFrames ? f.syncErrorSumMs / static_cast<double>(f.syncFrames) : 0.0, f.worstSyncErrorMs,
      static_cast<long long>(f.clockLeaps), f.longestLeapMs, latencyMs,
      theGame->out ? "worklet" : "page", static_cast<long long>(underruns), audio.worstDepthMs,
      static_cast<long long>(f.soundStalls), f.stalledMs, theGame->picturesMadeMs,
      theGame->game->scene().name().c_str());
  out = buf;
  f = {};
  return out.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  kes_library_deps();
  // A page cannot be started again with other arguments: a bad one is said and left out, and
  // the game starts with that value as it would be.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--song" && i + 1 < argc) {
      launch.songId = argv[++i];
      continue;
    }
    if (std::string problem = addSetting(launch, argv[i]); !problem.empty())
      std::fprintf(stderr, "kestrune: ?set=%s: %s; started without it\n", argv[i], problem.c_str());
  }
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The page's script takes the keyboard; SDL listens on an element that never has focus.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#sdl-keys");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    web::showPageMessage(std::string("The game could not start: ") + SDL_GetError());
    return 1;
  }
  TTF_Init();
  static WebGame w;
  theGame = &w;
  setAssetDir(kAssetDir);
  w.config = loadConfig(std::string(kAssetDir) + "/kestrune.cfg");
  w.log.enabled = true;  // the trace and the storage flushes read it

  w.window = std::make_unique<Window>("The Kestrune");
  if (!w.window->ok()) {
    web::showPageMessage("This browser cannot draw the game (WebGL is missing or off).");
    return 1;
  }
  std::printf("kestrune: %s\n", w.window->describe().c_str());
  RendererSettings rs;
  rs.assetDir = kAssetDir;
  // The covers of the player's songs come from the library, once it is loaded.
  const LibraryOf songs = []() -> const UserLibrary* {
    return theGame->songs ? &theGame->songs->library() : nullptr;
  };
  rs.sprites = withSongCovers(songs, gameSpriteSource());
  rs.frames = withSongCoverFrames(songs, gameSpriteFrameSource());
  w.renderer = std::make_unique<Renderer>(w.window->renderer(), rs);

  w.mixer = std::make_unique<MixerAudio>(
      [](int i) -> std::shared_ptr<const Pcm> {
        if (i == kTapClickSound) return tapClickSound();
        if (i < kUserTrackBase) return theGame->sounds.ask(i);
        // The player's songs are decoded by the page when first asked for.
        return theGame->songs ? theGame->songs->track(i) : std::make_shared<const Pcm>();
      },
      [] { return theGame->loop ? theGame->loop->frameMicros() : monotonicMicros(); });
  if (web::audioWorkletAvailable()) {
    w.out = std::make_unique<web::WebAudioOut>(*w.mixer);
    w.mixer->framesAhead = [](std::int64_t atMicros) {
      return theGame->out ? theGame->out->framesAhead(atMicros) : 0.0;
    };
    std::printf("kestrune: audio worklet, %d Hz, float stereo\n", w.mixer->rate);
  } else {
    openPageAudio(w);
  }
  // A heard position that jumps ahead (SDL's blocks in a burst, the ring after a stall) is
  // caught up at twice the speed, not in one leap over the notes between.
  w.sync.catchUpRate = 1;
  w.tracked = std::make_unique<TrackedAudio>(*w.mixer, w.sync, kTrackCount);
  w.tracked->alsoTrack(kUserTrackBase, kUserTrackBase + kUserTrackSlots);
  w.dialog =
      std::make_unique<web::WebTextDialog>([] { theGame->input.releaseAll(web::pageNowMs()); });

  web::mountStorage(kDataDir, [](bool ok) { startGame(*theGame, ok); });
  emscripten_set_main_loop_arg(tick, &w, 0, false);
  return 0;
}
