#pragma once
// The text-entry dialog of the real game: a modal box the front end draws over the game.
// The default text starts selected (typing replaces it); Enter or OK confirms, Escape, the
// back key or Cancel cancels. While it is open it takes the keyboard and the pointer. Its
// answer reaches the game as a DialogResult event in a later frame. When the game runs on a
// thread of its own, open() only queues the request (with its id) for the window's thread.
#include <SDL.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/draw.hpp"
#include "platform/input.hpp"
#include "platform/sdl/letterbox.hpp"
#include "platform/services.hpp"

namespace kes {

class SdlTextDialog : public TextDialog {
 public:
  // Width of a text at scale 1 in the default font (for the caret and the selection).
  using Measure = std::function<double(const std::string&)>;
  explicit SdlTextDialog(Measure measure = {}) : measure_(std::move(measure)) {}

  int open(const std::string& message, const std::string& defaultText) override;
  bool active() const { return active_; }

  // Queued: open() returns the id at once and the box opens on openQueued().
  void setQueued(bool queued);
  // Window's thread: opens the requests queued since the last call (the last one stays open).
  void openQueued();

  // Takes one SDL event while open; returns false when the dialog is closed (not taken).
  bool handle(const SDL_Event& e, const Letterbox& box);
  // Answers waiting for the game, as events; empties the queue.
  void takeResults(std::vector<InputEvent>& out);
  // The box, in the screen layer of `out`.
  void draw(DrawList& out) const;

  // What the keys and buttons do (also used by handle()).
  void type(const std::string& utf8);
  void erase();
  void confirm() { close(true); }
  void cancel() { close(false); }
  // A pointer released at a screen point: OK or Cancel when it lands on them.
  void release(double x, double y);
  const std::string& text() const { return text_; }
  bool selected() const { return selected_; }

  // Button boxes on the 720 x 1600 screen.
  static constexpr Rect kOk{120, 880, 340, 970};
  static constexpr Rect kCancel{380, 880, 600, 970};

 private:
  void close(bool ok);
  void openNow(int id, const std::string& message, const std::string& defaultText);
  struct Request {
    int id;
    std::string message, defaultText;
  };
  Measure measure_;
  // The box itself: the window's thread only.
  bool active_ = false, selected_ = false;
  int id_ = 0;
  std::string message_, text_;
  std::vector<InputEvent> results_;
  // Requests, which may come from the game's thread.
  std::mutex mutex_;
  bool queued_ = false;
  std::vector<Request> requests_;
  int nextId_ = 1;
};

}  // namespace kes
