/*
 * Turns the page's pointer, key and dialog events into stamped input on a FrameClock, and reaches
 * the browser through small JavaScript functions. PageInput remembers which fingers and keys are
 * down, so repeats and stray releases are dropped and a hidden page lets go of whatever is held.
 * Saved data makes a round trip: mountStorage starts the load, kes_storage_loaded reports how it
 * went, and flushStorage writes changes back.
 */
#include "platform/web/page.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/types.hpp"

namespace kes::web {

namespace {

// The 720 x 1600 screen letterboxed into the canvas (width x height in CSS pixels).
Point toScreen(double nx, double ny, double width, double height) {
  // On a 1000 x 800 canvas scale is 0.5 and left 320, so nx = 0.5 gives x = 360. A touch in the
  // margin is not clamped: nx = 0.25 gives x = -140.
  const double scale = std::min(width / 720.0, height / 1600.0);
  const double left = (width - 720.0 * scale) / 2, top = (height - 1600.0 * scale) / 2;
  return {(nx * width - left) / scale, (ny * height - top) / scale};
}

// Holds the one waiting callback between mountStorage and kes_storage_loaded; a second mount
// before the answer replaces it.
std::function<void(bool)>& storageReady() {
  static std::function<void(bool)> f;
  return f;
}

}  // namespace

// Looks through all slots for the id before taking a free one. If ids 7 and 9 hold slots 0 and 1
// and 7 lifts, 9 must still be found in slot 1, not given slot 0. The slot is the pointer number
// the game sees.
int PageInput::slotFor(int id, bool allocate) {
  for (int i = 0; i < 10; ++i)
    if (fingers_[i].used && fingers_[i].id == id) return i;
  if (!allocate) return -1;
  for (int i = 0; i < 10; ++i)
    if (!fingers_[i].used) {
      fingers_[i].used = true;
      fingers_[i].id = id;
      return i;
    }
  return -1;  // an eleventh finger is ignored
}

void PageInput::send(InputEvent::Type type, int pointer, int code, double x, double y,
                     double atMs) {
  InputEvent e;
  e.type = type;
  e.pointer = pointer;
  e.code = code;
  e.x = x;
  e.y = y;
  clock_.push(atMs, e);
}

void PageInput::event(PageEvent type, int id, int code, double nx, double ny, double atMs) {
  using T = InputEvent::Type;
  const Point p = toScreen(nx, ny, width_, height_);
  switch (type) {
    case PageEvent::PointerDown: {
      int s = slotFor(id, true);
      if (s < 0) return;
      fingers_[s].x = p.x;
      fingers_[s].y = p.y;
      send(T::PointerDown, s, 0, p.x, p.y, atMs);
      return;
    }
    case PageEvent::PointerMove: {
      // A move never takes a slot, so a mouse hovering with no button down sends nothing.
      int s = slotFor(id, false);
      if (s < 0) return;
      fingers_[s].x = p.x;
      fingers_[s].y = p.y;
      send(T::PointerMove, s, 0, p.x, p.y, atMs);
      return;
    }
    // A cancelled touch ends as a normal release, so the game is not left with a finger down.
    case PageEvent::PointerUp:
    case PageEvent::PointerCancel: {
      int s = slotFor(id, false);
      if (s < 0) return;
      fingers_[s].used = false;
      send(T::PointerUp, s, 0, p.x, p.y, atMs);
      return;
    }
    case PageEvent::RightDown:
      send(T::RightDown, 0, 0, p.x, p.y, atMs);
      return;
    case PageEvent::RightUp:
      send(T::RightUp, 0, 0, p.x, p.y, atMs);
      return;
    case PageEvent::KeyDown:
    case PageEvent::KeyUp: {
      // The range check must come before keys_ is indexed.
      if (code < 0 || code >= key::kCount) return;
      const bool down = type == PageEvent::KeyDown;
      // This also drops a release whose key is already up, such as the real one that follows
      // releaseAll.
      if (keys_[code] == down) return;  // a held key is one press
      keys_[code] = down;
      send(down ? T::KeyDown : T::KeyUp, 0, code, 0, 0, atMs);
      return;
    }
    case PageEvent::Hidden:
      // Releases go in before the pause. All carry the same stamp, and the clock's queue keeps
      // equal stamps in the order they were pushed.
      releaseAll(atMs);
      send(T::OsPause, 0, 0, 0, 0, atMs);
      return;
  }
}

// The page gives no position here, so each finger is released where it was last seen.
void PageInput::releaseAll(double atMs) {
  for (int i = 0; i < 10; ++i)
    if (fingers_[i].used) {
      fingers_[i].used = false;
      send(InputEvent::Type::PointerUp, i, 0, fingers_[i].x, fingers_[i].y, atMs);
    }
  for (int k = 0; k < key::kCount; ++k)
    if (keys_[k]) {
      keys_[k] = false;
      send(InputEvent::Type::KeyUp, 0, k, 0, 0, atMs);
    }
}

// clang-format off
EM_JS(void, kes_js_open_url, (const char* url), {
  window.open(UTF8ToString(url), '_blank', 'noopener');
});
// clang-format on

void WebBrowser::openUrl(const std::string& url, const std::string& /*target*/) {
  kes_js_open_url(url.c_str());
}

// clang-format off
EM_JS(void, kes_js_open_dialog, (int id, const char* message, const char* text), {
  if (window.kestrunePage)
    window.kestrunePage.openDialog(id, UTF8ToString(message), UTF8ToString(text));
});
// clang-format on

int WebTextDialog::open(const std::string& message, const std::string& defaultText) {
  // The id comes back through answer() as dialogId, which is how a reply is matched to its
  // request.
  const int id = nextId_++;
  if (opened_) opened_();
  kes_js_open_dialog(id, message.c_str(), defaultText.c_str());
  return id;
}

void WebTextDialog::answer(FrameClock& clock, int id, bool ok, const std::string& text,
                           double atMs) {
  InputEvent e;
  e.type = InputEvent::Type::DialogResult;
  e.dialogId = id;
  e.ok = ok;
  // A cancelled dialog carries no text, whatever the page passed.
  e.text = ok ? text : std::string{};
  clock.push(atMs, e);
}

// clang-format off
EM_JS(void, kes_js_mount, (const char* folder), {
  var dir = UTF8ToString(folder);
  var done = function(ok) { Module._kes_storage_loaded(ok ? 1 : 0); };
  try {
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    console.error('kestrune: no persistent storage: ' + e);
    // The failure is reported from a timer, so the callback runs after mountStorage has returned,
    // not inside it. This path leaves Module.kesFolder alone, and without that folder a flush does
    // nothing.
    setTimeout(function() { done(false); }, 0);
    return;
  }
  Module.kesFolder = dir;
  FS.syncfs(true, function(err) {
    if (err) console.error('kestrune: saved data could not be read: ' + err);
    done(!err);
  });
});
// clang-format on

// One flush at a time: IDBFS works out what changed, and a flush asked for while another runs
// follows it, so the last write always reaches storage.
// clang-format off
EM_JS(void, kes_js_flush, (), {
  var s = Module.kesStorage || (Module.kesStorage = {busy: false, again: false, flushes: 0});
  if (!Module.kesFolder) return;
  if (s.busy) {
    s.again = true;
    return;
  }
  s.busy = true;
  FS.syncfs(false, function(err) {
    // Must be cleared before _kes_flush_again below, or that call would find a flush running and
    // merely set the flag again.
    s.busy = false;
    s.flushes++;
    if (err) console.error('kestrune: saving to the browser storage failed: ' + err);
    if (s.again) {
      s.again = false;
      _kes_flush_again();
    }
  });
});
// clang-format on

void mountStorage(const std::string& folder, std::function<void(bool)> ready) {
  // Stored before the mount starts, because the answer looks for it here.
  storageReady() = std::move(ready);
  kes_js_mount(folder.c_str());
}

void flushStorage() { kes_js_flush(); }

double pageNowMs() { return emscripten_get_now(); }

// clang-format off
EM_JS(double, kes_js_audio_latency, (), {
  var ctx = Module.SDL2 && Module.SDL2.audioContext;
  if (!ctx) return 0;
  var l = 0;
  if (typeof ctx.baseLatency === 'number' && isFinite(ctx.baseLatency)) l += ctx.baseLatency;
  if (typeof ctx.outputLatency === 'number' && isFinite(ctx.outputLatency)) l += ctx.outputLatency;
  return l;
});
// clang-format on

double reportedAudioLatency() { return kes_js_audio_latency(); }

// clang-format off
EM_JS(void, kes_js_message, (const char* text), {
  if (window.kestrunePage) window.kestrunePage.message(UTF8ToString(text));
});
// clang-format on

void showPageMessage(const std::string& text) { kes_js_message(text.c_str()); }

}  // namespace kes::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void kes_storage_loaded(int ok) {
  // Moved into a local first, so the callback may itself call mountStorage without replacing the
  // function that is running.
  auto f = std::move(kes::web::storageReady());
  if (f) f(ok != 0);
}

EMSCRIPTEN_KEEPALIVE void kes_flush_again() { kes::web::flushStorage(); }

}  // extern "C"
