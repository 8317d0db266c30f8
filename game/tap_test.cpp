/*
 * Runs the tap test as an overlay that uses up the frame's input while it is open. Opening keeps
 * the scene's picture, frame rate and sounding sounds and starts the click track. Taps are stored
 * as heard track positions until enough are in or the track ends, then turned into an offset that
 * goes to the options. Closing puts the scene's things back. Alongside, presses and releases are
 * tracked to decide which releases the scene gets afterwards.
 */
#include "game/tap_test.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "assets/sounds.hpp"
#include "game/tap_click.hpp"
#include "platform/atomic_write.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {

constexpr double kLowestPhase = -0.100;
constexpr int kClickPriority = 100;

// Sorts its own copy, so the caller's order stays. An even count gives the mean of the middle two:
// 1, 2, 4, 9 gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool isTap(const InputEvent& e) {
  using T = InputEvent::Type;
  if (e.type == T::PointerDown || e.type == T::RightDown) return true;
  if (e.type != T::KeyDown) return false;
  switch (e.code) {
    case key::A:
    case key::S:
    case key::J:
    case key::K:
    case key::L:
    case key::Space:
      return true;
    default:
      return false;
  }
}

// Whether the scene saw the press that this release ends (it was held when the test opened).
bool scenePressed(Game& game, const InputEvent& e) {
  using T = InputEvent::Type;
  if (e.type == T::KeyUp) return game.input().keyDown(e.code);
  // Only pointer 0 is looked up, as the left button; the release of another pointer counts as the
  // scene's unless note() has marked its press as made over the test.
  if (e.type == T::PointerUp) return e.pointer != 0 || game.input().buttonDown(Button::Left);
  if (e.type == T::RightUp) return game.input().buttonDown(Button::Right);
  return false;
}

// The sign is printed for positive figures too: 12.4 gives "+12 MS".
std::string signedMs(double ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.0f MS", ms);
  return buf;
}

}  // namespace

bool TapTest::opensOn(const std::string& scene) {
  return scene == scenes::kSplash || scene == scenes::kAlbums || scene == scenes::kSongs;
}

TapResult tapOffset(const std::vector<double>& taps, double beat) {
  TapResult r;
  // Written as a negation so that a NaN beat is turned away along with zero and negative ones.
  if (taps.empty() || !(beat > 0)) return r;
  // The taps' common phase, read on the circle of one beat.
  double sx = 0, sy = 0;
  // Averaged as angles because phases wrap: on a 0.6 s beat, taps at 0.59 and 0.61 both lie next
  // to a beat, yet their plain remainders 0.59 and 0.01 would average to 0.30, half a beat off.
  for (double t : taps) {
    const double a = 2 * std::numbers::pi * t / beat;
    sx += std::cos(a);
    sy += std::sin(a);
  }
  // A centre of -0.25 s on a 0.6 s beat lies below the lowest phase, so one beat is added and it
  // reads as 0.35 s late.
  double centre = std::atan2(sy, sx) / (2 * std::numbers::pi) * beat;  // (-beat/2, beat/2]
  while (centre < kLowestPhase) centre += beat;
  while (centre >= kLowestPhase + beat) centre -= beat;
  // Each tap against its beat, within half a beat of the common phase.
  std::vector<double> err;
  err.reserve(taps.size());
  // With a 0.6 s beat and a centre of 0.35, a tap at 1.57 is about 2.03 beats past the centre; two
  // beats come off and its error is 0.37.
  for (double t : taps) err.push_back(t - beat * std::round((t - centre) / beat));
  const double mid = median(err);
  std::vector<double> kept;
  for (double e : err)
    if (std::fabs(e - mid) <= kTapStraySeconds) kept.push_back(e);
  r.kept = static_cast<int>(kept.size());
  // At least half of the taps must remain: 8 of 16 pass, 7 do not.
  r.ok = 2 * kept.size() >= taps.size();
  const double offset = median(kept);
  double mean = 0, var = 0;
  for (double e : kept) mean += e / static_cast<double>(kept.size());
  for (double e : kept) var += (e - mean) * (e - mean) / static_cast<double>(kept.size());
  r.offsetMs = std::clamp(offset * 1000, kMinAudioOffsetMs, kMaxAudioOffsetMs);
  r.spreadMs = std::sqrt(var) * 1000;
  return r;
}

