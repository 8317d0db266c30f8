/*
 * Plays the part of the sound, browser, dialog and advert services without any device, keeping
 * plain state and writing events to a log if it was given one. A sound becomes a voice in a list,
 * which the position queries read. Sound time passes only in advance(), so a caller that never
 * calls it sees every voice stand still.
 */
#include "platform/headless/headless.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kes {

namespace {
std::string fmtSeconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}
}  // namespace

HeadlessAudio::HeadlessAudio(Durations durations, EventLog* log, Names names)
    : durations_(std::move(durations)), log_(log), names_(std::move(names)) {}

std::string HeadlessAudio::name(int index) const {
  return names_ ? names_(index) : std::to_string(index);
}

void HeadlessAudio::advance(std::int64_t micros) {
  // deviceRate makes the card's clock run fast or slow against the game's: at 1.001, 20000 micros
  // move a voice by 0.02002 s.
  double dt = static_cast<double>(micros) / 1e6 * deviceRate;
  for (Voice& v : voices_) {
    if (v.paused) continue;
    v.pos += dt;
    double len = durations_ ? durations_(v.index) : 0;
    // Keeps the overshoot, so a loop does not lose time: in a 10 s loop, 9.99 plus 0.02 becomes
    // 0.01, not 0.
    if (v.loop && len > 0) v.pos = std::fmod(v.pos, len);
  }
  // Paused voices are tested too, so one moved to its end by setPosition() goes at the next
  // advance(). Looping voices stay until stopAll().
  std::erase_if(voices_, [this](const Voice& v) {
    double len = durations_ ? durations_(v.index) : 0;
    return !v.loop && v.pos >= len;
  });
}

void HeadlessAudio::play(int index, int /*priority*/, bool loop) {
  double len = durations_ ? durations_(index) : 0;
  // Logged before the length is checked, so a sound of unknown length still leaves its event.
  if (log_) log_->add("sound-start " + name(index) + (loop ? " loop" : " once"));
  if (len <= 0) return;  // an unknown sound plays nothing
  // A sound that is already playing gets a second voice. resume() and setPosition() then act on
  // both, while the position queries answer for the older one.
  voices_.push_back({index, loop});
}

void HeadlessAudio::stopAll() {
  voices_.clear();
  if (log_) log_->add("sound-stop-all");
}

void HeadlessAudio::pauseAll() {
  for (Voice& v : voices_) v.paused = true;
  if (log_) log_->add("sound-pause-all");
}

void HeadlessAudio::resume(int index) {
  for (Voice& v : voices_)
    if (v.index == index) v.paused = false;
  if (log_) log_->add("sound-resume " + name(index));
}

// A paused voice counts as playing, so a caller that cares must remember the pause itself, as
// TrackedAudio does.
bool HeadlessAudio::isPlaying(int index) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [index](const Voice& v) { return v.index == index; });
}

void HeadlessAudio::setPosition(int index, double seconds) {
  double len = durations_ ? durations_(index) : 0;
  for (Voice& v : voices_)
    if (v.index == index) v.pos = std::clamp(seconds, 0.0, std::max(0.0, len));
  if (log_) log_->add("sound-seek " + name(index) + " " + fmtSeconds(seconds));
}

double HeadlessAudio::position(int index) const {
  for (const Voice& v : voices_)
    if (v.index == index) return v.pos;
  return 0;
}

// Negative at the start of a sound: position 0.02 with a latency of 0.05 gives -0.03, which
// AudioSync treats as not heard yet.
double HeadlessAudio::heardPosition(int index) const {
  for (const Voice& v : voices_)
    if (v.index == index) return v.pos - latencySeconds;
  return -1;
}

// Includes the delay that heardPosition() leaves out, the kind AudioSync's offset is there to
// cover.
double HeadlessAudio::earPosition(int index) const {
  for (const Voice& v : voices_)
    if (v.index == index) return v.pos - latencySeconds - unreportedSeconds;
  return -1;
}

void HeadlessAudio::setMasterGain(double gain) { gain_ = gain; }

std::vector<int> HeadlessAudio::playingIndices() const {
  std::vector<int> out;
  for (const Voice& v : voices_)
    if (std::find(out.begin(), out.end(), v.index) == out.end()) out.push_back(v.index);
  // Sorted, so the result does not depend on the order in which sounds were started.
  std::sort(out.begin(), out.end());
  return out;
}

void HeadlessBrowser::openUrl(const std::string& url, const std::string& /*target*/) {
  opened.push_back(url);
  if (log_) log_->add("link " + url);
}

// Returns at once with a new id for each call and gives no answer itself; only the latest message
// and default text are kept.
int HeadlessDialog::open(const std::string& message, const std::string& defaultText) {
  lastMessage = message;
  lastDefault = defaultText;
  if (log_) log_->add("dialog-open " + message);
  return nextId_++;
}

void HeadlessAds::init(const std::string&, const std::string&) {
  ++inits;
  if (log_) log_->add("ad-init");
}
void HeadlessAds::loadInterstitial() {
  ++loads;
  if (log_) log_->add("ad-load");
}
void HeadlessAds::showInterstitial() {
  ++shows;
  if (log_) log_->add("ad-show");
}

}  // namespace kes
