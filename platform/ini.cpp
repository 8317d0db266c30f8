#include "platform/ini.hpp"

// Debian ships SimpleIni without its UTF conversion helper; UTF-8 passes through untouched.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION  // this Debian build keeps the template bodies behind this switch
#include <SimpleIni.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <system_error>

#include "platform/services.hpp"

namespace kes {

struct IniDoc : CSimpleIniA {};

std::string sixDecimal(double v) {
  if (!std::isfinite(v)) v = 0;
  // The biggest double has 309 digits before the point: the length is asked first, so a
  // record of any size is written whole.
  const int n = std::snprintf(nullptr, 0, "%.6f", v);
  if (n <= 0) return "0.000000";
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), "%.6f", v);
  s.resize(static_cast<std::size_t>(n));
  if (s == "-0.000000") s = "0.000000";
  return s;
}

namespace {
// The biggest settings or recorder file we are willing to read; anything larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Editors on Windows save "Unicode" text as UTF-16 with a byte-order mark; read as bytes, every
// key would hide behind NULs. A lone surrogate becomes U+FFFD; an odd last byte is dropped.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    appendUtf8(out, c);
  }
  return out;
}

// Keeps the lines the INI reader can take and drops the rest, so that one damaged line costs
// that line only:
// - a line holding a NUL byte is dropped: the reader would stop there and lose the rest;
// - a line that is neither blank, a comment, a section header nor a key with "=" is dropped;
// - a section header left open ("[Niveles" with no "]") would make the reader take the rest of
//   the file, line breaks included, as the section name; it is closed at its line end;
// - a byte-order mark is skipped only at the very start of a file; anywhere else it would become
//   part of a key that, written first in a new file, turns back into the mark and vanishes.
//   It is dropped wherever it stands (our files are plain ASCII);
// - a last line without its line end is the sign of a write cut short (every file the game
//   writes ends with one): "2000" cut to "2" must not be taken for a value.
std::string tidyLines(std::string data, int& damaged) {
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
    const std::size_t first = line.find_first_not_of(" \t");
    const bool blank = first == std::string_view::npos;
    const bool header = !blank && line[first] == '[';
    const bool comment = !blank && (line[first] == ';' || line[first] == '#');
    const bool key = !blank && line.find('=') != std::string_view::npos;
    const bool cut = end == data.size() && !blank;
    if (cut || line.find('\0') != std::string_view::npos || !(blank || header || comment || key)) {
      ++damaged;
    } else {
      out.append(line);
      if (header && line.find(']') == std::string_view::npos) out.push_back(']');
    }
    if (end < data.size()) out.push_back('\n');
    pos = end + 1;
  }
  return out;
}
}  // namespace

IniFile::IniFile(std::filesystem::path path, EventLog* log)
    : path_(std::move(path)), log_(log), ini_(std::make_unique<IniDoc>()) {
  ini_->SetUnicode(true);
  ini_->SetMultiKey(false);
  load();
}

void IniFile::load() {
  auto unreadable = [&](std::string why) {
    state_ = State::Unreadable;
    why_ = std::move(why);
    ini_->Reset();
  };
  if (path_.empty()) return;  // no data folder: nothing to read, nothing saved
  std::error_code ec;
  const auto st = std::filesystem::status(path_, ec);
  if (st.type() == std::filesystem::file_type::not_found) return;
  if (ec) return unreadable(ec.message());
  // A FIFO would block the game and a device is not ours; only a regular file is read.
  if (!std::filesystem::is_regular_file(st)) return unreadable("not a regular file");
  const auto size = std::filesystem::file_size(path_, ec);
  if (ec) return unreadable(ec.message());
  if (size > kMaxFileBytes) return unreadable("larger than 16 MB");
#ifdef _WIN32
  // The wide name: a narrow one goes through the code page and misses "C:\\Users\\Zoë".
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(_wfopen(path_.c_str(), L"rb"), &std::fclose);
#else
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path_.c_str(), "rb"), &std::fclose);
#endif
  if (!f) return unreadable(std::strerror(errno));
  std::string data;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) {
    data.append(buf, n);
    if (data.size() > kMaxFileBytes) return unreadable("larger than 16 MB");
  }
  if (std::ferror(f.get())) return unreadable("read error");
  // UTF-16 by its mark, and by the NUL bytes its ASCII text always holds: a file of ours whose
  // first key happens to begin with those two bytes stays bytes (it can hold no NUL: a line
  // with one is never read, so never written back).
  const bool wide = data.size() >= 2 && data.find('\0', 2) != std::string::npos;
  if (wide && data[0] == '\xFF' && data[1] == '\xFE') {
    data = utf16ToUtf8(data, false);
  } else if (wide && data[0] == '\xFE' && data[1] == '\xFF') {
    data = utf16ToUtf8(data, true);
  }
  data = tidyLines(std::move(data), damaged_);
  if (ini_->LoadData(data.data(), data.size()) < 0) return unreadable("cannot be parsed");
  state_ = State::Read;
  // Damage and nothing else (a file of zeros after a power cut, a stray binary file): what it
  // held is unknown, so it must not be taken for an empty file and written over.
  if (damaged_ > 0) {
    CSimpleIniA::TNamesDepend names;
    ini_->GetAllSections(names);
    bool anyKey = false;
    for (const auto& n : names) anyKey |= ini_->GetSectionSize(n.pItem) > 0;
    if (!anyKey) unreadable("holds no readable line");
  }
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
  if (end == s.c_str() || (end && *end != '\0') || errno == ERANGE || !std::isfinite(d)) return def;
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
  error_.clear();
  // writeFileAtomic tells the save listener of its own failures; the others are told here.
  auto failed = [this](std::string why, const std::string& toListener) {
    error_ = std::move(why);
    if (!path_.empty()) reportSaveFailure(path_, error_);
    if (!toListener.empty()) noteSaveRefused(path_, toListener);
    if (log_) log_->add("not-saved " + path_.filename().string());
    return false;
  };
  if (path_.empty()) return failed("there is no data folder", "there is no data folder");
  if (state_ == State::Unreadable) {
    failed("it could not be read (" + why_ + ") and is left as it was",
           "it could not be read: " + why_);
    error_ = "it could not be read: " + why_;  // the reason last, for the player's one line
    return false;
  }
  std::string out;
  if (ini_->Save(out) < 0) return failed("cannot be written out", "cannot be written out");
  std::string why;
  if (!writeFileAtomic(path_, out, &why)) return failed(why, {});
  if (log_) log_->add("write " + path_.filename().string());
  return true;
}

bool keepAsideIfUnreadable(const IniFile& ini, const std::filesystem::path& file) {
  if (ini.state() != IniFile::State::Unreadable) return true;
  std::string why;
  const auto aside = moveAside(file, "unreadable", &why);
  if (!aside.empty()) {
    std::cerr << "kestrune: " << file.string() << " could not be read (" << ini.why()
              << "); kept as " << aside.filename().string() << ", a fresh one is written\n";
    return true;
  }
  std::cerr << "kestrune: " << file.string() << " could not be read (" << ini.why()
            << ") nor kept aside (" << why
            << "); it is left as it was and the game plays with the defaults\n";
  return false;
}

}  // namespace kes
