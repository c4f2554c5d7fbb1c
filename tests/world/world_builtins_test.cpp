// The built-ins of the game family, called through the registry as code
// calls them.
#include <cmath>

#include "functions/function_families.h"
#include "planning/motion_grid.h"
#include "planning/motion_potential.h"
#include "script/function_registry.h"
#include "script/random.h"
#include "tests/support/fixtures/world_fixture.h"

namespace {

// A number argument; any arithmetic value converts.
struct Arg {
  double v;
  Arg(double d) : v(d) {}
  Arg(int32_t i) : v(i) {}
};

class BuiltinTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    RegisterAllFunctions();
    int32_t id;
    if (!FindBuiltinFunction("place_free", id)) RegisterGameFunctions();
    block_ = AddTestSprite(16, 16, 0, 0);
    wall_ = AddTestObject(block_, true);
    thing_ = AddTestObject(block_, false);
    me_ = Add(thing_, 0, 0);
    SetPotentialSettings(30, 10, 3, true);
  }

  double Call(const std::string& name, std::vector<Arg> values, CInstance* self = nullptr,
              CInstance* other = nullptr) {
    int32_t id = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, id)) << name;
    const RBuiltinFunction* f = GetBuiltinFunction(id);
    EXPECT_EQ(f->argument_count, int32_t(values.size())) << name;
    std::vector<RValue> args;
    for (const Arg& a : values) args.emplace_back(a.v);
    args.resize(16);
    RValue result(0.0);
    f->handler(self ? self : me_, other, int(args.size()), args.data(), result);
    return result.real;
  }

  int32_t block_ = -1, wall_ = -1, thing_ = -1;
  CInstance* me_ = nullptr;
};

TEST_F(BuiltinTest, RegisteredInTheFamilysOrder) {
  int32_t place_free = -1, move_random = -1, path_end = -1, mp_linear_step = -1, mp_grid_draw = -1,
          collision_point = -1, activate_region = -1;
  ASSERT_TRUE(FindBuiltinFunction("place_free", place_free));
  ASSERT_TRUE(FindBuiltinFunction("move_random", move_random));
  ASSERT_TRUE(FindBuiltinFunction("path_end", path_end));
  ASSERT_TRUE(FindBuiltinFunction("mp_linear_step", mp_linear_step));
  ASSERT_TRUE(FindBuiltinFunction("mp_grid_draw", mp_grid_draw));
  ASSERT_TRUE(FindBuiltinFunction("collision_point", collision_point));
  ASSERT_TRUE(FindBuiltinFunction("instance_activate_region", activate_region));
  EXPECT_EQ(move_random, place_free + 4);
  EXPECT_EQ(mp_linear_step, path_end + 1);
  EXPECT_EQ(collision_point, mp_grid_draw + 1);
  EXPECT_EQ(activate_region, place_free + 67);
}

TEST_F(BuiltinTest, QueriesAnswerIdsOrNoone) {
  CInstance* w = Add(wall_, 0, 0);
  EXPECT_EQ(Call("collision_point", {5, 5, -3, 0, 1}), w->id);
  EXPECT_EQ(Call("collision_point", {50, 5, -3, 0, 1}), -4);
  EXPECT_EQ(Call("collision_circle", {15, 15, 0, wall_, 0, 0}), w->id);  // radius 0: the point alone
  EXPECT_EQ(Call("collision_circle", {16, 15, 0, wall_, 0, 0}), -4);
  EXPECT_EQ(Call("place_meeting", {0, 0, -2}, me_, w), 1);  // other: its id
  EXPECT_EQ(Call("place_meeting", {0, 0, -1}), 0);          // never meets itself
  EXPECT_EQ(Call("instance_find", {w->id, 0}), w->id);
  EXPECT_EQ(Call("instance_find", {w->id, 1}), -4);
  EXPECT_EQ(Call("instance_find", {-3, 1}), w->id);
  Call("instance_destroy", {});
  EXPECT_EQ(Call("instance_find", {-3, 0}), w->id);
  EXPECT_EQ(Call("instance_number", {-1}), 0);
  EXPECT_EQ(Call("instance_exists", {-1}), 0);
  EXPECT_EQ(Call("instance_number", {-3}), 1);
}

