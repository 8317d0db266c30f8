#pragma once
// INI files for settings and recorder files. Reading tolerates anything; writing is atomic
// (a temporary file in the same folder, flushed, then renamed over the old one), so a crash
// or a full disk never leaves a truncated file.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kes {

struct IniDoc;  // the parsed document (SimpleIni)

class EventLog;

// The six-decimal form numbers are written in: "60.000000", "-1.000000".
std::string sixDecimal(double v);

class IniFile {
 public:
  // Opens the file: reads it if it exists (a missing or unreadable file reads as empty).
  explicit IniFile(std::filesystem::path path, EventLog* log = nullptr);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  std::string readString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // A value that is not a finite number reads as the default.
  double readReal(const std::string& section, const std::string& key, double def) const;
  bool has(const std::string& section, const std::string& key) const;
  // What the file holds, for tools and checks that look at a whole file: section names, and
  // the key names of one section, each in file order.
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(const std::string& section) const;

  void writeString(const std::string& section, const std::string& key, const std::string& v);
  void writeReal(const std::string& section, const std::string& key, double v);

  // Writes the file if anything was written. Returns false when the write failed (nothing on
  // disk changed then).
  bool close();

 private:
  std::filesystem::path path_;
  EventLog* log_;
  std::unique_ptr<IniDoc> ini_;
  bool changed_ = false;
};

// Writes text to a file atomically. Returns false on failure, leaving the old file as it was.
bool writeFileAtomic(const std::filesystem::path& path, const std::string& text);

}  // namespace kes
