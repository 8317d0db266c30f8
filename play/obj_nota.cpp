#include "play/obj_nota.hpp"

#include <array>
#include <cmath>

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "play/fail.hpp"
#include "play/grades.hpp"
#include "play/meeting.hpp"
#include "play/obj_background.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "play/obj_sms.hpp"
#include "play/obj_sms_2.hpp"
#include "play/rules.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"

namespace kes {

namespace {
constexpr double kParkGap = 2000;
// Frame lengths are whole microseconds, so where exact time would put the line on a note it can
// stand a microsecond's travel beyond it: a shot that meets the note at the moment the line
// reaches it is on the beat, not late.
constexpr double kClockResolutionSeconds = 2e-6;

struct Grade {
  double below;  // gaps under this earn the grade
  Judgement judgement;
};
constexpr std::array<Grade, 3> kGrades{{{250, {0, 1500}}, {500, {1, 1200}}, {750, {2, 800}}}};
constexpr Judgement kFar{3, 500};
constexpr Judgement kPassed{4, 0};
}  // namespace

Judgement judge(bool passed, double gap) {
  if (passed) return kPassed;
  for (const Grade& g : kGrades)
    if (flt(gap, g.below)) return g.judgement;
  return kFar;
}

obj_nota::obj_nota() : Entity(kKind) {
  sprite = &spr::nota;
  frameSpeed = 0;
}

void obj_nota::onCreate() {
  const Globals& g = G(*this);
  tint = g.colorxd;
  y += obj_nota::kTrackOffset;
  const DifficultyRules& rules = rulesFor(g);
  if (!rules.randomLanes.empty()) {
    auto i = game().random().integer(0, static_cast<long long>(rules.randomLanes.size()) - 1);
    x = rules.randomLanes[static_cast<std::size_t>(i)];
  }
  xscale = rules.noteScale;
}

void obj_nota::onBeginUpdate() {
  if (fgt(scene().gap(*this, obj_linea::kKind), kParkGap)) park();
}

void obj_nota::hitBy(Entity& shot, double lineY) {
  if (!gateOpen(scene())) return;
  Globals& g = G(*this);
  const double gain = rulesFor(g).lifePerHit;
  judgedAt_ = lineY;
  destroy();
  shot.destroy();
  g.vida += gain;
}

void obj_nota::missed() {
  Globals& g = G(*this);
  const double loss = rulesFor(g).lifePerMiss;
  destroy();
  g.vida -= loss;
}

void obj_nota::takenByLine(double lineY) {
  judgedAt_ = lineY;
  destroy();
}

// Runs inside the meeting that destroyed the note, before that meeting changes life.
void obj_nota::onDestroy() {
  Globals& g = G(*this);
  Scene& s = scene();
  if (obj_background* b = s.first<obj_background>()) b->palpito = 1;
  // Once the level is completed a spent life no longer fails it: the banner must stay to lead
  // back to the song screen.
  if (flt(g.vida, 1) && !levelCompleted(s)) {
    fail(s);
    return;
  }
  obj_sms_2& ghost = s.create<obj_sms_2>(x, y);
  ghost.frameSpeed = -0.5 * g.delta_factor;
  obj_sms& sign = s.create<obj_sms>(360, 75);
  sign.frameSpeed = 0;
  if (const obj_linea* line = s.first<obj_linea>()) {
    // Judged where the line stood when the note was met, not where the frame left it.
    const double lineY = judgedAt_.value_or(line->y);
    Rect lineBox = line->box();
    lineBox.top += lineY - line->y;
    lineBox.bottom += lineY - line->y;
    const double slack = std::fabs(obj_linea::kSpeed * g.calibration) * kClockResolutionSeconds;
    Judgement j = judge(flt(y, lineY - slack), boxGapBetween(box(), lineBox));
    sign.frame = j.frame;
    g.puntaje += j.points;
  }
  countJudgement(s, static_cast<int>(sign.frame));
}

}  // namespace kes