TEST_F(BuiltinTest, PlaceSnappedAndDistances) {
  me_->SetPosition(32.0005, 16);
  EXPECT_EQ(Call("place_snapped", {16, 16}), 1);
  me_->SetPosition(32.002, 16);
  EXPECT_EQ(Call("place_snapped", {16, 16}), 0);
  EXPECT_EQ(Call("place_snapped", {0, 0}), 1);

  me_->SetPosition(0, 0);  // box 0..15
  EXPECT_EQ(Call("distance_to_point", {5, 5}), 0);
  EXPECT_EQ(Call("distance_to_point", {18, 19}), 5);
  EXPECT_EQ(Call("distance_to_object", {-1}), 1000000);
  EXPECT_EQ(Call("distance_to_object", {wall_}), 1000000);
  Add(wall_, 18, 19);
  EXPECT_EQ(Call("distance_to_object", {wall_}), 5);
}

TEST_F(BuiltinTest, MoveRandomAndWrap) {
  SetRandomSeed(12345);
  Call("move_random", {32, 32});
  EXPECT_EQ(std::fmod(me_->x, 32), 0);
  EXPECT_EQ(std::fmod(me_->y, 32), 0);
  // A room full of walls: the instance stays after 100 tries.
  room_->width = 32;
  room_->height = 32;
  Add(wall_, 0, 0);
  Add(wall_, 16, 0);
  Add(wall_, 0, 16);
  Add(wall_, 16, 16);
  me_->SetPosition(300, 300);
  Call("move_random", {0, 0});
  EXPECT_EQ(me_->x, 300);

  room_->width = 640;
  struct Case {
    double x, expect;
  } cases[] = {{-1, 639}, {641, 1}, {640, 640}};
  for (const Case& c : cases) {
    me_->SetPosition(c.x, 0);
    Call("move_wrap", {1, 0, 0});
    EXPECT_EQ(me_->x, c.expect) << c.x;
  }
}

TEST_F(BuiltinTest, ActivationByObjectAndRegion) {
  const int32_t parent = AddTestObject(-1);
  const int32_t child = AddTestObject(block_, false, parent);
  CInstance* kid = Add(child, 84, 0);    // box 84..99: inside
  CInstance* edge = Add(child, 100, 0);  // box starts on the region's edge: inside
  CInstance* far = Add(thing_, 300, 0);
  Call("instance_deactivate_region", {0, 0, 100, 100, 1, 1});
  EXPECT_FALSE(me_->marked_deactivated);  // notme keeps the caller
  EXPECT_EQ(room_->deactivated, (std::vector<CInstance*>{kid, edge}));
  EXPECT_EQ(room_->instances, (std::vector<CInstance*>{me_, far}));
  Call("instance_activate_object", {parent});  // descendants too
  EXPECT_EQ(room_->DeactivatedCount(), 0);
  EXPECT_EQ(room_->instances, (std::vector<CInstance*>{me_, far, kid, edge}));
  Call("instance_deactivate_all", {0});
  EXPECT_EQ(room_->InstanceCount(), 0);
  Call("instance_activate_region", {250, 0, 100, 100, 1});
  EXPECT_EQ(room_->instances, std::vector<CInstance*>{far});
}

TEST_F(BuiltinTest, CopyChangeAndCreate) {
  me_->variables.SetValue(100007, 0, RValue(3.0));
  const double copy = Call("instance_copy", {0});
  EXPECT_NE(copy, me_->id);
  CInstance* c = room_->GetInstance(1);
  EXPECT_EQ(c->id, copy);
  RValue v;
  EXPECT_TRUE(c->variables.GetValue(100007, 0, v));
  EXPECT_EQ(Call("instance_create", {1, 2, 99}), -4);
  EXPECT_TRUE(ErrorShown("Creating instance for non-existing object: 99"));
  Call("instance_change", {wall_, 0});
  EXPECT_TRUE(me_->marked_destroyed);
  EXPECT_EQ(room_->GetInstance(room_->InstanceCount() - 1)->id, me_->id);
}

