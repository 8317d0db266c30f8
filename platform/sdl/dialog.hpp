#pragma once
// The text-entry dialog of the real game: a modal box the front end draws over the game.
// The default text starts selected (typing replaces it); Enter or OK confirms, Escape, the
// back key or Cancel cancels. While it is open it takes the keyboard and the pointer. Its
// answer reaches the game as a DialogResult event in a later frame.
#include <SDL.h>

#include <functional>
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
  Measure measure_;
  bool active_ = false, selected_ = false;
  int id_ = 0, nextId_ = 1;
  std::string message_, text_;
  std::vector<InputEvent> results_;
};

}  // namespace kes
