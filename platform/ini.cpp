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
  std::string data = ss.str();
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
