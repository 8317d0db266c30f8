#pragma once
// Meetings along the stretch a box swept in one frame. The play scene's movers (shots, the hit
// line, the miss line) cover many pixels in a long frame; testing only where they end would let
// them pass through a note between two frames, so the score would hang on the frame rate.
#include <optional>
#include <vector>

#include "platform/types.hpp"

namespace kes {

class Scene;
class obj_nota;

// The fraction of the frame (0 to 1) at which a box that moves by `dy` from `from` first
// overlaps the still box `target`, or nothing when it does not overlap it during the frame.
// Boxes that only touch do not overlap, as in the scene's collisions.
std::optional<double> meetingAt(const Rect& from, double dy, const Rect& target);

// The shortest distance between two boxes, 0 when they overlap.
double boxGapBetween(const Rect& a, const Rect& b);

// One note that a mover crosses in this frame, and when within the frame.
struct Crossing {
  obj_nota* note;
  double at;
};

// The first awake note that a box moving by `dy` from `from` meets in this frame: the earliest
// meeting, and of notes met at once the one nearest the hit line (lowest y).
std::optional<Crossing> firstNoteMet(const Scene& scene, const Rect& from, double dy);

// Every awake note that the moving box meets in this frame, in the order of meeting.
void notesMet(const Scene& scene, const Rect& from, double dy, std::vector<Crossing>& out);

}  // namespace kes
