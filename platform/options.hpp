#pragma once
// The player's own options, kept apart from the game's settings: how much later than the
// device reports the sound reaches the player's ears, a master volume and fullscreen. They
// live in options.ini beside data.ini, so data.ini keeps exactly the game's own keys.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace kes {

class EventLog;

inline constexpr const char* kOptionsFile = "options.ini";
inline constexpr const char* kOptionsSection = "Options";

inline constexpr double kMinAudioOffsetMs = -300;
inline constexpr double kMaxAudioOffsetMs = 500;
inline constexpr double kAudioOffsetStepMs = 5;
inline constexpr int kVolumeStep = 10;

struct Options {
  // Positive: the sound reaches the ears this much later than the device reports.
  double audioOffsetMs = 0;
  // 0-100, applied after the game's own gain.
  int volume = 100;
  bool fullscreen = false;
  friend bool operator==(const Options&, const Options&) = default;
};

// Each key on its own: missing, not a number or out of range reads as its default. A volume
// between whole numbers is rounded. A file that cannot be read is kept aside when it is a
// regular file of ours (as data.ini is), else left as it was.
Options readOptions(const std::filesystem::path& file, EventLog* log = nullptr);
// Atomic, like data.ini. False when the write failed (the old file is then unchanged), with
// the reason in `error`.
bool writeOptions(const std::filesystem::path& file, const Options& o, EventLog* log = nullptr,
                  std::string* error = nullptr);
// Brings each value into its range (the keys that step a value stop at the ends).
Options clampOptions(Options o);

// The amplitude factor of a volume: squared, so that each step of 10 sounds about as large.
inline double volumeGain(int volume) {
  const double v = volume < 0 ? 0 : volume > 100 ? 1 : volume / 100.0;
  return v * v;
}

// The options of a running game, shared by the front end's keys (the window's thread) and
// the tap test (the game's thread): every change is saved at once and handed on.
class OptionsStore {
 public:
  // Reads the file.
  explicit OptionsStore(std::filesystem::path file, EventLog* log = nullptr);
  Options get() const;
  // Applies edit, clamps, saves and calls onChange (under the store's lock, so listeners see
  // changes in order; they must only store the values). Returns the new options.
  // `notSaved`, when given, gets the reason the change was not saved, or stays empty.
  Options change(const std::function<void(Options&)>& edit, std::string* notSaved = nullptr);
  // Set before the store is shared.
  std::function<void(const Options&)> onChange;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  EventLog* log_;
  mutable std::mutex mutex_;
  Options options_;
};

}  // namespace kes
