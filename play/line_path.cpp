#include "play/line_path.hpp"

#include <algorithm>

namespace kes {

void LinePath::add(const LinePlace& p) {
  if (!places_.empty() && (p.micros < places_.back().micros || p.ticks < places_.back().ticks))
    places_.clear();  // a clock that went back: what was kept no longer lies on it
  places_.push_back(p);
  // The oldest place kept is at or before the oldest moment asked for.
  while (places_.size() > 2 && places_[1].micros <= p.micros - kKeepMicros) places_.pop_front();
}

LinePlace LinePath::atMicros(std::int64_t micros) const {
  if (places_.empty()) return {micros, 0, 0};
  auto b = std::lower_bound(places_.begin(), places_.end(), micros,
                            [](const LinePlace& q, std::int64_t m) { return q.micros < m; });
  if (b == places_.begin()) return places_.front();
  if (b == places_.end()) return places_.back();
  const LinePlace& a = *(b - 1);
  const double u =
      static_cast<double>(micros - a.micros) / static_cast<double>(b->micros - a.micros);
  return {micros, a.ticks + (b->ticks - a.ticks) * u, a.y + (b->y - a.y) * u, b->gateOpen};
}

double LinePath::yAtTicks(double ticks) const {
  if (places_.empty()) return 0;
  auto b = std::lower_bound(places_.begin(), places_.end(), ticks,
                            [](const LinePlace& q, double t) { return q.ticks < t; });
  if (b == places_.begin()) return places_.front().y;
  if (b == places_.end()) return places_.back().y;
  const LinePlace& a = *(b - 1);
  const double u = (ticks - a.ticks) / (b->ticks - a.ticks);
  return a.y + (b->y - a.y) * u;
}

}  // namespace kes
