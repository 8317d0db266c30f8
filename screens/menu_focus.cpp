#include "screens/menu_focus.hpp"

#include <algorithm>
#include <cmath>

#include "platform/game.hpp"
#include "play/obj_pause_buttons.hpp"
#include "screens/control.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_portadas.hpp"
#include "state/kestrune.hpp"
#include "state/outline.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
constexpr int kQuitSlot = 0;
constexpr int kQuitFrames = 180;  // how long the splash waits for the second Escape
constexpr double kSameRow = 40;   // centres this close in y stand in one row
constexpr double kRingGap = 6;    // the ring stands this far outside the control's box
constexpr Color kRing{255, 220, 40};

bool isMove(int code) {
  return code == key::Left || code == key::Right || code == key::Up || code == key::Down ||
         code == key::A || code == key::D;
}
bool isPress(int code) { return code == key::Enter || code == key::Space || code == key::PadA; }
bool isBack(int code) { return code == key::Escape || code == key::PadB; }

bool before(const Point& a, const Point& b) {
  if (std::fabs(a.y - b.y) >= kSameRow) return a.y < b.y;
  return a.x < b.x;
}
}  // namespace

MenuFocus::MenuFocus() : Entity(kKind) {
  sprite = nullptr;
  depth = -100;  // over every control
}

int MenuFocus::move(const std::vector<Point>& c, int from, int code) {
  const int n = static_cast<int>(c.size());
  if (n == 0) return -1;
  if (from < 0 || from >= n) return 0;
  if (code == key::Left || code == key::A) return (from + n - 1) % n;
  if (code == key::Right || code == key::D) return (from + 1) % n;
  // Up and Down: the nearest row that way, then the nearest control in it.
  const double dir = code == key::Up ? -1 : 1;
  int best = from;
  double bestDy = 0, bestDx = 0;
  for (int i = 0; i < n; ++i) {
    const double dy = (c[i].y - c[from].y) * dir;
    if (dy < kSameRow) continue;
    const double dx = std::fabs(c[i].x - c[from].x);
    const bool nearerRow = best == from || dy < bestDy - kSameRow;
    const bool sameRowNearer = std::fabs(dy - bestDy) < kSameRow && dx < bestDx;
    if (nearerRow || sameRowNearer) {
      best = i;
      bestDy = dy;
      bestDx = dx;
    }
  }
  return best;
}

// The menu's controls, and in a level the pause menu's buttons while they show; in reading
// order on the screen (the level's view is turned half a circle).
std::vector<Entity*> MenuFocus::controls() const {
  std::vector<Entity*> out;
  for (Entity* e : scene().awake()) {
    if (dynamic_cast<BouncingControl*>(e)) out.push_back(e);
    if (const auto* p = dynamic_cast<obj_pause_buttons*>(e); p && fgt(p->alpha, 0))
      out.push_back(e);
  }
  const View& v = scene().view;
  std::stable_sort(out.begin(), out.end(), [&v](const Entity* a, const Entity* b) {
    return before(v.roomToScreen(a->x, a->y), v.roomToScreen(b->x, b->y));
  });
  return out;
}

Entity* MenuFocus::focused() const {
  const std::vector<Entity*> c = controls();
  if (c.empty()) return nullptr;
  if (index_ >= 0 && index_ < static_cast<int>(c.size()))
    return c[static_cast<std::size_t>(index_)];
  // Before any move the cover has the focus: Enter plays, as a tap on it does.
  for (Entity* e : c)
    if (dynamic_cast<CoverControl*>(e)) return e;
  return c.front();
}

void MenuFocus::onKeyPressed(int code) {
  if (isMove(code)) {
    const std::vector<Entity*> c = controls();
    std::vector<Point> centres;
    centres.reserve(c.size());
    for (const Entity* e : c) centres.push_back(scene().view.roomToScreen(e->x, e->y));
    const auto at = std::find(c.begin(), c.end(), focused());
    const int from = at == c.end() ? -1 : static_cast<int>(at - c.begin());
    // Shown first, moved from then on: the first key only says where the focus is.
    if (shown_)
      index_ = move(centres, from, code);
    else
      index_ = from;
    shown_ = true;
    // A key held on the old control lets it go, as a pointer sliding off it would.
    if (held_ && held_ != focused()) {
      held_->onPointerLeave();
      held_ = nullptr;
    }
  } else if (isPress(code)) {
    shown_ = true;
    held_ = focused();
    if (held_) held_->onPointerHeld(Button::Left);
  }
}

void MenuFocus::onKeyReleased(int code) {
  if (isPress(code) && held_) {
    Entity* e = held_;
    held_ = nullptr;
    e->onPointerReleased(Button::Left);
  } else if (isBack(code)) {
    back();
  }
}

void MenuFocus::back() {
  const std::string& here = scene().name();
  if (here == scenes::kSongs) {
    // The back button's own click, so the way back is the one a tap takes.
    obj_button* b = nullptr;
    scene().forEach<obj_button>([&b](obj_button& o) {
      if (o.buton == obj_button::kBack && !b) b = &o;
    });
    if (b) {
      b->onPointerHeld(Button::Left);
      b->onPointerReleased(Button::Left);
    }
  } else if (here == scenes::kAlbums) {
    game().gotoScene(scenes::kSplash);
  } else if (here == scenes::kSplash && game().canQuit) {
    if (quitArmed_) {
      game().requestQuit();
      return;
    }
    quitArmed_ = true;
    setCountdown(kQuitSlot, kQuitFrames);
  }
}

void MenuFocus::onCountdown(int slot) {
  if (slot == kQuitSlot) quitArmed_ = false;
}

void MenuFocus::onGlobalPointerReleased(Button) { shown_ = false; }

void MenuFocus::onDrawScreen() {
  DrawList& dl = draw();
  if (quitArmed_) {
    const DrawState saved = dl.state;
    setCentredText(dl);
    draw_text_outline(dl, 360, 1480, "PRESS ESCAPE AGAIN TO QUIT", 2, kBlack, 8, 0.5, 0.5, 0);
    dl.state = saved;
  }
  const Entity* f = shown_ ? focused() : nullptr;
  if (!f) return;
  const Rect b = f->box();
  const View& v = scene().view;
  const Point a = v.roomToScreen(b.left, b.top), z = v.roomToScreen(b.right, b.bottom);
  const double x1 = std::min(a.x, z.x) - kRingGap, x2 = std::max(a.x, z.x) + kRingGap;
  const double y1 = std::min(a.y, z.y) - kRingGap, y2 = std::max(a.y, z.y) + kRingGap;
  for (int i = 0; i < 3; ++i) dl.rect(x1 - i, y1 - i, x2 + i, y2 + i, kRing, 1, true);
}

std::optional<double> MenuFocus::field(std::string_view name) const {
  if (name == "focus_x" || name == "focus_y") {
    const Entity* f = focused();
    if (!f || !shown_) return std::nullopt;
    return name == "focus_x" ? f->x : f->y;
  }
  if (name == "quit_armed") return quitArmed_ ? 1 : 0;
  return std::nullopt;
}

}  // namespace kes
