/*
 * Answers a request for decoded sound from a table of handed results, or notes the file as wanted
 * and refuses it. ask() makes the key, and takeOrWant() either moves the result out or records the
 * request through a callback, so bytes are copied only for a file not yet noted. takeWanted() and
 * hand() carry the requests out and the results back under the same keys. One mutex guards the
 * results, the requests and the lent spans.
 */
#include "songs/handed_decoder.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "songs/library.hpp"

namespace kes {

std::string HandedDecoder::keyOf(std::string_view bytes) {
  return songId(bytes) + "-" + std::to_string(bytes.size());
}

std::string HandedDecoder::keyOf(const HeldFile& file) {
  return file.id + "-" + std::to_string(file.size);
}

DecodedAudio HandedDecoder::decode(std::string_view name, std::string_view bytes) const {
  return ask(name, bytes, nullptr, false);
}

DecodedAudio HandedDecoder::decodeHeld(std::string_view name, const HeldFile& file) const {
  return ask(name, {}, &file, false);
}

DecodedAudio HandedDecoder::decodeToChart(std::string_view name, std::string_view bytes,
                                          const HeldFile* held) const {
  return ask(name, bytes, held, true);
}

DecodedAudio HandedDecoder::ask(std::string_view name, std::string_view bytes, const HeldFile* held,
                                bool toChart) const {
  // Made before the lock is taken, so hashing a long file does not hold up other threads.
  const std::string key = held ? keyOf(*held) : keyOf(bytes);
  std::lock_guard lock(mutex_);
  return takeOrWant(key, [&] {
    Wanted w{key, std::string(name), {}, {}, false, nullptr, toChart};
    if (held) {
      w.held = std::make_shared<HeldFile>(*held);
      return w;
    }
    // Compared as addresses: std::less orders any pointers, even of different buffers.
    const std::less<const char*> before;
    // The file must lie wholly inside one lent span: with a span from 100 to 200, bytes from 120
    // to 180 pass and bytes from 180 to 210 do not.
    w.lent = std::any_of(lent_.begin(), lent_.end(), [&](std::string_view span) {
      return !before(bytes.data(), span.data()) &&
             !before(span.data() + span.size(), bytes.data() + bytes.size());
    });
    if (w.lent)
      w.where = bytes;
    else
      w.owned = std::string(bytes);
    return w;
  });
}

DecodedAudio HandedDecoder::takeOrWant(const std::string& key,
                                       const std::function<Wanted()>& wanted) const {
  if (auto it = handed_.find(key); it != handed_.end()) {
    DecodedAudio out = std::move(it->second);
    handed_.erase(it);
    return out;
  }
  const bool noted =
      std::any_of(wanted_.begin(), wanted_.end(), [&key](const Wanted& w) { return w.key == key; });
  if (!noted) wanted_.push_back(wanted());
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
  // A second result under one key replaces the first.
  handed_[key] = std::move(result);
}

void HandedDecoder::lend(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  lent_.push_back(bytes);
}

void HandedDecoder::clear() {
  std::lock_guard lock(mutex_);
  handed_.clear();
  wanted_.clear();
  lent_.clear();
}

}  // namespace kes
