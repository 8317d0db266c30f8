#include "platform/ini.hpp"

// Debian ships SimpleIni without its UTF conversion helper; UTF-8 passes through untouched.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION  // this Debian build keeps the template bodies behind this switch
#include <SimpleIni.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/services.hpp"

namespace kes {

struct IniDoc : CSimpleIniA {};

std::string sixDecimal(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  if (s == "-0.000000") s = "0.000000";
  return s;
}

namespace {
// The biggest settings or recorder file we are willing to read; anything larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Two kinds of line the INI reader gets wrong, put right before it reads them:
// - a section header left open ("[Niveles" with no "]") would make it take the rest of the
//   file, line breaks included, as the section name and file the following keys under it;
//   written back, such a name splits into other sections. The header is closed at its line end.
// - a byte-order mark is skipped only at the very start of a file; anywhere else it would become
//   part of a key that, written first in a new file, turns back into the mark and vanishes.
//   It is dropped wherever it stands (our files are plain ASCII).
std::string tidyLines(std::string data) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  // Removing one mark can join the bytes around it into another; look again just before it.
  for (std::size_t m = 0; (m = data.find(kMark, m)) != std::string::npos;) {
    data.erase(m, kMark.size());
    m = m >= 2 ? m - 2 : 0;
  }
  std::string out;
  out.reserve(data.size() + 8);
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = data.size();
    std::string_view line(data.data() + pos, end - pos);
    out.append(line);
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '[' &&
        line.find(']') == std::string_view::npos)
      out.push_back(']');
    if (end < data.size()) out.push_back(data[end]);
    pos = end + 1;
  }
  return out;
}
}  // namespace

IniFile::IniFile(std::filesystem::path path, EventLog* log)
    : path_(std::move(path)), log_(log), ini_(std::make_unique<IniDoc>()) {
  ini_->SetUnicode(true);
  ini_->SetMultiKey(false);
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  if (ec || size > kMaxFileBytes) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string data = tidyLines(ss.str());
  if (ini_->LoadData(data.data(), data.size()) < 0) ini_->Reset();
}

IniFile::~IniFile() = default;

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const char* v = ini_->GetValue(section.c_str(), key.c_str(), nullptr);
  return v ? std::string(v) : def;
}

double IniFile::readReal(const std::string& section, const std::string& key, double def) const {
  const char* v = ini_->GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return def;
  std::string s(v);
  if (s.empty()) return def;
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
  if (end == s.c_str() || (end && *end != '\0') || errno == ERANGE || !std::isfinite(d))
    return def;
  return d;
}

bool IniFile::has(const std::string& section, const std::string& key) const {
  return ini_->GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::vector<std::string> IniFile::sections() const {
  CSimpleIniA::TNamesDepend names;
  ini_->GetAllSections(names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (const auto& n : names) out.emplace_back(n.pItem);
  return out;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
  CSimpleIniA::TNamesDepend names;
  ini_->GetAllKeys(section.c_str(), names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (const auto& n : names) out.emplace_back(n.pItem);
  return out;
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& v) {
  // Line breaks would split the value into other keys when read back.
  std::string clean;
  for (char c : v)
    if (c != '\n' && c != '\r') clean.push_back(c);
  ini_->SetValue(section.c_str(), key.c_str(), clean.c_str());
  changed_ = true;
}

void IniFile::writeReal(const std::string& section, const std::string& key, double v) {
  writeString(section, key, sixDecimal(v));
}

bool IniFile::close() {
  if (!changed_) return true;
  changed_ = false;
  std::string out;
  if (ini_->Save(out) < 0) return false;
  bool ok = writeFileAtomic(path_, out);
  if (ok && log_) log_->add("write " + path_.filename().string());
  return ok;
}

bool writeFileAtomic(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::FILE* f = std::fopen(tmp.string().c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      std::remove(tmp.string().c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace kes
