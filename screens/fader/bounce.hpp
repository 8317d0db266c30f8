#pragma once
// The press-and-release scale animation every control shares, with one profile per kind.
#include "platform/entity.hpp"
#include "platform/types.hpp"

namespace kes {

struct BounceProfile {
  double create, rest, peak, dip, settle, step;
};

inline constexpr BounceProfile kButtonBounce{0.85, 0.85, 1.03, 0.96, 1, 0.02};
inline constexpr BounceProfile kSongCoverBounce{2, 2.125, 2.575, 2.4, 2.5, 0.04};
inline constexpr BounceProfile kAlbumCoverBounce{2, 2.04, 2.472, 2.304, 2.4, 0.04};

struct Bounce {
  int paso = 0;   // 0 rest, 1 rise, 2 dip, 3 hold, 4 pop
  int ahora = 1;  // 1 ready for a press, 0 pressed

  void press() {
    if (ahora == 1) {
      paso = 1;
      ahora = 0;
    }
  }
  void leave() {
    if (ahora == 0) {
      paso = 4;
      ahora = 1;
    }
  }
  void pop() {
    paso = 4;
    ahora = 1;
  }

  // One frame of the animation on the entity's scale. The state tests run in this order, so
  // 1 -> 2 and 2 -> 3 take the new state's step at once while 4 -> 0 waits a frame.
  void update(Entity& e, const BounceProfile& p) { step(e, p, p.step); }
  void step(Entity& e, const BounceProfile& p, double step) {
    double s = e.xscale;
    if (paso == 0 && fgt(s, p.rest)) s -= step;
    if (paso == 1) {
      if (flt(s, p.peak))
        s += step;
      else
        paso = 2;
    }
    if (paso == 2) {
      if (fgt(s, p.dip))
        s -= step;
      else
        paso = 3;
    }
    if (paso == 3 && flt(s, p.settle)) s += step;
    if (paso == 4) {
      if (flt(s, p.peak))
        s += step;
      else
        paso = 0;
    }
    e.xscale = s;
    e.yscale = s;
  }
};

}  // namespace kes
