/*
 * Steps small scenes frame by frame and checks the order in which entities act, along with direct
 * checks of boxes, views and tolerance comparisons. Most tests place probes in a SceneDef, build a
 * World from it, which starts the first scene, and then call frame(). Probes given a log write
 * lines such as "p:update" to it, and the test compares those lines. The Log is declared before
 * the World so that it outlives the probes that hold its address. Scene start may already have
 * logged, so tests that look at one frame clear the lines first.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace kes::test {
namespace {

std::vector<std::string> only(const Log& log, const std::string& prefix) {
  std::vector<std::string> out;
  // rfind with position 0 can match only at the start, so this is a prefix test. "s" keeps the
  // lines of both s1 and s2 and drops those of t.
  for (const auto& l : log.lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

TEST(Runtime, FramePhasesRunInOrder) {
  Log log;
  SceneDef d;
  d.name = "s";
  d.place<Probe>(0, 0, [&log](Probe& p) {
    p.log_ = &log;
    p.setCountdown(0, 1);
  });
  World w({d});
  log.lines.clear();
  // Only the code is set, so the event's default type has to be one that reaches the key handler.
  InputEvent k;
  k.code = key::A;
  w.frame({k});
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"p:begin", "p:countdown0", "p:key65", "p:update", "p:end",
                                      "p:drawbegin", "p:draw", "p:drawscreen"}));
}

TEST(Runtime, SceneStartOrder) {
  Log log;
  SceneDef d;
  d.name = "s";
  d.place<Probe>(0, 0, [&log](Probe& p) {
    p.log_ = &log;
    p.name_ = "a";
    log.add("a:code");
  });
  d.place<Probe>(0, 0, [&log](Probe& p) {
    p.log_ = &log;
    p.name_ = "b";
    log.add("b:code");
  });
  // Scene code runs after the code of both placed entities, and before either is told that the
  // scene started.
  d.creationCode = [&log](Game&) { log.add("scene:code"); };
  World w({d});
  // The creation handler runs before the creation code sets the log, so it is not seen here.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a:code", "b:code", "scene:code", "a:scenestart",
                                                 "b:scenestart"}));
}

TEST(Runtime, DestroyRunsHandlerAtOnceAndLeavesRemainingCollisions) {
  Log log;
  SceneDef d;
  d.name = "s";
  // Two shooters overlap one target; the first destroys it, so the second never meets it.
  for (const char* n : {"s1", "s2"})
    d.place<Probe>(0, 0, [&log, n](Probe& p) {
      p.log_ = &log;
      p.name_ = n;
      p.collide = true;
    });
  d.place<Probe>(0, 0, [&log](Probe& p) { p.log_ = &log; });
  World w({d});
  // Replace the third with a target-kind probe.
  w.scene().awake()[2]->destroy();
  auto& t = w.scene().create<Probe>(0, 0, &log, std::string("t"), Probe::kTarget);
  (void)t;
  // Every entity in this scene is a Probe, so the cast holds. The collide flag picks out the two
  // shooters, and only they get the handler.
  for (Entity* e : w.scene().awake()) {
    auto* p = static_cast<Probe*>(e);
    if (p->collide)
      p->onCollisionDo = [&log](Probe& self) {
        for (Entity* other : self.scene().all(Probe::kTarget)) {
          other->destroy();
          // Logged straight after destroy() returns. If "t:destroy" comes just before it, the
          // handler ran inside the call and not at the end of the frame.
          log.add("after-destroy");
        }
      };
  }
  log.lines.clear();
  w.frame();
  EXPECT_EQ(only(log, "s"), (std::vector<std::string>{
                                "s1:begin", "s2:begin", "s1:update", "s2:update", "s1:collide:t",
                                "s1:end", "s2:end", "s1:drawbegin", "s2:drawbegin", "s1:draw",
                                "s2:draw", "s1:drawscreen", "s2:drawscreen"}));
  auto all = log.lines;
  auto it = std::find(all.begin(), all.end(), "t:destroy");
  ASSERT_NE(it, all.end());
  EXPECT_EQ(*(it + 1), "after-destroy");
  EXPECT_EQ(std::count(all.begin(), all.end(), "t:draw"), 0);
}

TEST(Runtime, SceneChangeHappensAtFrameEndWithoutDestroyHandlers) {
  Log log;
  SceneDef a, b;
  a.name = "a";
  b.name = "b";
  a.place<Probe>(0, 0, [&log](Probe& p) {
    p.log_ = &log;
    // Asked for in the first phase, so the old scene still has the rest of its frame to run.
    p.onBeginDo = [](Probe& self) { self.game().gotoScene("b"); };
  });
  World w({a, b});
  w.frame();
  EXPECT_EQ(w.scene().name(), "b");
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "p:destroy"), 0);
  EXPECT_EQ(log.lines.back(), "p:drawscreen");  // the old scene finished its frame
}

TEST(Runtime, RestartSceneRecreatesPlacedEntities) {
  int created = 0;
  SceneDef a;
  a.name = "a";
  a.place<Probe>(0, 0, [&created](Probe&) { ++created; });
  World w({a});
  w.game->restartScene();
  // The restart is only a request until the frame ends, so the count is still 1 here.
  EXPECT_EQ(created, 1);
  w.frame();
  EXPECT_EQ(created, 2);
  EXPECT_EQ(w.scene().count(Probe::kKind), 1);
}

TEST(Runtime, EntitiesCreatedInAPhaseJoinFromTheNextPhase) {
  Log log;
  SceneDef d;
  d.name = "s";
  d.place<Probe>(0, 0, [&log](Probe& p) {
    p.log_ = &log;
    p.onBeginDo = [&log](Probe& self) {
      // The begin handler runs each frame, so the frame number limits it to making one probe.
      if (self.game().frameNumber() == 1) self.scene().create<Probe>(0, 0, &log, std::string("n"));
    };
  });
  World w({d});
  log.lines.clear();
  w.frame();
  auto n = only(log, "n:");
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0], "n:create");
  EXPECT_EQ(n[1], "n:update");  // missed the begin update in which it was made
}

TEST(Runtime, ParkedEntitiesTakeNoPartUntilWoken) {
  Log log;
  SceneDef d;
  d.name = "s";
  d.place<Probe>(100, 5000, [&log](Probe& p) {
    p.log_ = &log;
    p.setCountdown(3, 2);
  });
  World w({d});
  Entity* e = w.scene().awake()[0];
  e->park();
  EXPECT_FALSE(w.scene().exists(Probe::kKind));
  EXPECT_EQ(w.scene().parkedCount(Probe::kKind), 1);
  log.lines.clear();
  // Five frames are more than the countdown of 2, so it would have fired here if parked time
  // counted.
  w.frames(5);
  EXPECT_TRUE(log.lines.empty());
  // A rectangle that misses it wakes nothing; one that holds it does.
  w.scene().wakeRect({0, 0, 720, 4000});
  EXPECT_FALSE(w.scene().exists(Probe::kKind));
  // The probe stands at y 5000, past the end of the first rectangle at 4000 and inside this one.
  w.scene().wakeRect({0, 4000, 720, 6000});
  EXPECT_TRUE(w.scene().exists(Probe::kKind));
  w.frame();
  EXPECT_EQ(only(log, "p:countdown").size(), 0u);  // one of its two frames left
  w.frame();
  EXPECT_EQ(only(log, "p:countdown3").size(), 1u);
  e->park();
  // Waking by kind takes no rectangle, so position plays no part.
  w.scene().wake(Probe::kKind);
  EXPECT_TRUE(w.scene().exists(Probe::kKind));
}

TEST(Runtime, KindWideWriteReachesAwakeOnly) {
  SceneDef d;
  d.name = "s";
  for (int i = 0; i < 3; ++i) d.place<Probe>(i * 10.0, 0);
  World w({d});
  // Taken once, before the park, because the indexes below must go on naming the same three
  // probes.
  auto all = w.scene().awake();
  all[1]->park();
  w.scene().forEach<Probe>([](Probe& p) { p.alpha = 0.25; });
  EXPECT_EQ(all[0]->alpha, 0.25);
  EXPECT_EQ(all[1]->alpha, 1);
  EXPECT_EQ(all[2]->alpha, 0.25);
  EXPECT_EQ(w.scene().first<Probe>(), all[0]);
  all[0]->destroy();
  // The first probe is destroyed and the second parked, so the search has to pass over both.
  EXPECT_EQ(w.scene().first<Probe>(), all[2]);
}

TEST(Runtime, GapBetweenBoxes) {
  SceneDef d;
  d.name = "s";
  d.place<Probe>(0, 0);
  World w({d});
  Entity& a = *w.scene().awake()[0];
  EXPECT_EQ(w.scene().gap(a, Probe::kTarget), kNoGap);
  auto& b = w.scene().create<Probe>(0, 5, nullptr, std::string("b"), Probe::kTarget);
  EXPECT_EQ(w.scene().gap(a, Probe::kTarget), 0);  // boxes of 10 overlap
  b.y = 40;                                        // box edges at 5 and 35
  EXPECT_DOUBLE_EQ(w.scene().gap(a, Probe::kTarget), 30);
  b.x = 30;  // nearest corners 20 across and 30 down
  // The gap is the straight line between corners, about 36.06, not the larger of the two distances
  // or their sum.
  EXPECT_DOUBLE_EQ(w.scene().gap(a, Probe::kTarget), std::sqrt(20.0 * 20 + 30 * 30));
  b.park();
  EXPECT_EQ(w.scene().gap(a, Probe::kTarget), kNoGap);
}

TEST(Runtime, NegativeScaleFlipsTheBox) {
  Probe p;
  p.x = 100;
  p.y = 100;
  // Half the width of 10, scaled by -2, is -10. Without a swap the left edge would be 110 and the
  // right 90.
  p.xscale = -2;
  Rect r = p.box();
  EXPECT_DOUBLE_EQ(r.left, 90);
  EXPECT_DOUBLE_EQ(r.right, 110);
}

TEST(Runtime, HalfTurnViewMapsBothWays) {
  View v;
  v.cx = 360;
  v.cy = 1100;  // an anchor 800 px ahead of a hit line at 300
  v.angle = 180;
  // A half turn negates offsets from the view's centre, which is drawn at (360, 800). 648 is 288
  // right of 360, so it lands at 360 - 288 = 72; 300 is 800 above 1100, so it lands at 800 + 800 =
  // 1600.
  Point s = v.roomToScreen(648, 300);
  EXPECT_DOUBLE_EQ(s.x, 72);
  EXPECT_DOUBLE_EQ(s.y, 1600);
  Point r = v.screenToRoom(670, 50);
  EXPECT_DOUBLE_EQ(r.x, 50);
  EXPECT_DOUBLE_EQ(r.y, 1100 + 750);
}

TEST(Runtime, ViewFollowsItsEntityBeforeDrawing) {
  SceneDef d;
  d.name = "s";
  d.viewFollows = "probe";
  d.place<Probe>(360, 1000, [](Probe& p) { p.vspeed = 20; });
  World w({d});
  EXPECT_DOUBLE_EQ(w.scene().view.cy, 1000);
  w.frame();
  // 1020 is the position after this frame's move of 20. A view set before the move would still be
  // at 1000.
  EXPECT_DOUBLE_EQ(w.game->draw().view.cy, 1020);
}

TEST(Runtime, ToleranceComparisons) {
  EXPECT_TRUE(feq(0.1 + 0.2, 0.3));
  EXPECT_TRUE(feq(1, 1.000009));
  EXPECT_FALSE(feq(1, 1.00002));
  // The difference of 0.000005 is within the tolerance, so the two count as equal and neither is
  // less.
  EXPECT_FALSE(flt(0.999995, 1));
  EXPECT_FALSE(fgt(1.000005, 1));
  EXPECT_TRUE(flt(0.9999, 1));
}

TEST(Runtime, DrawOrderFollowsDepth) {
  Log log;
  SceneDef d;
  d.name = "s";
  d.place<Probe>(0, 0, [&log](Probe& p) {
    p.log_ = &log;
    p.name_ = "low";
    p.depth = -5;
  });
  d.place<Probe>(0, 0, [&log](Probe& p) {
    p.log_ = &log;
    p.name_ = "high";
    p.depth = 5;
  });
  World w({d});
  log.lines.clear();
  w.frame();
  auto draws = std::vector<std::string>();
  for (auto& l : log.lines)
    if (l.ends_with(":draw")) draws.push_back(l);
  // Greater depth draws first, so lower depth ends up on top. "low" is placed first, so placement
  // order would give the opposite result.
  EXPECT_EQ(draws, (std::vector<std::string>{"high:draw", "low:draw"}));
}

}  // namespace
}  // namespace kes::test
