// The press-and-release animation of the controls, driven by real pointer events.
#include <cmath>
#include <vector>

#include "screen_fixture.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_portadas.hpp"

namespace kes::test {
namespace {

// from, from +- step, ..., to (both included).
std::vector<double> ramp(double from, double to, double step) {
  std::vector<double> v;
  // Rounds instead of truncating, since a quotient such as (1.03 - 0.87) / 0.02 may come out just
  // under 8 and lose the end value. Here n is 8, which gives nine values; equal ends give a single
  // one.
  int n = static_cast<int>(std::lround(std::fabs(to - from) / step));
  for (int i = 0; i <= n; ++i) v.push_back(from + (to > from ? 1 : -1) * step * i);
  return v;
}
std::vector<double> join(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct BounceCase {
  const char* name;
  const char* scene;
  KindId kind;
  double created;
  std::vector<double> held;      // scale after each frame from the press on, pointer held
  std::vector<double> released;  // scale after each frame from the release on
};

// A new ramp starts one step past the turning point, because join keeps duplicates and a repeated
// value stands for an extra frame. MenuButton held takes 9 + 4 + 3 + 2 = 18 frames. After release
// the covers come to rest at 2.12 and 2.04, above the 2 they were created with.
const BounceCase kCases[] = {
    {"MenuButton", "rm_menu", obj_button::kKind, 0.85,
     join({ramp(0.87, 1.03, 0.02), ramp(1.01, 0.95, 0.02), ramp(0.97, 1.01, 0.02), {1.01, 1.01}}),
     join({{1.03, 1.03}, ramp(1.01, 0.85, 0.02), {0.85, 0.85}})},
    {"SongCover", "rm_menu", obj_portadas::kKind, 2,
     join({ramp(2.04, 2.6, 0.04), ramp(2.56, 2.4, 0.04), ramp(2.44, 2.52, 0.04), {2.52, 2.52}}),
     join({{2.56, 2.6, 2.6}, ramp(2.56, 2.12, 0.04), {2.12, 2.12}})},
    {"AlbumCover", "rm_Albunes", obj_portadas_2::kKind, 2,
     join({ramp(2.04, 2.48, 0.04), ramp(2.44, 2.28, 0.04), ramp(2.32, 2.4, 0.04), {2.4, 2.4}}),
     join({{2.44, 2.48, 2.48}, ramp(2.44, 2.04, 0.04), {2.04, 2.04}})},
};

class BounceTest : public ScreenTest, public ::testing::WithParamInterface<BounceCase> {};

// A menu screen has several obj_button, so that kind is narrowed down to the one with buton 7; for
// the covers the first of the kind is taken.
Entity& control(ScreenTest& t, const BounceCase& c) {
  for (Entity* e : t.host.scene().all(c.kind))
    if (c.kind != obj_button::kKind || e->field("buton") == 7) return *e;
  throw std::runtime_error("control not found");
}

std::vector<double> scales(ScreenTest& t, Entity& e, std::size_t n) {
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) {
    // The press or release has already run the first frame, so the first sample is taken without
    // another; a frame too many would shift the whole profile by one.
    if (i > 0) t.host.frame();
    v.push_back(e.xscale);
    EXPECT_DOUBLE_EQ(e.yscale, e.xscale);
  }
  return v;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
  // Leaves this helper before the loop can index past the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-6) << "frame " << i + 1;
}

TEST_P(BounceTest, FollowsItsProfileFromPressThroughRelease) {
  const BounceCase& c = GetParam();
  open(c.scene);
  Entity& e = control(*this, c);
  // Until pressed a control keeps its creation scale, also below its rest value.
  for (int i = 0; i < 20; ++i) {
    host.frame();
    ASSERT_NEAR(e.xscale, c.created, 1e-9);
  }
  // The twenty frames above also let the screen clear; behind the fade a press would start no
  // bounce.
  press(e);
  expectNear(scales(*this, e, c.held.size()), c.held);
  release(e);
  expectNear(scales(*this, e, c.released.size()), c.released);
}

INSTANTIATE_TEST_SUITE_P(Controls, BounceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kes::test
