#pragma once
// The page around the game: what the page's script hands in (pointers, keys, the page being
// hidden, dialog answers, the size of the screen) and the browser services the game asks of
// it (links, the text dialog, persistent storage). Only the browser build compiles this.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services.hpp"
#include "platform/web/frame_clock.hpp"

namespace kes::web {

// Page events, by the numbers the page's script sends (page.js keeps the same table).
enum class PageEvent : int {
  PointerDown = 1,
  PointerUp = 2,
  PointerMove = 3,
  PointerCancel = 4,
  RightDown = 5,
  RightUp = 6,
  KeyDown = 7,
  KeyUp = 8,
  Hidden = 9,  // hidden, left or out of focus: the OS pause
};

// Turns page events into the game's input, stamped, into a FrameClock. Every pointer id of the
// page gets a pointer slot of its own while it is down (ten at most), so several fingers hold
// several touch zones at once; the mouse is pointer 0.
class PageInput {
 public:
  explicit PageInput(FrameClock& clock) : clock_(clock) {}
  // x, y: 0..1 over the canvas; the letterbox maps them to the 720 x 1600 screen.
  void event(PageEvent type, int id, int code, double x, double y, double atMs);
  // Lets go of every held pointer and key (the dialog opens over the game).
  void releaseAll(double atMs);
  void setCanvasSize(double width, double height) {
    width_ = width;
    height_ = height;
  }

 private:
  int slotFor(int id, bool allocate);
  void send(InputEvent::Type type, int pointer, int code, double x, double y, double atMs);
  FrameClock& clock_;
  struct Finger {
    bool used = false;
    int id = 0;
    double x = 0, y = 0;
  };
  Finger fingers_[10];
  bool keys_[256] = {};
  double width_ = 720, height_ = 1600;
};

// Links open in a new tab.
class WebBrowser : public Browser {
 public:
  void openUrl(const std::string& url, const std::string& target) override;
};

// The text dialog as an HTML form over the game, so a phone brings up its own keyboard. The
// answer comes back through answer(), from the page.
class WebTextDialog : public TextDialog {
 public:
  using Opened = std::function<void()>;
  explicit WebTextDialog(Opened opened) : opened_(std::move(opened)) {}
  int open(const std::string& message, const std::string& defaultText) override;
  // The page's answer, as the game's dialog result in the next logic frame.
  void answer(FrameClock& clock, int id, bool ok, const std::string& text, double atMs);

 private:
  Opened opened_;
  int nextId_ = 1;
};

// The data folder in the browser's persistent storage (IndexedDB). load() fills the folder
// from storage and calls ready when done (true when storage answered); flush() writes the
// folder back, one flush at a time, and once more if asked again meanwhile. Failures are told
// on the console; the game plays on with what it has in memory.
void mountStorage(const std::string& folder, std::function<void(bool)> ready);
void flushStorage();

// Page clock, milliseconds (performance.now()).
double pageNowMs();
// What the browser reports of its audio output latency (baseLatency + outputLatency), in
// seconds; 0 where it reports nothing.
double reportedAudioLatency();
// Shows a message over the page (start-up failures).
void showPageMessage(const std::string& text);

}  // namespace kes::web