void TapTest::open(Game& game) {
  // A second opening would overwrite the kept picture, rate and sound list with the test's own,
  // and closing could not bring the scene back.
  if (isOpen()) return;
  state_ = State::Tapping;
  taps_.clear();
  result_.reset();
  scenePicture_ = game.draw();
  // Read before the rate is raised, since close() returns to it.
  sceneFps_ = game.targetFps();
  game.setTargetFps(kFps);
  Audio& audio = game.audio();
  paused_.clear();
  for (int i = 0; i < kSoundCount; ++i)
    if (audio.isPlaying(i)) paused_.push_back(i);
  // Has to come before the click is started, or the click would be paused with the rest.
  audio.pauseAll();
  audio.play(kTapClickSound, kClickPriority, false);
  game.log("tap-test open");
  draw(game);
}

void TapTest::finish(Game& game) {
  // Ends the clicks: the track runs out at once.
  game.audio().setPosition(kTapClickSound, tapClickSeconds());
  state_ = State::Showing;
  result_ = tapOffset(taps_, kTapBeatSeconds);
  notSaved_.clear();
  // tapOffset() judges only how well the taps agree, so ten perfectly even ones would pass there;
  // the count is enforced here.
  if (static_cast<int>(taps_.size()) < kTaps) result_->ok = false;
  if (result_->ok) {
    // Rounded before it is stored, so the saved, logged and displayed figures are the same whole
    // number.
    const double ms = std::round(result_->offsetMs);
    options_.change([ms](Options& o) { o.audioOffsetMs = ms; }, &notSaved_);
    game.log("tap-test offset " + std::to_string(static_cast<int>(ms)));
  }
}

void TapTest::close(Game& game) {
  // When a result is showing, finish() has already ended the clicks.
  if (state_ == State::Tapping) game.audio().setPosition(kTapClickSound, tapClickSeconds());
  state_ = State::Closed;
  game.setTargetFps(sceneFps_);
  for (int i : paused_) game.audio().resume(i);
  paused_.clear();
  game.draw() = scenePicture_;
  game.log("tap-test close");
}

// Say A is held when the test opens and let go during it: the scene saw the press, so the release
// is put by in handOn_, or the scene would go on taking A for held. A release whose press was made
// over the test is not kept.
void TapTest::note(const InputEvent& e, bool sceneHeld) {
  using T = InputEvent::Type;
  const int p = std::clamp(e.pointer, 0, InputState::kPointers - 1);
  switch (e.type) {
    case T::KeyDown:
      if (e.code >= 0 && e.code < key::kCount) keys_[static_cast<std::size_t>(e.code)] = true;
      break;
    case T::PointerDown:
      pointers_[static_cast<std::size_t>(p)] = true;
      break;
    case T::RightDown:
      right_ = true;
      break;
    case T::KeyUp:
    case T::PointerUp:
    case T::RightUp: {
      // Worked out before the marks are cleared below, which would make it false.
      const bool mine = e.type == T::KeyUp ? e.code >= 0 && e.code < key::kCount &&
                                                 keys_[static_cast<std::size_t>(e.code)]
                        : e.type == T::PointerUp ? pointers_[static_cast<std::size_t>(p)]
                                                 : right_;
      if (!mine && sceneHeld) handOn_.push_back(e);
      if (e.type == T::KeyUp && e.code >= 0 && e.code < key::kCount)
        keys_[static_cast<std::size_t>(e.code)] = false;
      if (e.type == T::PointerUp) pointers_[static_cast<std::size_t>(p)] = false;
      if (e.type == T::RightUp) right_ = false;
      break;
    }
    default:
      break;
  }
}

// Used in frames where the test stays closed. The releases put by come first, then the frame's own
// events without the tail of presses made over the test: Escape closes the test on its press, and
// its release, arriving later, is dropped here.
void TapTest::thin(std::vector<InputEvent>& events) {
  using T = InputEvent::Type;
  std::vector<InputEvent> out = std::move(handOn_);
  handOn_.clear();
  for (const InputEvent& e : events) {
    const int p = std::clamp(e.pointer, 0, InputState::kPointers - 1);
    bool drop = false;
    if (e.type == T::KeyUp && e.code >= 0 && e.code < key::kCount &&
        keys_[static_cast<std::size_t>(e.code)]) {
      keys_[static_cast<std::size_t>(e.code)] = false;
      drop = true;
    } else if ((e.type == T::PointerUp || e.type == T::PointerMove) &&
               pointers_[static_cast<std::size_t>(p)]) {
      // Moves go too until the release, since the scene never saw this drag begin.
      if (e.type == T::PointerUp) pointers_[static_cast<std::size_t>(p)] = false;
      drop = true;
    } else if (e.type == T::RightUp && right_) {
      right_ = false;
      drop = true;
    }
    if (!drop) out.push_back(e);
  }
  events.swap(out);
}

