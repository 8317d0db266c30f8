/*
 * Keeps the player's options the same in memory and on disk. The store reads the file once when it
 * is built. Each change then edits a copy, clamps it, writes the file and tells the listener under
 * one mutex, so file and listener get changes in the same order.
 */
#include "platform/options.hpp"

#include <cmath>

#include "platform/ini.hpp"
#include "platform/types.hpp"

namespace kes {

namespace {

// A value in [lo, hi], or the default.
double inRange(const IniFile& ini, const char* key, double lo, double hi, double def) {
  double v = ini.readReal(kOptionsSection, key, def);
  // NaN fails both comparisons and so gives the default too.
  return v >= lo && v <= hi ? v : def;
}

}  // namespace

Options readOptions(const std::filesystem::path& file, EventLog* log) {
  IniFile ini(file, log);
  // As data.ini: a file of ours that cannot be read is kept aside, so options save again.
  keepAsideIfUnreadable(ini, file);
  Options o;
  o.audioOffsetMs =
      inRange(ini, "audio_offset_ms", kMinAudioOffsetMs, kMaxAudioOffsetMs, o.audioOffsetMs);
  // The range is checked before rounding: 72.6 becomes 73, but 100.4 gives the default.
  o.volume = static_cast<int>(std::lround(inRange(ini, "volume", 0, 100, o.volume)));
  double fs = ini.readReal(kOptionsSection, "fullscreen", 0);
  o.fullscreen = feq(fs, 1);
  return o;
}

bool writeOptions(const std::filesystem::path& file, const Options& o, EventLog* log,
                  std::string* error) {
  IniFile ini(file, log);
  ini.writeReal(kOptionsSection, "audio_offset_ms", o.audioOffsetMs);
  ini.writeReal(kOptionsSection, "volume", o.volume);
  ini.writeReal(kOptionsSection, "fullscreen", o.fullscreen ? 1 : 0);
  const bool ok = ini.close();
  if (!ok && error) *error = ini.error();
  return ok;
}

Options clampOptions(Options o) {
  // fmax ignores a NaN operand, so without this a NaN offset would become -300 instead of 0.
  if (!std::isfinite(o.audioOffsetMs)) o.audioOffsetMs = 0;
  o.audioOffsetMs = std::fmin(std::fmax(o.audioOffsetMs, kMinAudioOffsetMs), kMaxAudioOffsetMs);
  o.volume = o.volume < 0 ? 0 : o.volume > 100 ? 100 : o.volume;
  return o;
}

OptionsStore::OptionsStore(std::filesystem::path file, EventLog* log)
    : file_(std::move(file)), log_(log), options_(readOptions(file_, log)) {}

Options OptionsStore::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return options_;
}

// edit and onChange run with a non-recursive mutex held, so neither may call get or change on this
// store.
Options OptionsStore::change(const std::function<void(Options&)>& edit, std::string* notSaved) {
  std::lock_guard<std::mutex> lock(mutex_);
  Options next = options_;
  edit(next);
  // The new values stay in force even when the write below fails.
  options_ = clampOptions(next);
  std::string why;
  const bool saved = writeOptions(file_, options_, log_, &why);
  if (notSaved) *notSaved = saved ? std::string() : why.empty() ? "not saved" : why;
  if (onChange) onChange(options_);
  return options_;
}

}  // namespace kes
