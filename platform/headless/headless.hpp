#pragma once
// Headless services: a simulated clock and simulated audio in which every sound has its real
// duration, so "is playing" follows simulated time. Everything asked of them is logged.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services.hpp"

namespace kes {

class HeadlessAudio : public Audio {
 public:
  using Durations = std::function<double(int)>;   // seconds of each sound
  using Names = std::function<std::string(int)>;  // how the log names a sound
  HeadlessAudio(Durations durations, EventLog* log, Names names = {});

  // Lets simulated time pass (call once per frame, before the frame runs).
  void advance(std::int64_t micros);
  // Simulated output latency: heardPosition lags position by this much.
  double latencySeconds = 0;
  // Latency the device does not report (a sound server, wireless headphones): the ear hears
  // each sample this much after heardPosition says.
  double unreportedSeconds = 0;
  // Sound-card clock rate relative to the system clock (1.001 = 0.1 % fast).
  double deviceRate = 1;

  void play(int index, int priority, bool loop) override;
  void stopAll() override;
  void pauseAll() override;
  void resume(int index) override;
  bool isPlaying(int index) const override;
  void setPosition(int index, double seconds) override;
  double position(int index) const override;
  void setMasterGain(double gain) override;
  double masterGain() const override { return gain_; }
  double heardPosition(int index) const override;
  // Where the player's ear is in the sound (both latencies taken off), or -1 when it is not
  // playing.
  double earPosition(int index) const;

  std::vector<int> playingIndices() const;

 private:
  struct Voice {
    int index;
    bool loop;
    bool paused = false;
    double pos = 0;  // seconds into the sound
  };
  std::string name(int index) const;
  Durations durations_;
  EventLog* log_;
  Names names_;
  std::vector<Voice> voices_;
  double gain_ = 1;
};

class HeadlessBrowser : public Browser {
 public:
  explicit HeadlessBrowser(EventLog* log) : log_(log) {}
  void openUrl(const std::string& url, const std::string& target) override;
  std::vector<std::string> opened;

 private:
  EventLog* log_;
};

class HeadlessDialog : public TextDialog {
 public:
  explicit HeadlessDialog(EventLog* log) : log_(log) {}
  int open(const std::string& message, const std::string& defaultText) override;
  int lastId() const { return nextId_ - 1; }
  bool anyOpen() const { return nextId_ > 1; }
  std::string lastMessage, lastDefault;

 private:
  EventLog* log_;
  int nextId_ = 1;
};

class HeadlessAds : public Ads {
 public:
  explicit HeadlessAds(EventLog* log) : log_(log) {}
  void init(const std::string& adUnitId, const std::string& appId) override;
  void loadInterstitial() override;
  void showInterstitial() override;
  int inits = 0, loads = 0, shows = 0;

 private:
  EventLog* log_;
};

class HeadlessClock : public Clock {
 public:
  std::uint64_t seedFromClock() const override { return seed; }
  double fpsShown() const override { return fps; }
  double fpsReal() const override { return fpsReal_; }
  std::uint64_t seed = 1;
  double fps = 60, fpsReal_ = 60;
};

}  // namespace kes
