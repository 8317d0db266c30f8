// options.ini: each value on its own, defaults for anything missing, bad or out of range.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/ini.hpp"
#include "platform/options.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

std::filesystem::path writeFile(const std::string& text) {
  auto dir = test::freshDataDir();
  std::filesystem::create_directories(dir);
  auto file = dir / kOptionsFile;
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

TEST(Options, MissingFileReadsAsDefaults) {
  auto dir = test::freshDataDir();
  Options o = readOptions(dir / kOptionsFile);
  EXPECT_EQ(o.audioOffsetMs, 0);
  EXPECT_EQ(o.volume, 100);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(std::filesystem::exists(dir / kOptionsFile));  // reading writes nothing
}

TEST(Options, EachValueIsReadOnItsOwn) {
  struct Case {
    const char* body;
    double offset;
    int volume;
    bool fullscreen;
  };
  const Case cases[] = {
      {"audio_offset_ms=150.5\nvolume=40\nfullscreen=1\n", 150.5, 40, true},
      {"audio_offset_ms=-300\nvolume=0\nfullscreen=0\n", -300, 0, false},  // the ends
      {"audio_offset_ms=500\nvolume=100\n", 500, 100, false},
      {"audio_offset_ms=-300.5\nvolume=101\nfullscreen=2\n", 0, 100, false},  // just outside
      {"audio_offset_ms=abc\nvolume=nan\nfullscreen=yes\n", 0, 100, false},
      {"audio_offset_ms=1e400\nvolume=-1\nfullscreen=\n", 0, 100, false},
      {"audio_offset_ms=12junk\nvolume=55.4\nfullscreen=1.0\n", 0, 55, true},
      // One bad value leaves the good ones alone.
      {"audio_offset_ms=900\nvolume=70\nfullscreen=1\n", 0, 70, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Options o = readOptions(writeFile(std::string("[Options]\n") + c.body));
    EXPECT_DOUBLE_EQ(o.audioOffsetMs, c.offset);
    EXPECT_EQ(o.volume, c.volume);
    EXPECT_EQ(o.fullscreen, c.fullscreen);
  }
  // Keys outside the section are not the options.
  Options o = readOptions(writeFile("[Niveles]\nvolume=10\n"));
  EXPECT_EQ(o.volume, 100);
}

TEST(Options, WrittenValuesReadBackAndTheStoreClampsEveryChange) {
  auto dir = test::freshDataDir();
  std::filesystem::create_directories(dir);
  OptionsStore store(dir / kOptionsFile);
  Options heard;
  int calls = 0;
  store.onChange = [&](const Options& o) {
    heard = o;
    ++calls;
  };
  store.change([](Options& o) {
    o.audioOffsetMs = 187.25;
    o.volume = 30;
    o.fullscreen = true;
  });
  EXPECT_EQ(readOptions(dir / kOptionsFile), store.get());
  EXPECT_EQ(heard, store.get());
  IniFile ini(dir / kOptionsFile);
  EXPECT_EQ(ini.readString(kOptionsSection, "audio_offset_ms", ""), "187.250000");

  // Steps past the ends stop at the ends, and what is saved is what is used.
  store.change([](Options& o) {
    o.audioOffsetMs = kMaxAudioOffsetMs + kAudioOffsetStepMs;
    o.volume = -kVolumeStep;
  });
  EXPECT_EQ(store.get().audioOffsetMs, kMaxAudioOffsetMs);
  EXPECT_EQ(store.get().volume, 0);
  EXPECT_EQ(readOptions(dir / kOptionsFile), store.get());
  EXPECT_EQ(calls, 2);
  // A fresh store (the next run) starts from the file.
  EXPECT_EQ(OptionsStore(dir / kOptionsFile).get(), store.get());
}

}  // namespace
}  // namespace kes
