// The game's list of sounds: names, lengths, and rendering with a cache that keeps only the
// sounds someone still holds.
#include "assets/sounds.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>

#include "assets/music/scores.hpp"
#include "assets/music/synth.hpp"
#include "assets/music/wav.hpp"
#include "charts/generator.hpp"
#include "platform/utf8_path.hpp"

namespace kes {

namespace {

struct Cache {
  std::mutex lock;
  std::string assetDir;
  std::array<std::weak_ptr<const Pcm>, kSoundCount> sounds;
  std::array<double, kSoundCount> seconds{};
  bool secondsKnown = false;
  std::set<std::string> skipped;  // replacement files already said to be skipped
};

Cache& cache() {
  static Cache c;
  return c;
}

// Tracks longer than this are streamed; a jingle of a few seconds is cheaper held whole.
constexpr std::int64_t kStreamFrom = 20 * kSampleRate;

// The replacement file of a sound, if the asset folder holds one: "<name>.wav", and for the
// tracks also "track_NN.wav".
std::string replacementFile(const std::string& dir, int index) {
  if (dir.empty()) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path byName = pathFromUtf8(dir) / (soundName(index) + ".wav");
  if (fs::is_regular_file(byName, ec)) return pathToUtf8(byName);
  if (index < kTrackCount) {
    const std::string nn = (index < 10 ? "track_0" : "track_") + std::to_string(index) + ".wav";
    const fs::path byNumber = pathFromUtf8(dir) / nn;
    if (fs::is_regular_file(byNumber, ec)) return pathToUtf8(byNumber);
  }
  return {};
}

// A replacement that cannot be played is named once on standard error, with the reason, so a
// player knows why their file is not heard.
void saySkipped(Cache& c, const std::string& file, const std::string& why) {
  if (!c.skipped.insert(file).second) return;
  std::cerr << "kestrune: " << file << " skipped, the built-in sound plays instead: " << why
            << "\n";
}

void computeSeconds(Cache& c) {
  for (int i = 0; i < kSoundCount; ++i) {
    c.seconds[i] = static_cast<double>(music::framesOf(i)) / kSampleRate;
    const std::string file = replacementFile(c.assetDir, i);
    if (!file.empty()) {
      std::string why;
      if (auto s = wavSeconds(file, &why)) {
        c.seconds[i] = *s;
      } else {
        saySkipped(c, file, why);
      }
    }
  }
  c.secondsKnown = true;
}

}  // namespace

std::string soundName(int index) {
  switch (index) {
    case snd_fail:
      return "snd_fail";
    case snd_gg:
      return "snd_gg";
    case snd_traniscion:
      return "snd_traniscion";
    default:
      return std::to_string(index);
  }
}

double soundDurationSeconds(int index) {
  if (index < 0 || index >= kSoundCount) return 0;
  Cache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.secondsKnown) computeSeconds(c);
  return c.seconds[index];
}

std::shared_ptr<const Pcm> renderSound(int index) {
  if (index < 0 || index >= kSoundCount) return std::make_shared<const Pcm>();
  Cache& c = cache();
  std::string dir;
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (auto held = c.sounds[index].lock()) return held;
    dir = c.assetDir;
  }
  // Made outside the lock: a long track takes a while, and other threads ask for lengths
  // (every frame) and for other sounds meanwhile.
  std::shared_ptr<const Pcm> pcm;
  const std::string file = replacementFile(dir, index);
  if (!file.empty()) {
    std::string why;
    // A long replacement is read from its file as it plays, as a long synthesised track is
    // made as it plays: ten minutes held whole would take 53 MB.
    std::shared_ptr<const PcmStream> stream;
    if (auto seconds = wavSeconds(file); seconds && *seconds * kSampleRate > kStreamFrom)
      stream = openWavStream(file);
    if (stream) {
      Pcm p;
      p.stream = std::move(stream);
      pcm = std::make_shared<const Pcm>(std::move(p));
    } else if (auto wav = readWav(file, &why)) {
      pcm = std::make_shared<const Pcm>(std::move(*wav));
    } else {
      std::lock_guard<std::mutex> g(c.lock);
      saySkipped(c, file, why);
    }
  }
  if (!pcm && index < kTrackCount && music::framesOf(index) > kStreamFrom) {
    // A long track is made as it plays: held whole, the longest would take 21 MB.
    Pcm p;
    p.stream = synth::stream(music::scoreOf(index));
    pcm = std::make_shared<const Pcm>(std::move(p));
  }
  if (!pcm) pcm = std::make_shared<const Pcm>(synth::render(music::scoreOf(index)));
  std::lock_guard<std::mutex> g(c.lock);
  if (auto held = c.sounds[index].lock()) return held;  // made by another thread meanwhile
  if (c.assetDir == dir) c.sounds[index] = pcm;
  return pcm;
}

