/*
 * Works out when a box sliding along y during one frame first overlaps a still one, as a fraction
 * of that frame. Both note searches run the same test on each note the scene hands them and share
 * one ordering, so the single first note is also the head of the sorted list. Nothing is kept
 * between calls.
 */
#include "play/meeting.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene.hpp"
#include "play/obj_nota.hpp"

namespace kes {

std::optional<double> meetingAt(const Rect& from, double dy, const Rect& target) {
  // The track runs along y: across it the boxes overlap for the whole frame or not at all.
  if (!(from.left < target.right && target.left < from.right)) return std::nullopt;
  if (dy == 0) {
    if (from.top < target.bottom && target.top < from.bottom) return 0.0;
    return std::nullopt;
  }
  // Overlap while from.top + dy u < target.bottom and target.top < from.bottom + dy u.
  double a = (target.top - from.bottom) / dy, b = (target.bottom - from.top) / dy;
  // A negative dy turns the two ends round. A box at 0 to 10 moving by 100 towards a note at 60 to
  // 70 gives a = 0.5 and b = 0.7: they meet at 0.5.
  if (a > b) std::swap(a, b);
  // A touch exactly at the end of the frame is left to the next one, which finds it at 0.
  if (!(a < 1 && b > 0)) return std::nullopt;
  return std::max(0.0, a);
}

double boxGapBetween(const Rect& a, const Rect& b) {
  const double dx = std::max({0.0, a.left - b.right, b.left - a.right});
  const double dy = std::max({0.0, a.top - b.bottom, b.top - a.bottom});
  return std::sqrt(dx * dx + dy * dy);
}

namespace {
bool before(const Crossing& p, const Crossing& q) {
  if (p.at != q.at) return p.at < q.at;
  if (p.note->y != q.note->y) return p.note->y < q.note->y;
  // The serial settles full ties, so the order does not hang on how the scene walks its notes.
  return p.note->serial() < q.note->serial();
}
}  // namespace

std::optional<Crossing> firstNoteMet(const Scene& scene, const Rect& from, double dy) {
  std::optional<Crossing> first;
  scene.forEach<obj_nota>([&](obj_nota& n) {
    std::optional<double> at = meetingAt(from, dy, n.box());
    if (!at) return;
    Crossing c{&n, *at};
    if (!first || before(c, *first)) first = c;
  });
  return first;
}

void notesMet(const Scene& scene, const Rect& from, double dy, std::vector<Crossing>& out) {
  out.clear();
  scene.forEach<obj_nota>([&](obj_nota& n) {
    if (std::optional<double> at = meetingAt(from, dy, n.box())) out.push_back({&n, *at});
  });
  std::sort(out.begin(), out.end(), before);
}

}  // namespace kes
