// The desktop option keys: taken before the game, each change saved and shown for a second.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/atomic_write.hpp"
#include "platform/sdl/option_keys.hpp"
#include "state/settings.hpp"
#include "tests/support/data_dir.hpp"

#ifdef __linux__
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kes {
namespace {

// The event starts zeroed, so fields not set here read as 0. The defaults give a fresh press; SDL
// marks auto-repeat with a nonzero repeat, which tells a held key from a new one.
SDL_Event keyEvent(SDL_Keycode k, bool down = true, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// The path is a member initialiser, so it is set before SetUp makes the folder. A class that
// overrides TearDown must still call this one, or the folder stays on disk.
struct OptionKeysTest : ::testing::Test {
  std::filesystem::path dir = test::freshDataDir();
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(OptionKeysTest, EachKeyChangesSavesAndShowsItsOption) {
  OptionsStore store(dir / kOptionsFile);
  OptionKeys keys(store, nullptr);
  struct Step {
    SDL_Keycode key;
    const char* note;
  };
  // The steps build on each other, so their order matters: volume goes 100, 90, 80, 90 in tens,
  // and the offset 0, +5, 0, -5 in fives.
  const Step steps[] = {
      {SDLK_MINUS, "VOLUME 90"},
      {SDLK_KP_MINUS, "VOLUME 80"},
      {SDLK_EQUALS, "VOLUME 90"},
      {SDLK_RIGHTBRACKET, "AUDIO OFFSET +5 MS"},
      {SDLK_LEFTBRACKET, "AUDIO OFFSET +0 MS"},
      {SDLK_LEFTBRACKET, "AUDIO OFFSET -5 MS"},
      {SDLK_F11, "FULLSCREEN ON"},
      {SDLK_F11, "FULLSCREEN OFF"},
  };
  std::int64_t now = 1000;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.note);
    EXPECT_TRUE(keys.handle(keyEvent(s.key), now));
    EXPECT_EQ(keys.note(), s.note);
    // Reads the file back from disk after each step, so a change held just in memory fails here.
    EXPECT_EQ(readOptions(dir / kOptionsFile), store.get());  // saved at once
    now += 10;
  }
  EXPECT_EQ(store.get().volume, 90);
  EXPECT_EQ(store.get().audioOffsetMs, -5);
  EXPECT_FALSE(store.get().fullscreen);
}

TEST_F(OptionKeysTest, HeldKeysStepToTheEndAndStopAReleaseChangesNothing) {
  OptionsStore store(dir / kOptionsFile);
  OptionKeys keys(store, nullptr);
  keys.handle(keyEvent(SDLK_EQUALS), 0);
  // Fifteen steps of 10 down from 100 would give -50; the volume has to stop at 0.
  for (int i = 0; i < 15; ++i) keys.handle(keyEvent(SDLK_MINUS, true, true), 0);
  EXPECT_EQ(store.get().volume, 0);
  EXPECT_EQ(keys.note(), "VOLUME 0");
  // One fresh press and 109 repeats of 5 ms add up to 550 ms, so the limit must not exceed that
  // for this loop to reach it.
  for (int i = 0; i < 110; ++i) keys.handle(keyEvent(SDLK_RIGHTBRACKET, true, i > 0), 0);
  EXPECT_EQ(store.get().audioOffsetMs, kMaxAudioOffsetMs);
  // A held F11 toggles once; releases are taken but change nothing.
  keys.handle(keyEvent(SDLK_F11), 0);
  // True means the key was taken, so the game does not see it. A second toggle here would turn
  // fullscreen off again and fail the check below.
  EXPECT_TRUE(keys.handle(keyEvent(SDLK_F11, true, true), 0));
  EXPECT_TRUE(keys.handle(keyEvent(SDLK_F11, false), 0));
  EXPECT_TRUE(keys.handle(keyEvent(SDLK_MINUS, false), 0));
  EXPECT_TRUE(store.get().fullscreen);
  EXPECT_EQ(store.get().volume, 0);
}

TEST_F(OptionKeysTest, TheGameKeysPassThrough) {
  OptionsStore store(dir / kOptionsFile);
  OptionKeys keys(store, nullptr);
  for (SDL_Keycode k : {SDLK_a, SDLK_s, SDLK_j, SDLK_k, SDLK_l, SDLK_p, SDLK_o, SDLK_SPACE,
                        SDLK_RETURN, SDLK_BACKSPACE, SDLK_ESCAPE}) {
    EXPECT_FALSE(keys.handle(keyEvent(k), 0)) << SDL_GetKeyName(k);
    // The release must pass through as well as the press, or the game would see a key go down and
    // not come up.
    EXPECT_FALSE(keys.handle(keyEvent(k, false), 0)) << SDL_GetKeyName(k);
  }
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  EXPECT_FALSE(keys.handle(click, 0));
  EXPECT_FALSE(std::filesystem::exists(dir / kOptionsFile));  // nothing changed, nothing saved
}

TEST_F(OptionKeysTest, TheNoteShowsForOneSecond) {
  OptionsStore store(dir / kOptionsFile);
  OptionKeys keys(store, nullptr);
  DrawList out;
  keys.draw(out, 0);
  EXPECT_TRUE(out.screenTexts().empty());  // nothing before the first change
  const std::int64_t at = 5000000;
  keys.handle(keyEvent(SDLK_MINUS), at);
  // The note's time is half open: shown from the change up to the last microsecond before
  // kShowMicros has passed, gone at exactly that moment.
  for (std::int64_t t : {at, at + OptionKeys::kShowMicros - 1}) {
    out.clear();
    keys.draw(out, t);
    ASSERT_EQ(out.screenTexts().size(), 1u);
    EXPECT_EQ(out.screenTexts()[0], "VOLUME 90");
  }
  out.clear();
  keys.draw(out, at + OptionKeys::kShowMicros);
  EXPECT_TRUE(out.screenTexts().empty());
}

// The string is a heap copy owned by the event, and copies of the event share the pointer. Hand
// each drop event to the handler once, or the same string is freed twice.
SDL_Event dropEvent(Uint32 type, const char* file = nullptr) {
  SDL_Event e{};
  e.type = type;
  e.drop.file = file ? SDL_strdup(file) : nullptr;  // the handler frees it, as SDL asks
  return e;
}

TEST_F(OptionKeysTest, ADropHandsOverItsFilesTogetherAndItsAnswerShowsInTheNote) {
  OptionsStore store(dir / kOptionsFile);
  OptionKeys keys(store, nullptr);
  std::vector<std::vector<std::string>> drops;
  keys.onDrop = [&drops](std::vector<std::string> files) { drops.push_back(std::move(files)); };
  // Files after a begin are gathered until the complete and reach onDrop in one call; the lone
  // file reaches it at once. Five events thus make two drops.
  for (const SDL_Event& e : {dropEvent(SDL_DROPBEGIN), dropEvent(SDL_DROPFILE, "/songs/a.sm"),
                             dropEvent(SDL_DROPFILE, "/songs/a.ogg"), dropEvent(SDL_DROPCOMPLETE),
                             // Without a begin, each file is a drop of its own.
                             dropEvent(SDL_DROPFILE, "/songs/b.osz")})
    EXPECT_TRUE(keys.handle(e, 0));
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{"/songs/a.sm", "/songs/a.ogg"}));
  EXPECT_EQ(drops[1], (std::vector<std::string>{"/songs/b.osz"}));

  keys.post("Added: A Song (EASY, HARD)", 1000);
  // A posted answer outlasts an option's note: it still shows when kShowMicros is over and is gone
  // at kPostedMicros.
  EXPECT_TRUE(keys.showing(1000 + OptionKeys::kShowMicros));
  EXPECT_FALSE(keys.showing(1000 + OptionKeys::kPostedMicros));
  DrawList dl;
  keys.draw(dl, 2000);
  EXPECT_EQ(dl.screenTexts(), (std::vector<std::string>{"Added: A Song (EASY, HARD)"}));
}

