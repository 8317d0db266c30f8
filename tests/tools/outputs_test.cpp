// Every file the tools write goes through the one safe write: whatever stands at the output's
// name that is not a regular file (a folder, a FIFO, a device, a link to a folder, a link
// loop) is left as it was, and the tool gives the reason.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/data_dir.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Plants an obstacle at the path where a tool is told to write, runs the tool, and checks that it
// fails, gives a reason and leaves the obstacle as it was. One table pairs a function that makes
// each obstacle with one that tests it afterwards, the other turns a path into a tool's command
// line, and the test crosses the two. Each pairing gets its own folder tree, with the output
// folder beside a second one that a link can lead to.
struct Result {
  int code;
  std::string out;
};

Result runTool(const std::string& cmd) {
  Result r{0, ""};
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A directory iterator promises no order, so the names are sorted to compare as a list.
std::vector<std::string> names(const fs::path& d) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Hostile {
  const char* name;
  // Making a device node takes privileges an ordinary user lacks, so the test passes over such an
  // entry unless it runs as root.
  bool needsRoot;
  std::function<void(const fs::path& at, const fs::path& outside)> make;
  // What it still is afterwards.
  std::function<bool(const fs::path& at, const fs::path& outside)> unchanged;
};

const Hostile kHostile[] = {
    {"folder", false, [](const fs::path& at, const fs::path&) { fs::create_directories(at); },
     [](const fs::path& at, const fs::path&) { return fs::is_directory(at) && fs::is_empty(at); }},
    {"fifo", false, [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0600); },
     [](const fs::path& at, const fs::path&) { return fs::is_fifo(at); }},
    {"device", true,
     [](const fs::path& at, const fs::path&) {
       ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3));
     },
     [](const fs::path& at, const fs::path&) { return fs::is_character_file(at); }},
    {"link out to a folder", false,
     [](const fs::path& at, const fs::path& outside) {
       // The target is made first, so the link leads to a real folder and not to nothing.
       fs::create_directories(outside / "folder");
       fs::create_symlink(outside / "folder", at);
     },
     [](const fs::path& at, const fs::path& outside) {
       // The two halves catch different failures: a tool that replaced the link would leave no
       // link here, and one that followed it would leave a file in the outer folder.
       return fs::is_symlink(at) && fs::is_empty(outside / "folder");
     }},
    {"link loop", false,
     [](const fs::path& at, const fs::path&) { fs::create_symlink(at.filename(), at); },
     [](const fs::path& at, const fs::path&) {
       // The link names itself, so following it can only fail. Both calls read the link itself
       // instead.
       return fs::is_symlink(fs::symlink_status(at)) && fs::read_symlink(at) == at.filename();
     }},
};

struct Output {
  const char* tool;
  std::function<std::string(const std::string& file)> command;
};

const Output kOutputs[] = {
    {"kestrune-art --icon",
     [](const std::string& f) { return std::string(KES_ART_PATH) + " --icon 16 " + f; }},
    {"kestrune-chart sound",
     [](const std::string& f) { return std::string(KES_CHART_PATH) + " sound snd_fail " + f; }},
    {"kestrune-chart render",
     [](const std::string& f) { return std::string(KES_CHART_PATH) + " render 1 " + f; }},
#ifdef KES_SIM_SCREENSHOTS
    {"kestrune-sim --screenshot",
     [](const std::string& f) {
       // SDL's dummy video driver needs no display, and setting it in front of the command affects
       // that one process only.
       return "SDL_VIDEODRIVER=dummy " + std::string(KES_SIM_PATH) +
              " --frames 2 --screenshot 1=" + f;
     }},
#endif
};

TEST(ToolOutputs, NeverReplaceWhatIsNotARegularFileAndSayWhy) {
  for (const Output& o : kOutputs) {
    for (const Hostile& h : kHostile) {
      SCOPED_TRACE(std::string(o.tool) + " onto a " + h.name);
      if (h.needsRoot && ::geteuid() != 0) {
        std::cout << "[  SKIPPED ] a " << h.name << " is made only as root\n";
        continue;
      }
      // The counter in freshDataDir gives a new path on each call, so no obstacle or output is
      // carried over from the pairing before.
      const fs::path root = kes::test::freshDataDir("kes-outputs-");
      const fs::path dir = root / "out", outside = root / "outside";
      fs::create_directories(dir);
      fs::create_directories(outside);
      const fs::path at = dir / "picture.out";
      h.make(at, outside);
      const Result r = runTool(o.command(at.string()));
      EXPECT_NE(r.code, 0) << r.out;
      EXPECT_NE(r.out.find(at.filename().string()), std::string::npos) << r.out;
      // The wording depends on the obstacle and on where the tool notices it, so one of the three
      // reasons is enough.
      const bool reason = r.out.find("not a regular file") != std::string::npos ||
                          r.out.find("symbolic links") != std::string::npos ||
                          r.out.find("is a folder") != std::string::npos;
      EXPECT_TRUE(reason) << r.out;
      EXPECT_TRUE(h.unchanged(at, outside));
      // The folder must hold the obstacle alone, so a temporary file left beside it after the
      // failed write also fails the test.
      EXPECT_EQ(names(dir), std::vector<std::string>{"picture.out"});
      std::error_code ec;
      // With an error code this overload reports a failed removal there instead of throwing, so
      // cleaning up cannot fail the test.
      fs::remove_all(root, ec);
    }
  }
}

}  // namespace
#endif