// Returns false to leave the events, thinned, to the scene, and true when the test has used the
// frame.
bool TapTest::frame(Game& game, std::int64_t /*frameMicros*/, std::vector<InputEvent>& events) {
  if (state_ == State::Closed) {
    const bool opening = opensOn(game.scene().name()) &&
                         std::any_of(events.begin(), events.end(), [](const InputEvent& e) {
                           return e.type == InputEvent::Type::KeyDown && e.code == key::O;
                         });
    if (!opening) {
      thin(events);
      return false;
    }
    open(game);
  }
  Audio& audio = game.audio();
  // The frame that opens the test comes through here as well, so note() marks the O press and its
  // release is later kept from the scene.
  for (const InputEvent& e : events) {
    if (!isOpen()) {
      handOn_.push_back(e);  // closed by an earlier event of this frame: the rest waits
      continue;
    }
    note(e, scenePressed(game, e));
    const bool cancel =
        e.type == InputEvent::Type::KeyDown && (e.code == key::Escape || e.code == key::Backspace);
    // Comes before the tap handling, so a press on the result closes it and is not added to the
    // taps.
    if (state_ == State::Showing) {
      if (cancel || isTap(e) || (e.type == InputEvent::Type::KeyDown && e.code == key::Enter))
        close(game);
      continue;
    }
    if (cancel) {
      close(game);
      continue;
    }
    if (!isTap(e)) continue;
    const double heard = audio.heardPosition(kTapClickSound);
    if (heard < 0) continue;  // nothing heard yet: not a tap on a beat
    // As of the finger, not of the event's arrival: the levels judge a late press as of its own
    // moment, so an offset that took in the delivery delay would count it twice.
    taps_.push_back(heard - static_cast<double>(e.ageMicros) / 1e6);
    if (static_cast<int>(taps_.size()) >= kTaps) finish(game);
  }
  // The clicks ran out before the sixteenth tap.
  if (state_ == State::Tapping && !audio.isPlaying(kTapClickSound)) finish(game);
  if (isOpen()) draw(game);
  // Also true when the test closed during this frame; events left over wait in handOn_ for thin()
  // to pass them on.
  return true;
}

void TapTest::draw(Game& game) {
  DrawList& out = game.draw();
  // Each frame starts again from the kept picture; drawn over the last frame, the 0.75 black would
  // build up until the scene vanished.
  out = scenePicture_;
  out.setLayer(Layer::Screen);
  DrawState saved = out.state;
  out.rect(0, 0, 720, 1600, kBlack, 0.75, false);
  out.rect(60, 560, 660, 1040, Color{30, 32, 44}, 1, false);
  out.rect(60, 560, 660, 1040, kWhite, 1, true);
  out.state.font = Font::Down_Hill;
  out.state.alpha = 1;
  out.state.color = kWhite;
  out.state.halign = HAlign::Center;
  out.state.valign = VAlign::Middle;
  out.text(360, 630, "TAP TEST", 0.9, 0.9);
  out.state.font = Font::Default;
  if (state_ == State::Tapping) {
    out.text(360, 740, "TAP ON EVERY CLICK YOU HEAR", 0.42, 0.42);
    out.text(360, 800, "A S J K L, SPACE, A CLICK OR A TOUCH", 0.34, 0.34);
    out.text(360, 900, "TAPS " + std::to_string(taps_.size()) + " / " + std::to_string(kTaps), 0.6,
             0.6);
    out.text(360, 990, "ESCAPE: BACK", 0.4, 0.4);
  } else if (result_ && result_->ok) {
    out.text(360, 740, "AUDIO OFFSET " + signedMs(std::round(result_->offsetMs)), 0.5, 0.5);
    // A spread is not negative, so the first character is the plus sign and can be cut: "+14 MS"
    // becomes "14 MS".
    out.text(360, 810, "SPREAD " + signedMs(result_->spreadMs).substr(1), 0.5, 0.5);
    if (notSaved_.empty()) {
      out.text(360, 880, "SAVED", 0.5, 0.5);
    } else {
      // The offset holds for this run; the player learns why it will not be there next time.
      out.text(360, 880, "NOT SAVED", 0.5, 0.5);
      out.text(360, 930, shortSaveReason(notSaved_), 0.32, 0.32);
    }
    out.text(360, 990, "TAP TO GO BACK", 0.4, 0.4);
  } else {
    out.text(360, 740,
             static_cast<int>(taps_.size()) < kTaps ? "NOT ENOUGH TAPS" : "TAPS TOO UNEVEN", 0.5,
             0.5);
    out.text(360, 810, "NOTHING SAVED", 0.5, 0.5);
    out.text(360, 880, "PRESS O ON THE MENU TO TRY AGAIN", 0.34, 0.34);
    out.text(360, 990, "TAP TO GO BACK", 0.4, 0.4);
  }
  out.state = saved;
}

}  // namespace kes
