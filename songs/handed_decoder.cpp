#include "songs/handed_decoder.hpp"

#include <algorithm>
#include <utility>

#include "songs/library.hpp"

namespace kes {

std::string HandedDecoder::keyOf(std::string_view bytes) {
  return songId(bytes) + "-" + std::to_string(bytes.size());
}

DecodedAudio HandedDecoder::decode(std::string_view name, std::string_view bytes) const {
  const std::string key = keyOf(bytes);
  std::lock_guard lock(mutex_);
  if (auto it = handed_.find(key); it != handed_.end()) {
    DecodedAudio out = std::move(it->second);
    handed_.erase(it);
    return out;
  }
  const bool noted =
      std::any_of(wanted_.begin(), wanted_.end(), [&key](const Wanted& w) { return w.key == key; });
  if (!noted) wanted_.push_back({key, std::string(name), std::string(bytes)});
  DecodedAudio out;
  out.error = kWaiting;
  return out;
}

std::vector<HandedDecoder::Wanted> HandedDecoder::takeWanted() {
  std::lock_guard lock(mutex_);
  return std::exchange(wanted_, {});
}

void HandedDecoder::hand(const std::string& key, DecodedAudio result) {
  std::lock_guard lock(mutex_);
  handed_[key] = std::move(result);
}

void HandedDecoder::clear() {
  std::lock_guard lock(mutex_);
  handed_.clear();
  wanted_.clear();
}

}  // namespace kes
