#pragma once
// INI files for settings and recorder files. Reading tolerates anything: a damaged line is
// skipped, not the rest of the file. Writing goes through writeFileAtomic, and never over a
// file that could not be read whole.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_write.hpp"

namespace kes {

struct IniDoc;  // the parsed document (SimpleIni)

class EventLog;

// The six-decimal form numbers are written in: "60.000000", "-1.000000".
std::string sixDecimal(double v);

class IniFile {
 public:
  enum class State {
    Missing,    // no file: reads as empty, a write creates it
    Read,       // read whole, or every well-formed line of it when some lines were damaged
    Unreadable  // could not be read (see why()): reads as empty, and is never written over
  };

  // Opens the file: reads it if it exists.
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

  State state() const { return state_; }
  // Why the file is Unreadable ("larger than 16 MB", "Permission denied", ...).
  const std::string& why() const { return why_; }
  // Lines skipped as damaged (a NUL byte, neither a section, a key nor a comment).
  int damagedLines() const { return damaged_; }

  // Writes the file if anything was written. Returns false when the write failed or the file
  // is Unreadable (nothing on disk changed then), with the reason in error(); the first
  // failure of each file is reported on standard error, every one to the save listener. An
  // empty path (the game has no data folder) reads as empty and is never saved.
  bool close();
  const std::string& error() const { return error_; }

 private:
  void load();

  std::filesystem::path path_;
  EventLog* log_;
  State state_ = State::Missing;
  std::string why_;
  int damaged_ = 0;
  std::unique_ptr<IniDoc> ini_;
  bool changed_ = false;
  std::string error_;
};

// For a file about to be read and written back: a file that could not be read is kept aside
// when it is a regular file in its folder, so that a fresh one can be written; anything else
// (a folder, a FIFO, a device, a link, wherever it leads) is left as it was. Says which on
// standard error. True when `file` may now be written (it was readable, or is kept aside).
bool keepAsideIfUnreadable(const IniFile& ini, const std::filesystem::path& file);

}  // namespace kes