TEST_F(BuiltinTest, LinearPlanner) {
  me_->SetPosition(0, 0);
  // Own position: reached, nothing changes.
  EXPECT_EQ(Call("mp_linear_step", {0, 0, 4, 0}), 1);
  // A goal within one step on a wall: reached, not moved.
  CInstance* w = Add(wall_, 3, 0);
  EXPECT_EQ(Call("mp_linear_step", {3, 0, 4, 0}), 1);
  EXPECT_EQ(me_->x, 0);
  // Farther behind the wall: blocked, in place, direction unchanged.
  me_->SetDirection(123);
  EXPECT_EQ(Call("mp_linear_step", {10, 0, 2, 0}), 0);
  EXPECT_EQ(me_->x, 0);
  EXPECT_EQ(me_->direction, 123);

  w->SetPosition(500, 500);
  const int32_t path = AddPath();
  EXPECT_EQ(Call("mp_linear_path", {path, 10, 0, 0, 0}), 0);  // stepsize 0
  EXPECT_EQ(GetPath(path)->PointCount(), 0);
  EXPECT_EQ(Call("mp_linear_path", {path, 10, 0, 4, 0}), 1);
  const CPath* p = GetPath(path);
  ASSERT_EQ(p->PointCount(), 4);  // start, 4, 8, goal
  double x, y, s;
  p->GetPoint(1, x, y, s);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(s, 100);
  p->GetPoint(3, x, y, s);
  EXPECT_EQ(x, 10);
  EXPECT_FALSE(p->closed);
  EXPECT_EQ(me_->x, 0);  // put back
  EXPECT_EQ(Call("mp_linear_path", {path + 5, 10, 0, 4, 0}), 0);
  EXPECT_TRUE(ErrorShown("Trying to assign to a non-existing path."));
}

TEST_F(BuiltinTest, PotentialPlanner) {
  Call("mp_potential_settings", {0, 0, 0, 0});
  EXPECT_EQ(g_planning.potential_settings.max_rotation, 1);
  EXPECT_EQ(g_planning.potential_settings.rotate_step, 1);
  EXPECT_EQ(g_planning.potential_settings.ahead, 1);
  EXPECT_FALSE(g_planning.potential_settings.on_the_spot);
  SetPotentialSettings(30, 10, 3, true);

  // Facing straight away from the goal with everything blocked around:
  // turns on the spot by the max rotation.
  const int32_t dot = AddTestSprite(1, 1, 0, 0);
  me_->SetSpriteIndex(dot);
  me_->SetPosition(100, 100);
  me_->SetDirection(180);  // the goal lies at 0 degrees
  // A wall all around with a hole for the instance itself.
  const int32_t holed =
      AddTestSprite(300, 300, 150, 150, [](int32_t x, int32_t y) { return !(x == 150 && y == 150); });
  CInstance* w = Add(AddTestObject(holed, true), 100, 100);
  ASSERT_TRUE(IsPlaceFree(me_, 100, 100));
  ASSERT_FALSE(IsPlaceFree(me_, 96, 100));
  EXPECT_EQ(Call("mp_potential_step", {200, 100, 4, 0}), 0);
  EXPECT_EQ(me_->direction, 210);
  EXPECT_EQ(me_->x, 100);

  // A potential path from such a place ends, with failure, and leaves the
  // instance where it was.
  const int32_t path = AddPath();
  me_->SetDirection(0);
  EXPECT_EQ(Call("mp_potential_path", {path, 200, 100, 4, 4, 0}), 0);
  EXPECT_EQ(me_->x, 100);
  EXPECT_EQ(me_->direction, 0);
  SetPotentialSettings(30, 10, 3, false);
  EXPECT_EQ(Call("mp_potential_path", {path, 200, 100, 4, 4, 0}), 0);
  SetPotentialSettings(30, 10, 3, true);

  // In open space the path reaches the goal.
  w->SetPosition(5000, 5000);
  EXPECT_EQ(Call("mp_potential_path", {path, 140, 100, 4, 2, 0}), 1);
  const CPath* p = GetPath(path);
  EXPECT_EQ(p->PointCount(), 11);  // start, nine steps, goal
  EXPECT_NEAR(p->length, 40, 1e-9);
  EXPECT_EQ(Call("mp_potential_path", {path, 140, 100, 4, 0.5, 0}), 0);
  EXPECT_EQ(p->PointCount(), 11);  // factor below 1: unchanged

  // A wall straight ahead that leaves free only the directions from 36
  // degrees up: the search turns in rotate steps, so the first free one is
  // 40 degrees (a step of the max rotation would give 45).
  Call("mp_potential_settings", {45, 10, 1, 0});
  const int32_t wedge = AddTestSprite(100, 100, 50, 50, [](int32_t x, int32_t y) {
    return x > 50 && std::atan2(50.0 - y, x - 50.0) * 180 / M_PI < 36;
  });
  Add(AddTestObject(wedge, true), 100, 100);
  me_->SetPosition(100, 100);
  me_->SetDirection(0);
  EXPECT_EQ(Call("mp_potential_step", {200, 100, 20, 0}), 0);
  EXPECT_NEAR(me_->direction, 40, 1e-9);
  EXPECT_GT(me_->x, 100);
}

