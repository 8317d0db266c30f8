/*
 * Turns save results into a flag and a timed line of text that the front end polls. A later
 * failure replaces the line and restarts its time.
 */
#include "platform/save_notice.hpp"

#include <cctype>

#include "platform/atomic_write.hpp"

namespace kes {

std::string notSavedLine(const std::filesystem::path& file, const std::string& why) {
  const std::string name = file.filename().string();
  std::string what;
  if (name == "data.ini") {
    what = "RECORDS";
  } else if (name == "options.ini") {
    what = "OPTIONS";
  } else if (name.empty()) {
    return "NOT SAVED: " + shortSaveReason(why);  // no data folder at all
  } else {
    what = name;
    for (char& c : what) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return what + " NOT SAVED: " + shortSaveReason(why);
}

void SaveNotices::saved(const std::filesystem::path&) { saved_.store(true); }

void SaveNotices::notSaved(const std::filesystem::path& file, const std::string& why) {
  std::string line = notSavedLine(file, why);
  // The clock callback runs before the lock is taken, so it never holds up a reader.
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  line_ = std::move(line);
  shownAt_ = now;
}

std::string SaveNotices::line(std::int64_t nowMicros) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A line set at 1000000 shows until just before 5000000.
  if (line_.empty() || nowMicros - shownAt_ >= kShowMicros) return {};
  return line_;
}

}  // namespace kes