#ifdef __linux__
// A data folder where every save fails: read-only (a read-only mount as root, whom permissions
// do not stop; a folder without write permission otherwise) or on a full disk (a small tmpfs
// filled to the brim, made only as root). The option key's change and the records' save each
// show their line over the game for a few seconds, and stderr has its line.
struct FailingFolder : OptionKeysTest {
  bool mounted = false;
  void TearDown() override {
    // The mount has to go first: on a read-only one nothing could be removed. MNT_DETACH works
    // even while the mount is busy. The mode is then restored so that a user without root can
    // delete the folder.
    if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
    ::chmod(dir.c_str(), 0700);
    OptionKeysTest::TearDown();
  }
  // The line the overlay shows at `now`, or empty.
  static std::string failureLine(const OptionKeys& keys, std::int64_t now) {
    // The list can also hold the option's own note, such as VOLUME 90, so the failure line is
    // picked out by its words.
    DrawList out;
    keys.draw(out, now);
    for (const std::string& t : out.screenTexts())
      if (t.find("NOT SAVED") != std::string::npos) return t;
    return {};
  }
  void expectEachSaveToSaySo(const std::string& reason) {
    std::int64_t now = 7000000;
    // The clock reads the local variable by reference, so moving now on also moves the time given
    // to later notices.
    SaveNotices notices([&now] { return now; });
    setSaveListener(&notices);
    ::testing::internal::CaptureStderr();
    OptionsStore store(dir / kOptionsFile);
    OptionKeys keys(store, nullptr, &notices);
    EXPECT_TRUE(keys.handle(keyEvent(SDLK_MINUS), now));
    EXPECT_EQ(failureLine(keys, now), "OPTIONS NOT SAVED: " + reason);
    EXPECT_EQ(keys.note(), "VOLUME 90");  // the change holds for this run
    now += 1000000;
    Globals g;
    g.pianorecord2[4] = 3300;
    EXPECT_FALSE(Game_End(g, dir / kSettingsFile, nullptr));
    EXPECT_EQ(failureLine(keys, now), "RECORDS NOT SAVED: " + reason);
    EXPECT_TRUE(keys.showing(now));
    // Looks for any NOT SAVED line, so the earlier options notice must have gone by now too.
    EXPECT_EQ(failureLine(keys, now + SaveNotices::kShowMicros), "");
    // The listener is a pointer to a local object, so it is cleared before notices goes out of
    // scope.
    setSaveListener(nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* file : {kOptionsFile, kSettingsFile})
      EXPECT_NE(err.find("kestrune: " + (dir / file).string() + " was not saved: "),
                std::string::npos)
          << err;
  }
};

TEST_F(FailingFolder, ReadOnly) {
  // Each branch expects its own reason, the system's error text in capitals. TearDown also runs
  // after a skip, and mounted is still false then, so nothing is unmounted.
  if (::geteuid() == 0) {
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    mounted = true;
    expectEachSaveToSaySo("READ-ONLY FILE SYSTEM");
  } else {
    ::chmod(dir.c_str(), 0500);
    expectEachSaveToSaySo("PERMISSION DENIED");
  }
}

TEST_F(FailingFolder, FullDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "a full tmpfs is mounted only as root";
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  mounted = true;
  // Writes 1048576 bytes into a 65536-byte mount. The stream fails part way without throwing and
  // closes at the end of the statement, leaving the disk full for the saves that follow.
  std::ofstream(dir / "filler", std::ios::binary) << std::string(1u << 20, 'x');
  expectEachSaveToSaySo("NO SPACE LEFT ON DEVICE");
}
#endif

}  // namespace
}  // namespace kes
