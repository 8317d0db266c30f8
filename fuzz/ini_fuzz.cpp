// The INI reader and writer: any bytes parse without harm, and whatever was parsed, written
// back with the writer, parses to the same sections, keys and values. And a damaged line costs
// only itself: every well-formed line before and after it is read.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// Well-formed lines in [Before], one damaged line made of the input's bytes, a header and more
// well-formed lines in [After]: the file, plain or as UTF-16, with LF or CRLF line ends.
void damagedLineCostsOnlyItself(const std::uint8_t* data, std::size_t size,
                                const std::filesystem::path& file) {
  FuzzedDataProvider in(data, size);
  const int before = in.ConsumeIntegralInRange(0, 4), after = in.ConsumeIntegralInRange(0, 4);
  const bool crlf = in.ConsumeBool(), utf16 = in.ConsumeBool();
  std::vector<std::string> values;
  for (int i = 0; i < before + after; ++i) {
    std::string v = std::to_string(in.ConsumeIntegral<std::int32_t>());
    values.push_back(v);
  }
  // The damage: any bytes on one line that make neither a key nor a section header.
  std::string damage = in.ConsumeRandomLengthString(200);
  std::erase_if(damage, [](char c) { return c == '\n' || c == '\r' || c == '=' || c == '['; });
  damage += in.ConsumeBool() ? std::string(1, '\0') : std::string();
  const std::string eol = crlf ? "\r\n" : "\n";
  std::string text = "[Before]" + eol;
  for (int i = 0; i < before; ++i) text += "b" + std::to_string(i) + " = " + values[i] + eol;
  text += damage + eol + "[After]" + eol;
  for (int i = 0; i < after; ++i)
    text += "a" + std::to_string(i) + " = " + values[static_cast<std::size_t>(before + i)] + eol;
  if (utf16) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string{c, '\0'};
    text = wide;
  }
  writeFile(file, text);
  const kes::IniFile f(file);
  for (int i = 0; i < before + after; ++i) {
    const bool b = i < before;
    const std::string key = b ? "b" + std::to_string(i) : "a" + std::to_string(i - before);
    const std::string got = f.readString(b ? "Before" : "After", key, "\x01missing");
    if (got != values[static_cast<std::size_t>(i)])
      fail("a well-formed line was lost beside a damaged one",
           key + " = " + got + " instead of " + values[static_cast<std::size_t>(i)]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = workDir();
  damagedLineCostsOnlyItself(data, size, dir / "damaged.ini");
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
