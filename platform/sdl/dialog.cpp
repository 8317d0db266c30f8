/*
 * Keeps one modal text box and turns what the player does in it into an answer for the game. A
 * request opens the box at once or waits in a mutex-guarded queue until openQueued() takes it.
 * Input then edits text_ or reaches close(), which adds a DialogResult to results_, where it stays
 * until takeResults() moves it out. The mutex covers just the queue, its flag and the id counter;
 * the box's own state has no lock and belongs to one thread.
 */
#include "platform/sdl/dialog.hpp"

namespace kes {

int SdlTextDialog::open(const std::string& message, const std::string& defaultText) {
  int id;
  {
    // The lock covers both the id and the queued_ check, so ids stay unique across threads. It
    // ends before openNow(), which touches only the box's state.
    std::lock_guard<std::mutex> lock(mutex_);
    id = nextId_++;
    if (queued_) {
      requests_.push_back({id, message, defaultText});
      return id;
    }
  }
  openNow(id, message, defaultText);
  return id;
}

void SdlTextDialog::setQueued(bool queued) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_ = queued;
}

void SdlTextDialog::openQueued() {
  std::vector<Request> requests;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping under the lock lets the boxes open without it; a request that comes in meanwhile
    // lands in the emptied queue for the next call.
    requests.swap(requests_);
  }
  // With ids 1, 2 and 3 queued, opening 2 cancels 1 and opening 3 cancels 2: two results with ok
  // false, and 3 stays open.
  for (const Request& r : requests) openNow(r.id, r.message, r.defaultText);
}

void SdlTextDialog::openNow(int id, const std::string& message, const std::string& defaultText) {
  // It has to run before id_ is overwritten, since close() reports the old request under id_.
  if (active_) close(false);  // a new request replaces the one still open
  active_ = true;
  id_ = id;
  message_ = message;
  text_ = defaultText;
  selected_ = !text_.empty();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();  // the on-screen keyboard on phones
}

void SdlTextDialog::close(bool ok) {
  // A second close adds nothing, so each opened id gets one answer.
  if (!active_) return;
  InputEvent ev;
  ev.type = InputEvent::Type::DialogResult;
  ev.dialogId = id_;
  ev.ok = ok;
  ev.text = ok ? text_ : std::string{};
  results_.push_back(std::move(ev));
  active_ = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

void SdlTextDialog::takeResults(std::vector<InputEvent>& out) {
  // Appends, so events already in out stay ahead of the answers.
  for (InputEvent& e : results_) out.push_back(std::move(e));
  results_.clear();
}

void SdlTextDialog::type(const std::string& utf8) {
  if (!active_) return;
  if (selected_) text_.clear();
  selected_ = false;
  // Control bytes such as tab and newline are dropped; bytes from 0x80 up pass, which keeps
  // multi-byte characters whole.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 32 || (c & 0x80)) text_ += c;
}

void SdlTextDialog::erase() {
  if (!active_) return;
  if (selected_) {
    text_.clear();
    selected_ = false;
    return;
  }
  // Remove one whole UTF-8 character.
  while (!text_.empty()) {
    // Continuation bytes (10xxxxxx) are popped until the lead byte goes too: in 61 C3 A9, A9 and
    // C3 are removed and 61 stays.
    auto last = static_cast<unsigned char>(text_.back());
    text_.pop_back();
    if ((last & 0xC0) != 0x80) break;
  }
}

void SdlTextDialog::release(double x, double y) {
  if (!active_) return;
  if (kOk.contains(x, y))
    confirm();
  else if (kCancel.contains(x, y))
    cancel();
}

bool SdlTextDialog::handle(const SDL_Event& e, const Letterbox& box) {
  if (!active_) return false;
  switch (e.type) {
    case SDL_TEXTINPUT:
      type(e.text.text);
      break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          confirm();
          break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          cancel();
          break;
        case SDLK_BACKSPACE:
          erase();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONUP:
      // SDL also reports a touch as a mouse event; that copy is skipped because the lift arrives
      // as SDL_FINGERUP.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        release(e.button.x, e.button.y);
      break;
    case SDL_FINGERUP: {
      Point p = box.fromNormalized(e.tfinger.x, e.tfinger.y);
      release(p.x, p.y);
      break;
    }
    case SDL_QUIT:
    case SDL_WINDOWEVENT:
    case SDL_APP_WILLENTERBACKGROUND:
      return false;  // the front end still needs these
    default:
      // Ignored events still count as taken, so nothing typed or pointed at reaches the game
      // behind the box.
      break;
  }
  return true;
}

void SdlTextDialog::draw(DrawList& out) const {
  if (!active_) return;
  out.setLayer(Layer::Screen);
  const Color panel{40, 44, 52}, field{250, 250, 250}, accent{70, 120, 220};
  out.rect(0, 0, 720, 1600, kBlack, 0.6, false);
  out.rect(60, 600, 660, 1010, panel, 1, false);
  out.rect(60, 600, 660, 1010, kWhite, 1, true);
  DrawState saved = out.state;
  out.state.font = Font::Default;
  out.state.alpha = 1;
  out.state.color = kWhite;
  out.state.halign = HAlign::Center;
  out.state.valign = VAlign::Middle;
  out.text(360, 680, message_, 0.55, 0.55);
  // The entry field, with the selection or the caret.
  out.rect(100, 750, 620, 840, field, 1, false);
  const double scale = 0.5;
  // measure_ works at scale 1 and the text is drawn at half: a measured 600 gives 300. Without a
  // measure the caret stays at the left.
  double w = measure_ ? measure_(text_) * scale : 0;
  // At the cap the caret spans 616 to 619, just inside the field's right edge at 620.
  if (w > 500) w = 500;
  if (selected_) out.rect(112, 762, 112 + w + 4, 828, accent, 1, false);
  out.state.halign = HAlign::Left;
  out.state.color = selected_ ? kWhite : kBlack;
  out.text(114, 795, text_, scale, scale);
  if (!selected_) out.rect(116 + w, 765, 119 + w, 825, kBlack, 1, false);
  // Buttons.
  out.state.halign = HAlign::Center;
  out.state.color = kWhite;
  out.rect(kOk.left, kOk.top, kOk.right, kOk.bottom, accent, 1, false);
  out.rect(kCancel.left, kCancel.top, kCancel.right, kCancel.bottom, Color{90, 90, 96}, 1, false);
  out.text((kOk.left + kOk.right) / 2, (kOk.top + kOk.bottom) / 2, "OK", 0.55, 0.55);
  out.text((kCancel.left + kCancel.right) / 2, (kCancel.top + kCancel.bottom) / 2, "Cancel", 0.55,
           0.55);
  out.state = saved;
}

}  // namespace kes