TEST_F(BuiltinTest, GridPlanner) {
  // Bad sizes are refused.
  EXPECT_EQ(Call("mp_grid_create", {0, 0, 10, 10, 0, 16}), -1);
  EXPECT_EQ(Call("mp_grid_create", {0, 0, 10, 10, 16, -3}), -1);
  EXPECT_EQ(Call("mp_grid_create", {0, 0, 100000, 100000, 16, 16}), -1);
  EXPECT_EQ(Call("mp_grid_create", {2147483600.0, 0, 10, 10, 16, 16}), -1);
  EXPECT_TRUE(ErrorShown("invalid size"));

  const int32_t g = int32_t(Call("mp_grid_create", {0, 0, 5, 5, 10, 10}));
  ASSERT_GE(g, 0);
  const int32_t path = AddPath();
  // Same cell: exactly the two ends.
  EXPECT_EQ(Call("mp_grid_path", {g, path, 1, 1, 8, 8, 0}), 1);
  EXPECT_EQ(GetPath(path)->PointCount(), 2);
  // The right edge lies outside.
  EXPECT_EQ(Call("mp_grid_path", {g, path, 50, 1, 8, 8, 0}), 0);
  EXPECT_EQ(GetPath(path)->PointCount(), 2);

  // Around one forbidden cell: orthogonal steps only, and the diagonal
  // search never cuts its corner.
  Call("mp_grid_add_cell", {g, 1, 1});
  Call("mp_grid_add_cell", {g, 5, 1});  // outside: nothing
  EXPECT_EQ(GetGrid(g)->Cell(1, 1), -1);
  for (int diag = 0; diag <= 1; ++diag) {
    ASSERT_EQ(Call("mp_grid_path", {g, path, 5, 15, 25, 15, double(diag)}), 1);
    const CPath* p = GetPath(path);
    for (int k = 1; k < p->PointCount(); ++k) {
      double x0, y0, x1, y1, s;
      p->GetPoint(k - 1, x0, y0, s);
      p->GetPoint(k, x1, y1, s);
      EXPECT_FALSE(x1 > 10 && x1 < 20 && y1 > 10 && y1 < 20) << "through the forbidden cell";
      if (!diag && k > 1 && k < p->PointCount() - 1) {
        EXPECT_TRUE(x0 == x1 || y0 == y1);
      }
    }
  }
  // Two searches in a row give the same path; the marks are cleared.
  std::vector<RPathPoint> first = GetPath(path)->points;
  Call("mp_grid_path", {g, path, 5, 15, 25, 15, 1});
  EXPECT_EQ(GetPath(path)->points.size(), first.size());
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 5; ++r) EXPECT_LE(GetGrid(g)->Cell(c, r), 0);

  // Offsets less than a cell left of the grid fall in column 0.
  Call("mp_grid_clear_all", {g});
  Call("mp_grid_add_rectangle", {g, -5, -5, -1, -1});
  EXPECT_EQ(GetGrid(g)->Cell(0, 0), -1);

  // Instances: the whole box, or only the cells the mask reaches.
  Call("mp_grid_clear_all", {g});
  const int32_t corner = AddTestSprite(20, 20, 0, 0, [](int32_t x, int32_t y) { return x < 5 && y < 5; });
  GetSprite(corner)->BuildMasks(false, 1, {}, 0, 0);  // a precise mask in the whole frame's box
  Add(AddTestObject(corner), 10, 10);
  Call("mp_grid_add_instances", {g, -3, 1});
  EXPECT_EQ(GetGrid(g)->Cell(1, 1), -1);
  EXPECT_EQ(GetGrid(g)->Cell(1, 2), 0);
  Call("mp_grid_add_instances", {g, -3, 0});
  EXPECT_EQ(GetGrid(g)->Cell(1, 2), -1);

  // A destroyed grid answers nothing.
  Call("mp_grid_destroy", {g});
  EXPECT_EQ(Call("mp_grid_path", {g, path, 1, 1, 8, 8, 0}), 0);
  EXPECT_EQ(Call("mp_grid_create", {0, 0, 1, 1, 1, 1}), g);  // the free slot is reused
}

}  // namespace
