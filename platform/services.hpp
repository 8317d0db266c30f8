#pragma once
// The services the game talks to. Each has a real (SDL) and a headless implementation;
// the program that wires a backend to the game chooses.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kes {

// What happened in a frame, as short strings: "sound-start 2 loop", "scene rm_menu",
// "link URL", "write data.ini" ... The simulator prints them; the real game ignores them.
class EventLog {
 public:
  void add(std::string e) {
    if (enabled) events_.push_back(std::move(e));
  }
  const std::vector<std::string>& events() const { return events_; }
  void clear() { events_.clear(); }
  bool enabled = true;

 private:
  std::vector<std::string> events_;
};

// What the file layer tells the front end about saves (see setSaveListener): `saved` after a
// file was written whole, `notSaved` with the reason when a save failed or was refused.
// Either may come from the window's thread as well as the game's.
class SaveListener {
 public:
  virtual ~SaveListener() = default;
  virtual void saved(const std::filesystem::path& file) = 0;
  virtual void notSaved(const std::filesystem::path& file, const std::string& why) = 0;
};

// Sound by index in the game's list of sounds.
class Audio {
 public:
  virtual ~Audio() = default;
  virtual void play(int index, int priority, bool loop) = 0;
  virtual void stopAll() = 0;
  virtual void pauseAll() = 0;
  virtual void resume(int index) = 0;
  // A paused sound still counts as playing; only a sound that ended or was stopped does not.
  virtual bool isPlaying(int index) const = 0;
  virtual void setPosition(int index, double seconds) = 0;
  virtual double position(int index) const = 0;
  virtual void setMasterGain(double gain) = 0;
  virtual double masterGain() const = 0;
  // Seconds of the given sound that the player has actually heard so far (output latency
  // taken off), or a negative value when unknown. Used to keep the play clock on the music.
  virtual double heardPosition(int index) const { return position(index); }
  // Gets a sound ready to start without delay (a long track takes a moment to make). Keeps the
  // last prepared sound ready until another is prepared.
  virtual void prepare(int /*index*/) {}
};

class Browser {
 public:
  virtual ~Browser() = default;
  virtual void openUrl(const std::string& url, const std::string& target) = 0;
};

// Asynchronous text entry: open() returns a request id; the answer arrives later as a
// dialog result in the frame's input.
class TextDialog {
 public:
  virtual ~TextDialog() = default;
  virtual int open(const std::string& message, const std::string& defaultText) = 0;
};

class Ads {
 public:
  virtual ~Ads() = default;
  virtual void init(const std::string& adUnitId, const std::string& appId) = 0;
  virtual void loadInterstitial() = 0;
  virtual void showInterstitial() = 0;
};

// Frame-rate readouts and the wall clock used to seed random numbers.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t seedFromClock() const = 0;
  virtual double fpsShown() const = 0;  // frames shown in the last second
  virtual double fpsReal() const = 0;   // what the game could reach unthrottled
};

// Every service is there for as long as the game runs: a front end without one hands over one
// that does nothing (the desktop's ads), never a gap the game would have to test for.
struct Services {
  Audio& audio;
  Browser& browser;
  TextDialog& dialog;
  Ads& ads;
  Clock& clock;
  EventLog& log;
  std::filesystem::path dataDir;  // where data.ini and recorder files live
};

}  // namespace kes
