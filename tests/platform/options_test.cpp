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

// As data.ini: a file of the game's that cannot be read is kept aside and the options save
// again; anything that is not a regular file is left as it is, and no change is saved over it.
TEST(Options, UnreadableFileIsKeptAsideAndOptionsSaveAgain) {
  std::string utf16NoMark;
  for (char c : std::string("[Options]\nvolume=30\n")) utf16NoMark += std::string{c, '\0'};
  const struct {
    const char* what;
    std::string bytes;  // empty: a folder stands at the name
    bool keptAside;
  } cases[] = {
      {"zeros", std::string(4096, '\0'), true},
      {"UTF-16 without a mark", utf16NoMark, true},
      {"over 16 MB", "[Options]\nvolume=30\n" + std::string(17u << 20, ';'), true},
      {"a folder", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = test::freshDataDir();
    std::filesystem::create_directories(dir);
    const auto file = dir / kOptionsFile;
    if (c.bytes.empty())
      std::filesystem::create_directories(file);
    else
      std::ofstream(file, std::ios::binary) << c.bytes;
    ::testing::internal::CaptureStderr();
    OptionsStore store(file);
    std::string notSaved;
    store.change([](Options& o) { o.volume = 60; }, &notSaved);
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path() != file) aside.push_back(e.path());
    if (c.keptAside) {
      EXPECT_TRUE(notSaved.empty()) << notSaved;
      EXPECT_EQ(readOptions(file).volume, 60);
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(aside[0].filename().string().rfind("options.ini.unreadable-", 0), 0u);
      EXPECT_EQ(std::filesystem::file_size(aside[0]), c.bytes.size());
      EXPECT_NE(err.find("a fresh one is written"), std::string::npos) << err;
    } else {
      EXPECT_NE(notSaved.find("not a regular file"), std::string::npos) << notSaved;
      EXPECT_TRUE(std::filesystem::is_directory(file));
      EXPECT_TRUE(aside.empty());
      EXPECT_NE(err.find("it is left as it was"), std::string::npos) << err;
    }
    EXPECT_EQ(store.get().volume, 60);  // used for this run either way
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace kes
