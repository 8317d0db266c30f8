#pragma once
// The tap test: the player taps along with a steady click and the game learns how late the
// sound reaches their ears. It opens with O on the splash, album and song screens, outside
// the game's own scenes: while it runs the scene stands still and hears nothing. The median
// of the taps against the beats, without the taps that stray, becomes the audio offset.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw.hpp"
#include "platform/game.hpp"
#include "platform/options.hpp"

namespace kes {

struct TapResult {
  bool ok = false;      // enough taps agreed to trust the figure
  double offsetMs = 0;  // median of tap minus beat, strays left out
  double spreadMs = 0;  // standard deviation of the taps kept
  int kept = 0;
};

// A tap further than this from the median of all taps is left out.
inline constexpr double kTapStraySeconds = 0.120;

// Taps in seconds on the beat grid (beats at every multiple of `beat`). Each tap counts
// against the beat nearest the taps' common phase, so that a latency near half a beat does
// not split the taps between two beats. Phases are read between -100 ms and a beat less
// 100 ms: heard 100 ms earlier than the device says is rarer than wireless latencies of
// 300 ms and more. The result is kept within the offset's range.
TapResult tapOffset(const std::vector<double>& taps, double beat);

class TapTest : public Overlay {
 public:
  static constexpr int kTaps = 16;
  static constexpr int kFps = 900;  // taps timed to about a millisecond

  explicit TapTest(OptionsStore& options) : options_(options) {}

  bool frame(Game& game, std::int64_t frameMicros, std::vector<InputEvent>& events) override;
  // The scenes it opens on: the splash, album and song screens.
  static bool opensOn(const std::string& scene);
  // Opens it from outside the game's keys (the browser's options panel).
  void open(Game& game);
  bool isOpen() const { return state_ != State::Closed; }
  const std::vector<double>& taps() const { return taps_; }
  // Once sixteen taps are in, or the clicks ran out.
  const std::optional<TapResult>& result() const { return result_; }
  // Why the offset found could not be saved, or empty when it was (or none was found).
  const std::string& notSaved() const { return notSaved_; }

 private:
  enum class State { Closed, Tapping, Showing };
  void close(Game& game);
  void finish(Game& game);
  void draw(Game& game);
  // Keeps track of what is pressed over the test; sceneHeld: the scene saw the press this
  // release ends.
  void note(const InputEvent& e, bool sceneHeld);
  void thin(std::vector<InputEvent>& events);

  OptionsStore& options_;
  State state_ = State::Closed;
  std::vector<double> taps_;
  std::optional<TapResult> result_;
  std::string notSaved_;  // why the offset found was not saved, or empty
  DrawList scenePicture_;
  int sceneFps_ = 60;
  std::vector<int> paused_;  // sounds to resume on closing
  // Keys and pointers pressed over the test, whose releases the scene must not get.
  std::array<bool, key::kCount> keys_{};
  std::array<bool, InputState::kPointers> pointers_{};
  bool right_ = false;
  // Releases over the test of what the scene saw pressed: handed on when it closes.
  std::vector<InputEvent> handOn_;
};

}  // namespace kes
