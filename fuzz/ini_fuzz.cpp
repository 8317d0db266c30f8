// The INI reader and writer: any bytes parse without harm, and whatever was parsed, written
// back with the writer, parses to the same sections, keys and values.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ini.hpp"

namespace {

using Contents = std::map<std::string, std::map<std::string, std::string>>;

Contents contentsOf(const kes::IniFile& f) {
  Contents c;
  for (const std::string& s : f.sections())
    for (const std::string& k : f.keys(s)) c[s][k] = f.readString(s, k, "\x01missing");
  return c;
}

std::filesystem::path workDir() {
  // Per process, so parallel fuzzing jobs do not share files.
  std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();
  static const auto dir = base / ("kes-fuzz-ini-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return dir;
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "ini round trip: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = workDir();
  const auto input = dir / "in.ini";
  const auto output = dir / "out.ini";
  if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::filesystem::remove(output);

  Contents first;
  {
    kes::IniFile in(input);
    first = contentsOf(in);
    for (const auto& [s, keys] : first)
      for (const auto& [k, v] : keys) {
        // A number read from the file is finite; its six-decimal text reads back as a number.
        double d = in.readReal(s, k, NAN);
        if (!std::isnan(d) && !std::isfinite(d)) fail("endless number", v);
      }
  }
  {
    kes::IniFile out(output);
    for (const auto& [s, keys] : first)
      for (const auto& [k, v] : keys) out.writeString(s, k, v);
    if (!out.close()) fail("write failed", output.string());
  }
  Contents second = contentsOf(kes::IniFile(output));
  // Sections without keys are not written; compare what holds keys.
  std::erase_if(first, [](const auto& s) { return s.second.empty(); });
  std::erase_if(second, [](const auto& s) { return s.second.empty(); });
  if (first != second) {
    std::string d;
    for (const auto& [s, keys] : first)
      for (const auto& [k, v] : keys) d += "\n  first  [" + s + "] " + k + " = " + v;
    for (const auto& [s, keys] : second)
      for (const auto& [k, v] : keys) d += "\n  second [" + s + "] " + k + " = " + v;
    fail("contents differ", d);
  }
  return 0;
}
