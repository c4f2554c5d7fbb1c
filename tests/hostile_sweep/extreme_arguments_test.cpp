// Built-ins given coordinates and scales far outside the int32 range, in a
// running game: the window geometry, the room mouse read every step, tiled
// drawing and random moves stay defined (the sanitizers stop the test on any
// overflow), and long paths are drawn by walking their curve once.
#include <cmath>

#include "core/resources/path.h"
#include "tests/support/fixtures/loop_fixture.h"

namespace {

using looptest::Code;
using looptest::ObjectBuilder;

constexpr int32_t kCreate = 0, kStep = 3, kDraw = 8;

struct RExtremeCase {
  const char* name;
  const char* create;  // run once, in the create event
  const char* step;    // run every step
  const char* draw;    // run every draw event
};

const RExtremeCase kCases[] = {
    {"RegionScaleBeyondInt32", "window_set_region_scale(4294967296, 4294967296);",
     "global.mx = mouse_x; global.my = mouse_y;", ""},
    {"HugeFittedRegionScale", "window_set_region_scale(power(10, 300), 0); window_set_region_size(2147483647, 1, 1);",
     "global.mx = window_views_mouse_get_x() + window_mouse_get_y();", ""},
    {"WindowMouseBeyondInt32", "window_mouse_set(-2147483649, -2147483649); window_mouse_set(4294967296, power(10, 300));",
     "global.mx = window_mouse_get_x();", ""},
    {"ViewsMouseBeyondInt32",
     "window_set_region_scale(4294967296, 0); window_views_mouse_set(-2147483649, -2147483649);",
     "window_view_mouse_set(0, 4294967296, -power(10, 300)); global.mx = window_view_mouse_get_x(0);", ""},
    {"TiledDrawingFarAway", "", "",
     "draw_sprite_tiled(0, 0, power(10, 300), -power(10, 300)); draw_sprite_tiled_ext(0, 0, -power(10, 300), power(10, 300), power(10, -300), 1, c_white, 1);"
     "draw_background_tiled(0, power(10, 300), power(10, 300));"},
    {"RandomMoveFromFarAway", "action_move_to(power(10, 300), power(10, 300)); move_random(4294967296, -2147483649);",
     "move_random(1, 1);", ""},
};

class ExtremeArguments : public looptest::LoopGame, public ::testing::WithParamInterface<RExtremeCase> {};

TEST_P(ExtremeArguments, GameRunsOnWithGeometryInRange) {
  const RExtremeCase& c = GetParam();
  game_.sprites.push_back({true, "spr", looptest::SquareSprite(16)});
  game_.backgrounds.push_back({true, "bck", SolidBackground(16, 0xFF204060u)});
  ObjectBuilder b;
  b.Sprite(0)
      .On(kCreate, 0, Code(std::string(c.create) + "global.steps = 0;"))
      .On(kStep, 0, Code(std::string(c.step) + "global.steps += 1;"))
      .On(kDraw, 0, Code(c.draw));
  AddObject("obj", b);
  Place(AddRoom("rm"), 0, 32, 32);
  Play(3);
  EXPECT_EQ(GlobalReal("steps"), 3) << load_message_;
  for (const std::string& e : errors_) ADD_FAILURE() << e;
}

INSTANTIATE_TEST_SUITE_P(Table, ExtremeArguments, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Positions read with a segment carried from one t to the next are those of a
// search from the start, whatever the curve (repeated points give segments
// of length 0).
TEST(PathWalk, CarriedSegmentGivesTheSearchedPositions) {
  std::vector<std::vector<RPathPoint>> shapes = {
      {{0, 0, 100}, {10, 0, 50}},
      {{0, 0, 100}, {0, 0, 100}, {5, 5, 10}, {5, 5, 10}, {100, -3, 200}},
      {{-1e6, 7, 100}, {1e6, 7, 100}, {1e6, 1e6, 0}, {3, 3, 100}},
  };
  for (const auto& points : shapes)
    for (int32_t kind = 0; kind < 2; ++kind) {
      CPath p;
      p.points = points;
      p.kind = kind;
      p.closed = kind == 1;
      p.Recompute();
      size_t segment = 0;
      const int n = 997;
      for (int i = -1; i <= n + 1; ++i) {
        const double t = double(i) / n;
        double wx, wy, ws, sx, sy, ss;
        p.GetPositionFrom(t, segment, wx, wy, ws);
        p.GetPosition(t, sx, sy, ss);
        ASSERT_EQ(wx, sx) << "kind " << kind << " t " << t;
        ASSERT_EQ(wy, sy) << "kind " << kind << " t " << t;
        ASSERT_EQ(ws, ss) << "kind " << kind << " t " << t;
      }
    }
}

using LongPath = looptest::LoopGame;

// A path of 100,000 points, as a linear step path toward a far goal makes,
// is drawn whole each step: a search from the start per drawn segment would
// take minutes here.
TEST_F(LongPath, DrawnWithinAStep) {
  ObjectBuilder b;
  b.On(kCreate, 0,
       Code("global.p = path_add(); mp_linear_path(global.p, 400000, 4, 4, false);"
            "global.points = path_get_number(global.p); global.drawn = 0;"))
      .On(kDraw, 0, Code("draw_path(global.p, 0, 0, true); global.drawn += 1;"));
  AddObject("obj", b);
  Place(AddRoom("rm"), 0, 0, 0);
  Play(2);
  EXPECT_GE(GlobalReal("points"), 100000);
  EXPECT_GE(GlobalReal("drawn"), 2);
  for (const std::string& e : errors_) ADD_FAILURE() << e;
}

}  // namespace
