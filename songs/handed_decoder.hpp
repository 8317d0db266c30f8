#pragma once
// A decoder for a front end whose audio is decoded elsewhere and later (the browser's page
// decodes with its own decoder, between frames, and cannot answer at once). An add is run
// twice: the first time every audio file the library asks for is noted as wanted and the add
// refuses it as waiting; the front end decodes the wanted files and hands the sound in; the
// second add finds it here. No platform code: the page's side lives in the front end.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "songs/audio.hpp"
#include "songs/library.hpp"

namespace kes {

class HandedDecoder : public AudioDecoder {
 public:
  // The reason an add gives for a file whose sound has not been handed in yet.
  static constexpr const char* kWaiting = "waiting for the page to decode it";

  struct Wanted {
    std::string key;  // hand() it back under this key
    std::string name;
    std::string owned;       // the file's bytes, copied when they were not lent
    std::string_view where;  // else where they lie
    bool lent = false;
    // Set for a file the front end holds where it lies: it reads the bytes from there.
    std::shared_ptr<const HeldFile> held;
    // Asked for by decodeToChart: the front end may hand in its length and made charts
    // (DecodedAudio::charted) in place of its sound.
    bool toChart = false;
    std::string_view bytes() const { return lent ? where : std::string_view(owned); }
  };

  // The handed sound of these bytes, taken (each is used once: by the add that asked for it);
  // else noted as wanted and refused with kWaiting.
  DecodedAudio decode(std::string_view name, std::string_view bytes) const override;
  // The same for a held file: asked for by its id and size, as its bytes would be.
  DecodedAudio decodeHeld(std::string_view name, const HeldFile& file) const override;
  // The same, the file noted as one whose charts are wanted.
  DecodedAudio decodeToChart(std::string_view name, std::string_view bytes,
                             const HeldFile* held) const override;

  // The files asked for and not handed in, each once, in the order asked.
  std::vector<Wanted> takeWanted();
  // The page's answer for a wanted file: its sound, or the error it met.
  void hand(const std::string& key, DecodedAudio result);
  // Bytes that stay where they are until clear() (the front end's own copy of the picked
  // files): a wanted file among them is not copied.
  void lend(std::string_view bytes);
  // Forgets every handed sound not taken and every lent span (an add is over).
  void clear();

  // The key of a file's bytes: their hash and length (a held file's are its id and size).
  static std::string keyOf(std::string_view bytes);
  static std::string keyOf(const HeldFile& file);

 private:
  // The handed sound of a file (held, or of these bytes), taken; else the file noted as wanted.
  DecodedAudio ask(std::string_view name, std::string_view bytes, const HeldFile* held,
                   bool toChart) const;
  // The handed sound of `key`, taken; else the file noted as `wanted()` makes it (once) and a
  // refusal with kWaiting. Called with the lock held.
  DecodedAudio takeOrWant(const std::string& key, const std::function<Wanted()>& wanted) const;

  mutable std::mutex mutex_;
  mutable std::map<std::string, DecodedAudio> handed_;
  mutable std::vector<Wanted> wanted_;
  std::vector<std::string_view> lent_;
};

}  // namespace kes