void setAssetDir(const std::string& dir) {
  Cache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  if (dir == c.assetDir) return;
  c.assetDir = dir;
  c.secondsKnown = false;
  for (auto& w : c.sounds) w.reset();
}

int soundsHeld() {
  Cache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  int n = 0;
  for (const auto& w : c.sounds) n += w.expired() ? 0 : 1;
  return n;
}

Pcm renderLevelTrack(int level, bool clicks, unsigned parts) {
  if (level < 1 || level > 10) return {};
  const int track = [&] {
    for (int i = 0; i < kTrackCount; ++i) {
      if (music::levelOfSound(i) == level) return i;
    }
    return -1;
  }();
  return synth::render(music::scoreOf(track, clicks), parts);
}

// A level track's tune is fitted a few edits a step, then its score is made in one step, then
// the track block by block: asked for in a logic frame and made at once, the score held that
// frame up by tens of milliseconds on a phone.
struct SoundSteps::Making {
  // An edit costs up to a twentieth of a millisecond natively (level 8's 1,233 notes).
  static constexpr int kEditsAStep = 8;
  int index = 0;
  LevelTuneSteps tune;
  std::unique_ptr<synth::StreamMaker> maker;
  bool tuned = false;
  std::int64_t askedAt = 0;  // the work() call it was last asked in
  explicit Making(int i) : index(i), tune(music::levelOfSound(i)) {}
  bool step(int blocks) {
    if (!tuned) {
      tuned = tune.step(kEditsAStep);
      return false;
    }
    if (!maker) {
      maker = std::make_unique<synth::StreamMaker>(music::scoreOf(index));
      return false;
    }
    return maker->step(blocks);
  }
};

SoundSteps::SoundSteps() = default;
SoundSteps::~SoundSteps() = default;

std::shared_ptr<const Pcm> SoundSteps::ask(int index) {
  if (index < 0 || index >= kSoundCount) return std::make_shared<const Pcm>();
  for (const auto& [i, pcm] : kept_)
    if (i == index) {
      keep(index, pcm);
      return pcm;
    }
  Cache& c = cache();
  std::shared_ptr<const Pcm> pcm;
  std::string dir;
  {
    std::lock_guard<std::mutex> g(c.lock);
    pcm = c.sounds[index].lock();
    dir = c.assetDir;
  }
  // Only the streamed tracks take long; a player's file is read at once.
  const bool long_ = index < kTrackCount && music::framesOf(index) > kStreamFrom &&
                     replacementFile(dir, index).empty();
  if (!pcm && !long_) pcm = renderSound(index);
  if (pcm) {
    keep(index, pcm);
    return pcm;
  }
  auto m = std::find_if(making_.begin(), making_.end(),
                        [index](const auto& x) { return x->index == index; });
  if (m == making_.end()) {
    making_.push_back(std::make_unique<Making>(index));
    m = making_.end() - 1;
  }
  (*m)->askedAt = calls_;
  return nullptr;
}

bool SoundSteps::work(const std::function<bool()>& more) {
  // A few hundredths of a millisecond a block: small steps keep to the caller's time.
  constexpr int kBlocksAStep = 8;
  ++calls_;
  std::erase_if(making_, [this](const auto& m) { return calls_ - m->askedAt > kForgetAfter; });
  while (!making_.empty() && more()) {
    auto m = std::max_element(making_.begin(), making_.end(),
                              [](const auto& a, const auto& b) { return a->askedAt < b->askedAt; });
    if (!(*m)->step(kBlocksAStep)) continue;
    Pcm p;
    p.stream = (*m)->maker->stream();
    auto pcm = std::make_shared<const Pcm>(std::move(p));
    const int index = (*m)->index;
    making_.erase(m);
    Cache& c = cache();
    {
      std::lock_guard<std::mutex> g(c.lock);
      if (auto held = c.sounds[index].lock())
        pcm = held;  // renderSound made it meanwhile
      else
        c.sounds[index] = pcm;
    }
    keep(index, pcm);
  }
  return !making_.empty();
}

void SoundSteps::keep(int index, std::shared_ptr<const Pcm> pcm) {
  std::erase_if(kept_, [index](const auto& k) { return k.first == index; });
  kept_.insert(kept_.begin(), {index, std::move(pcm)});
  if (kept_.size() > static_cast<std::size_t>(kKeep)) kept_.resize(kKeep);
}

std::vector<int> SoundSteps::kept() const {
  std::vector<int> out;
  for (const auto& k : kept_) out.push_back(k.first);
  return out;
}

}  // namespace kes
