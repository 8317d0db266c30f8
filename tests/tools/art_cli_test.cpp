// The art tool's command line: every bad argument is refused with one line and code 2.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/data_dir.hpp"

#ifndef _WIN32
namespace {

// Runs the art tool through a shell and judges each command line by its exit code and printed
// text. The helper merges both output streams into one string, and the test feeds it a table of
// bad commands, most of them naming the same PNG path. A final good command on that path shows
// that the file was missing earlier because of the refusals.
struct Result {
  int code;
  std::string out;
};

Result art(const std::string& args) {
  const std::string cmd = std::string(KES_ART_PATH) + " " + args + " 2>&1";
  Result r{0, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  const int status = pclose(p);
  // A tool that a signal ended has no exit code, so it becomes -1, which matches neither the 2 nor
  // the 0 expected below.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ArtCli, BadArgumentsAreRefusedNotClampedOrIgnored) {
  const auto dir = kes::test::freshDataDir("kes-art-cli-");
  // freshDataDir only clears and returns a path, so the folder is made here, before the tool
  // writes in it.
  std::filesystem::create_directories(dir);
  const std::string png = (dir / "x.png").string();
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {"--mock-play " + png + " 11", "LEVEL must be a whole number from 1 to 10, not 11"},
      {"--mock-song " + png + " 0", "not 0"},
      {"--mock-play " + png + " 3x", "not 3x"},
      {"--mock-song " + png + " 2 extra", "wrong number of arguments for --mock-song"},
      {"--sheet", "wrong number of arguments for --sheet"},
      {"--time now", "wrong number of arguments for --time"},
      {"--zoom nota 2x " + png, "FACTOR must be a number, not 2x"},
      {"--zoom nota 40 " + png, "zoom not in (0, 16]"},
      {(dir / "sprites").string() + " extra", "one folder only"},
      {"--frobnicate", "usage: kestrune-art"},
  };
  for (const auto& c : cases) {
    const Result r = art(c.args);
    EXPECT_EQ(r.code, 2) << c.args << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(png));  // nothing drawn for a refused command
  const Result ok = art("--mock-splash " + png);
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(std::filesystem::exists(png));
  std::filesystem::remove_all(dir);
}

}  // namespace
#endif
