// The broad phase must find exactly what the plain walk finds, first match
// included, whatever the instances did in between.
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/events/object_lists.h"
#include "core/loop/step_collisions.h"
#include "base/stream.h"
#include "core/world/collision_grid.h"
#include "tests/support/fixtures/world_fixture.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"

namespace {

using BroadPhaseTest = WorldTest;

TEST_F(BroadPhaseTest, FindsWhatThePlainWalkFinds) {
  const int32_t box = AddTestSprite(12, 20, 6, 10);
  const int32_t ring = AddTestSprite(24, 24, 12, 12, [](int32_t x, int32_t y) {
    const int dx = x - 12, dy = y - 12;
    return dx * dx + dy * dy <= 144 && dx * dx + dy * dy >= 64;
  });
  const int32_t parent = AddTestObject(box, true);
  const int32_t child = AddTestObject(ring, false, parent);
  const int32_t loner = AddTestObject(box, false);
  const int32_t objects[] = {parent, child, loner};
  std::mt19937 rng(7);
  auto coord = [&](int range) { return double(std::uniform_int_distribution<int>(-40, range)(rng)) + 0.25; };
  for (int n = 0; n < 600; ++n) {
    CInstance* i = Add(objects[n % 3], coord(800), coord(600));
    i->depth = n % 5;
    if (n % 7 == 0) i->SetImageAngle(n % 90);
    if (n % 11 == 0) i->SetXScale(-1.5);
  }
  // A sort moves the active list away from the object lists' order, and a
  // huge instance sits in every query.
  room_->SortInstancesByDepth();
  CInstance* huge = Add(loner, 0, 0);
  huge->SetXScale(200);
  huge->SetYScale(0.2);

  auto query = [&](int round, bool broad) {
    SetBroadPhaseEnabled(broad);
    std::vector<int64_t> found;
    std::mt19937 q(round);
    auto c = [&](int range) { return double(std::uniform_int_distribution<int>(-50, range)(q)) + 0.5; };
    const int32_t targets[] = {kTargetAll, parent, child, loner};
    for (int k = 0; k < 60; ++k) {
      const int32_t obj = targets[k % 4];
      const bool prec = k % 2 == 0;
      CInstance* self = room_->GetInstance(k * 7 % room_->InstanceCount());
      const double x = c(800), y = c(600);
      auto id = [](CInstance* i) { return i ? int64_t(i->id) * 1000 + int64_t(i->object_index) : -4; };
      found.push_back(id(FindCollisionAtPoint(self, obj, prec, true, x, y)));
      found.push_back(id(FindCollisionInRectangle(self, obj, prec, false, x, y, x + c(60), y + c(60))));
      found.push_back(id(FindCollisionInEllipse(self, obj, prec, true, x, y, x + 30, y + 45)));
      found.push_back(id(FindCollisionOnLine(self, obj, prec, true, x, y, c(800), c(600))));
      found.push_back(id(FindInstanceAtPlace(self, obj, x, y)));
      found.push_back(IsPlaceFree(self, x, y));
      found.push_back(IsPlaceEmpty(self, x, y));
    }
    return found;
  };
  for (int round = 0; round < 6; ++round) {
    EXPECT_EQ(query(round, true), query(round, false)) << "round " << round;
    // Between rounds the world changes: moves, destruction, creation,
    // changes of object, activation.
    for (int k = 0; k < 40; ++k) {
      CInstance* i = room_->GetInstance(int32_t(rng() % uint32_t(room_->InstanceCount())));
      i->SetPosition(coord(800), coord(600));
    }
    room_->GetInstance(round * 3)->marked_destroyed = true;
    Add(child, coord(800), coord(600));
    ChangeInstanceObject(room_->GetInstance(round * 5 + 1), loner, false);
    room_->GetInstance(round + 2)->marked_deactivated = true;
    room_->UpdateActivation();
    if (round % 2) room_->FreeDestroyedInstances();
  }
  SetBroadPhaseEnabled(true);
}

// Crowded rooms of moving instances, each query asked both ways at the same
// positions; the instances keep moving between rounds, so boxes leave and
// enter cells.
TEST_F(BroadPhaseTest, FindsWhatThePlainWalkFindsAtScale) {
  const int32_t disc = AddTestSprite(16, 16, 8, 8, [](int32_t x, int32_t y) {
    return (x - 8) * (x - 8) + (y - 8) * (y - 8) <= 64;
  });
  const int32_t solid = AddTestObject(disc, true), loose = AddTestObject(disc, false);
  for (int32_t count : {1000, 10000}) {
    SCOPED_TRACE(count);
    room_->ClearInstances();
    const int side = int(std::sqrt(double(count)) * 40);
    std::mt19937 rng{uint32_t(count)};
    auto coord = [&] { return std::uniform_real_distribution<double>(0, side)(rng); };
    for (int n = 0; n < count; ++n) Add(n % 5 ? loose : solid, coord(), coord());
    auto query = [&](bool broad) {
      SetBroadPhaseEnabled(broad);
      std::vector<int64_t> found;
      auto id = [](CInstance* i) { return i ? int64_t(i->id) : -4; };
      for (int k = 0; k < 40; ++k) {
        CInstance* self = room_->GetInstance(k * 97 % count);
        const double x = self->x, y = self->y;
        found.push_back(id(FindInstanceAtPlace(self, kTargetAll, x + 1, y)));
        found.push_back(IsPlaceFree(self, x, y - 1));
        found.push_back(id(FindCollisionAtPoint(self, solid, true, true, x + 10, y)));
        found.push_back(id(FindCollisionInRectangle(self, kTargetAll, k % 2 == 0, true, x - 20, y - 20, x + 20, y + 20)));
        found.push_back(id(FindCollisionOnLine(self, kTargetAll, true, true, x, y, x + 30, y + 12)));
        found.push_back(id(FindCollisionInEllipse(self, loose, true, true, x - 25, y - 10, x + 25, y + 10)));
      }
      return found;
    };
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(query(true), query(false)) << "round " << round;
      for (CInstance* i : room_->instances) i->SetPosition(i->x + double(rng() % 41) - 20, i->y + double(rng() % 41) - 20);
    }
  }
  SetBroadPhaseEnabled(true);
}

std::vector<int64_t> g_fired;
void RecordFired(const CInstance* self, int32_t, int32_t, int32_t number) {
  g_fired.push_back(int64_t(self->id) * 8 + number);
}

// The collision pass over crowded rooms of moving instances, solid ones
// among them (each collision with one moves both back and on again): the
// broad phase fires the walk's events in its order and leaves every
// instance where the walk leaves it.
TEST_F(BroadPhaseTest, CollisionPassFiresThePlainWalksEventsAtScale) {
  const int32_t disc = AddTestSprite(16, 16, 8, 8, [](int32_t x, int32_t y) {
    return (x - 8) * (x - 8) + (y - 8) * (y - 8) <= 64;
  });
  const int32_t solid = AddTestObject(disc, true), loose = AddTestObject(disc, false);
  for (auto [self, other] : {std::pair{solid, loose}, {loose, solid}, {loose, loose}})
    GetObject(self)->GetOrAddEvent(kEventTypeCollision, other)->AddCodeAction("");
  BuildEventObjectLists();
  SetEventTrace(RecordFired);
  for (int32_t count : {1000, 10000}) {
    SCOPED_TRACE(count);
    auto run = [&](bool broad) {
      room_->ClearInstances();
      g_run.LastInstanceId = 100000;
      const int side = int(std::sqrt(double(count)) * 40);
      std::mt19937 rng{uint32_t(count)};
      auto coord = [&] { return std::uniform_real_distribution<double>(0, side)(rng); };
      for (int n = 0; n < count; ++n) {
        CInstance* i = Add(n % 5 ? loose : solid, coord(), coord());
        i->SetDirection(double(rng() % 360));
        i->SetSpeed(3);
      }
      SetBroadPhaseEnabled(broad);
      g_fired.clear();
      for (int step = 0; step < (count > 1000 ? 1 : 2); ++step) {
        for (CInstance* i : room_->instances) {
          i->xprevious = i->x;
          i->yprevious = i->y;
          i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        }
        HandleCollisionEvents();
      }
      for (CInstance* i : room_->instances) {
        g_fired.push_back(std::llround(i->x * 1000));
        g_fired.push_back(std::llround(i->y * 1000));
      }
      return g_fired;
    };
    const std::vector<int64_t> walk = run(false);
    EXPECT_GT(walk.size(), size_t(2 * count) + 100);  // collisions happened
    EXPECT_EQ(run(true), walk);
  }
  SetEventTrace(nullptr);
  SetBroadPhaseEnabled(true);
}

// Two instances of an object and its child stacked at one spot, the
// deeper one created last: a depth sort puts it first in the active list
// while the object lists keep the order of creation. Each target answers
// with the first in its own list, through the grid as through the walk,
// and again once the lists are rebuilt in the sorted order.
TEST_F(BroadPhaseTest, EachTargetAnswersInItsOwnListsOrder) {
  const int32_t spr = AddTestSprite(8, 8, 0, 0);
  const int32_t parent = AddTestObject(spr), child = AddTestObject(spr, false, parent);
  for (int n = 0; n < 40; ++n) Add(n % 2 ? parent : child, 100 + n * 20, 100);
  CInstance* probe = room_->GetInstance(0);
  CInstance* first = Add(parent, 500, 500);
  CInstance* second = Add(child, 500, 500);
  CInstance* third = Add(parent, 500, 500);
  second->depth = 5;
  third->depth = 10;
  room_->SortInstancesByDepth();
  struct Case {
    int32_t target;
    CInstance* in_object_order;
    CInstance* in_sorted_order;
  } cases[] = {{kTargetAll, third, third}, {parent, first, third}, {child, second, second}};
  for (bool rebuilt : {false, true}) {
    if (rebuilt) {
      room_->RebuildObjectLists();
      room_->RebuildDescendantLists();
      room_->CollisionGrid().Invalidate();
    }
    for (const Case& c : cases) {
      CInstance* expected = rebuilt ? c.in_sorted_order : c.in_object_order;
      for (bool broad : {true, false}) {
        SetBroadPhaseEnabled(broad);
        SCOPED_TRACE(testing::Message() << "target " << c.target << (broad ? " grid" : " walk")
                                        << (rebuilt ? " rebuilt" : ""));
        EXPECT_EQ(FindCollisionAtPoint(nullptr, c.target, true, false, 503, 503), expected);
        EXPECT_EQ(FindCollisionInRectangle(nullptr, c.target, false, false, 470, 470, 540, 540), expected);
        EXPECT_EQ(FindInstanceAtPlace(probe, c.target, 502, 502), expected);
      }
    }
  }
  SetBroadPhaseEnabled(true);
}

// Many instances stacked in one cell, more than a cell holds in place:
// they leave it one by one and come back, and each query finds the first
// still there, as the walk does. So does a query over that cell and the
// next by the first of them, which it passes over, while the cell holds
// more than fits and once it holds few again.
TEST_F(BroadPhaseTest, ACrowdedCellKeepsItsOrderAsInstancesLeaveAndReturn) {
  const int32_t obj = AddTestObject(AddTestSprite(8, 8, 0, 0));
  std::vector<CInstance*> stack;
  for (int n = 0; n < 60; ++n) stack.push_back(Add(obj, 100, 100));
  auto first_at_stack = [&] {
    CInstance* grid = FindCollisionInRectangle(nullptr, obj, false, false, 98, 98, 102, 102);
    CInstance* after = FindCollisionInRectangle(grid, kTargetAll, false, true, 60, 98, 102, 102);
    SetBroadPhaseEnabled(false);
    EXPECT_EQ(FindCollisionInRectangle(nullptr, obj, false, false, 98, 98, 102, 102), grid);
    EXPECT_EQ(FindCollisionAtPoint(nullptr, kTargetAll, true, false, 101, 101), grid);
    EXPECT_EQ(FindCollisionInRectangle(grid, kTargetAll, false, true, 60, 98, 102, 102), after);
    SetBroadPhaseEnabled(true);
    return grid;
  };
  for (size_t k = 0; k < stack.size(); k += 7) {
    EXPECT_EQ(first_at_stack(), stack[k]);
    for (size_t j = k; j < k + 7 && j < stack.size(); ++j) stack[j]->SetPosition(900, 900);
  }
  EXPECT_EQ(first_at_stack(), nullptr);
  for (size_t k = stack.size(); k-- > 0;) {
    stack[k]->SetPosition(100, 100);
    if (k % 9 == 0) EXPECT_EQ(first_at_stack(), stack[k]);
  }
}

// A place query tries self at another position; whether or not the grid is
// built during the query, it must hold self's real box afterwards.
TEST_F(BroadPhaseTest, APlaceQueryLeavesSelfAtItsRealBox) {
  const int32_t obj = AddTestObject(AddTestSprite(8, 8, 0, 0), true);
  for (int n = 0; n < 100; ++n) Add(obj, n * 20, 0);
  CInstance* me = Add(obj, 1000, 1000);
  CInstance* probe = room_->GetInstance(0);
  for (bool rebuilt : {true, false}) {
    if (rebuilt) room_->CollisionGrid().Invalidate();
    EXPECT_TRUE(IsPlaceFree(me, 3000, 3000));
    EXPECT_EQ(FindInstanceAtPlace(probe, obj, 1002, 1002), me);
    EXPECT_EQ(FindInstanceAtPlace(probe, obj, 3002, 3002), nullptr);
  }
}

// A place query answers what moving self there and testing would answer,
// with self turned, scaled and at positions whose edges round at halves,
// through the grid and the plain walk; self stays where it was, box and all.
TEST_F(BroadPhaseTest, APlaceQueryAnswersAsMovingSelfThere) {
  const int32_t ring = AddTestSprite(24, 24, 11, 12, [](int32_t x, int32_t y) {
    const int dx = x - 12, dy = y - 12;
    return dx * dx + dy * dy <= 144 && dx * dx + dy * dy >= 64;
  });
  const int32_t solid = AddTestObject(ring, true), loose = AddTestObject(AddTestSprite(7, 9, 3, 4), false);
  std::mt19937 rng(3);
  auto coord = [&] { return double(std::uniform_int_distribution<int>(0, 400)(rng)) / 2; };
  for (int n = 0; n < 80; ++n) Add(n % 3 ? loose : solid, coord(), coord());
  CInstance* self = room_->GetInstance(5);
  auto by_moving = [&](int32_t obj, double x, double y, bool solid_only) -> CInstance* {
    const double ox = self->x, oy = self->y;
    self->SetPosition(x, y);
    CInstance* found = nullptr;
    for (CInstance* i : obj == kTargetAll ? room_->instances : *room_->ObjectInstanceList(obj))
      if (!found && !i->marked_destroyed && (!solid_only || i->solid) && i->CollidesWithInstance(*self, true))
        found = i;
    self->SetPosition(ox, oy);
    return found;
  };
  struct Shape {
    double xscale, yscale, angle;
  } shapes[] = {{1, 1, 0}, {-1.5, 0.75, 0}, {1, 1, 30}, {2.5, 1, 200}};
  int met = 0;
  for (const Shape& shape : shapes)
    for (bool broad : {true, false}) {
      SetBroadPhaseEnabled(broad);
      self->SetXScale(shape.xscale);
      self->SetYScale(shape.yscale);
      self->SetImageAngle(shape.angle);
      for (int k = 0; k < 150; ++k) {
        const double x = coord() + (k % 4) * 0.25, y = coord() + (k % 3) * 0.5;
        const RBoundingBox box = self->BoundingBox();
        const double sx = self->x, sy = self->y;
        CInstance* expected = by_moving(kTargetAll, x, y, false);
        met += expected != nullptr;
        ASSERT_EQ(FindInstanceAtPlace(self, kTargetAll, x, y), expected) << x << "," << y;
        EXPECT_EQ(FindInstanceAtPlace(self, solid, x, y), by_moving(solid, x, y, false));
        EXPECT_EQ(IsPlaceFree(self, x, y), by_moving(kTargetAll, x, y, true) == nullptr);
        EXPECT_EQ(IsPlaceEmpty(self, x, y), expected == nullptr);
        EXPECT_EQ(self->x, sx);
        EXPECT_EQ(self->y, sy);
        EXPECT_EQ(self->BoundingBox(), box);
      }
    }
  SetBroadPhaseEnabled(true);
  EXPECT_GT(met, 100);
  // A destroyed self meets nothing, wherever it is tried.
  self->marked_destroyed = true;
  EXPECT_TRUE(IsPlaceEmpty(self, room_->GetInstance(0)->x, room_->GetInstance(0)->y));
}

// Trying a place, like moving there and back, takes the sprite's box anew:
// a sprite changed since the last move counts at the place tried and from
// then on at self's own place, and so does a loaded box that the sprite no
// longer gives. At self's own place nothing moves, and the box held stays.
TEST_F(BroadPhaseTest, APlaceTriedTakesTheSpritesBoxAnew) {
  const int32_t spr = AddTestSprite(8, 8, 0, 0);
  const int32_t obj = AddTestObject(spr, true);
  for (int n = 0; n < 40; ++n) Add(obj, n * 20, 500);
  CInstance* wall = Add(obj, 100, 100);
  CInstance* me = Add(obj, 0, 0);
  GetSprite(spr)->xorigin = 4;
  EXPECT_EQ(FindInstanceAtPlace(me, obj, 0, 0), nullptr);
  EXPECT_EQ(me->BoundingBox(), (RBoundingBox{0, 0, 7, 7}));
  // At (96, 100) the old box would reach the wall, the new one does not.
  EXPECT_EQ(FindInstanceAtPlace(me, obj, 96, 100), nullptr);
  EXPECT_EQ(me->BoundingBox(), (RBoundingBox{-4, 0, 3, 7}));
  EXPECT_EQ(FindInstanceAtPlace(me, obj, 96 + 8, 100), wall);
  // The saved box was worked out with the old origin; the loading instance
  // has already taken the new one.
  CStream saved;
  me->SaveToStream(saved);
  saved.SetPosition(0);
  GetSprite(spr)->xorigin = 0;
  CInstance* loaded = Add(obj, 0, 0);
  ASSERT_TRUE(loaded->LoadFromStream(saved));
  EXPECT_EQ(loaded->BoundingBox(), (RBoundingBox{-4, 0, 3, 7}));
  EXPECT_FALSE(IsPlaceFree(loaded, 0, 0));  // me is there
  EXPECT_EQ(loaded->BoundingBox(), (RBoundingBox{-4, 0, 3, 7}));
  EXPECT_TRUE(IsPlaceFree(loaded, 300, 300));
  EXPECT_EQ(loaded->BoundingBox(), (RBoundingBox{0, 0, 7, 7}));
}

// Boxes go out of date and are read again in any order between queries:
// a burst of changes, a place query, a read between two moves.
TEST_F(BroadPhaseTest, ChangesBetweenQueriesReachTheGrid) {
  const int32_t obj = AddTestObject(AddTestSprite(8, 8, 0, 0), true);
  for (int n = 0; n < 100; ++n) Add(obj, n * 20, 0);
  CInstance* me = Add(obj, 1000, 1000);
  CInstance* probe = room_->GetInstance(0);
  EXPECT_FALSE(IsPlaceFree(me, 20, 0));
  me->SetPosition(2000, 1000);
  me->SetPosition(2000, 2000);
  me->SetXScale(4);
  EXPECT_EQ(FindInstanceAtPlace(probe, obj, 2020, 2000), me);
  EXPECT_EQ(FindInstanceAtPlace(probe, obj, 1000, 1000), nullptr);
  EXPECT_TRUE(IsPlaceFree(me, 3000, 3000));
  me->SetPosition(4000, 4000);
  EXPECT_EQ(me->BoundingBox().left, 4000);
  me->SetPosition(5000, 5000);
  EXPECT_EQ(FindInstanceAtPlace(probe, obj, 5002, 5002), me);
  EXPECT_EQ(FindInstanceAtPlace(probe, obj, 4002, 4002), nullptr);
  EXPECT_EQ(FindInstanceAtPlace(probe, obj, 3002, 3002), nullptr);
}

// A move is read by the next query of the moved instance's object alone,
// so a change of object must reach the queries of the old object and of the
// new one, whether the box was out of date already or not, and moves that
// only queries of other objects follow must all be seen once asked for.
TEST_F(BroadPhaseTest, QueriesOfOneObjectSeeItsMovesAndChanges) {
  const int32_t spr = AddTestSprite(8, 8, 0, 0);
  const int32_t a = AddTestObject(spr), b = AddTestObject(spr);
  for (int n = 0; n < 40; ++n) {
    Add(a, n * 20, 0);
    Add(b, n * 20, 500);
  }
  CInstance* me = Add(a, 1000, 1000);
  // The broad phase is asked first: the walk reads the boxes it passes.
  auto at = [&](int32_t obj, double x, double y) {
    SetBroadPhaseEnabled(true);
    CInstance* broad = FindCollisionAtPoint(nullptr, obj, false, false, x, y);
    SetBroadPhaseEnabled(false);
    EXPECT_EQ(broad, FindCollisionAtPoint(nullptr, obj, false, false, x, y)) << obj << " at " << x << "," << y;
    SetBroadPhaseEnabled(true);
    return broad;
  };
  // The instance a change of object made in place of `me`.
  auto changed = [&](int32_t obj) {
    ChangeInstanceObject(me, obj, false);
    return me = room_->GetInstance(room_->InstanceCount() - 1);
  };
  EXPECT_EQ(at(a, 1002, 1002), me);
  // Changed while its box is out of date.
  me->SetPosition(2000, 1000);
  changed(b);
  EXPECT_EQ(at(a, 2002, 1002), nullptr);
  EXPECT_EQ(at(b, 2002, 1002), me);
  // Changed while its box is current, then moved.
  changed(a);
  me->SetPosition(3000, 1000);
  EXPECT_EQ(at(b, 3002, 1002), nullptr);
  EXPECT_EQ(at(a, 3002, 1002), me);
  // Many moves and changes followed only by queries of the other object,
  // with reads of the box between some of them.
  for (int k = 1; k <= 300; ++k) {
    me->SetPosition(3000 + k, 1000 + k % 7);
    if (k % 3 == 0) me->BoundingBox();
    if (k % 50 == 0) changed(k % 100 ? b : a);
    EXPECT_EQ(at(me->object_index == a ? b : a, 20, 502) != nullptr, me->object_index == a);
  }
  // Moves between queries of its own object alone, more than there are
  // instances: each is seen, and so are those of another instance no query
  // asked about until the end.
  CInstance* other = room_->GetInstance(1);
  for (int k = 0; k < 300; ++k) {
    const double x = 4000 + 20 * (k % 50), y = 1000 + 20 * (k / 50);
    me->SetPosition(x, y);
    other->SetPosition(k, 600);
    EXPECT_EQ(at(me->object_index, x + 2, y + 2), me);
  }
  EXPECT_EQ(at(kTargetAll, 301, 602), other);
  room_->FreeDestroyedInstances();
  for (int32_t obj : {a, b}) EXPECT_EQ(at(obj, 4982, 1102), obj == me->object_index ? me : nullptr);
  EXPECT_EQ(at(a, 20, 2), room_->GetInstance(2));
}

// Corners too far out to bound an area, or not numbers at all, and
// corners given in either order: the broad phase answers as the walk does.
TEST_F(BroadPhaseTest, FarAndUnorderedCornersAnswerAsTheWalk) {
  const int32_t obj = AddTestObject(AddTestSprite(8, 8, 0, 0), true);
  for (int n = 0; n < 100; ++n) Add(obj, n * 20 - 1000, n % 10 * 20);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct RCorners {
    double x1, y1, x2, y2;
  };
  const RCorners cases[] = {
      {-kInf, -kInf, kInf, kInf}, {1e13, 0, -1e13, 200}, {kNaN, 0, 100, 100},   {-985, 15, -1000, 0},
      {-2e12, -1, -999.5, 0.5},   {kInf, 0, kInf, 0},    {-999, 1e300, -999, 1}, {-1000, 0, -1000, 0},
  };
  for (const RCorners& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2);
    CInstance* found[2][2];
    for (bool broad : {true, false}) {
      SetBroadPhaseEnabled(broad);
      found[broad][0] = FindCollisionInRectangle(nullptr, obj, false, false, c.x1, c.y1, c.x2, c.y2);
      found[broad][1] = FindCollisionAtPoint(nullptr, kTargetAll, false, false, c.x1, c.y1);
    }
    EXPECT_EQ(found[true][0], found[false][0]);
    EXPECT_EQ(found[true][1], found[false][1]);
  }
  SetBroadPhaseEnabled(true);
  // An area spanning everything finds the first instance; one of reversed
  // corners finds what the ordered one does.
  EXPECT_EQ(FindCollisionInRectangle(nullptr, obj, false, false, -kInf, -kInf, kInf, kInf), room_->GetInstance(0));
  EXPECT_EQ(FindCollisionInRectangle(nullptr, obj, false, false, -960, 45, -975, 30), room_->GetInstance(2));
}

// Boxes at the ends of the coordinates, some cut off at the largest and
// least edges, beside ordinary ones; queries over and around each answer as
// the walk does.
TEST_F(BroadPhaseTest, BoxesAtTheEndsOfTheCoordinatesAnswerAsTheWalk) {
  const int32_t obj = AddTestObject(AddTestSprite(8, 8, 4, 4), true);
  for (int n = 0; n < 60; ++n) Add(obj, n * 12, n % 6 * 12);
  const double ends[] = {-2147483700.0, -2147483650.0, -2147483600.5, 2147483600.5, 2147483646.0, 2147483700.0};
  for (double x : ends)
    for (double y : ends) Add(obj, x, y);
  for (double x : ends)
    for (double y : ends)
      for (double d : {-10.0, -3.0, 0.0, 3.0, 10.0}) {
        SCOPED_TRACE(testing::Message() << x << " " << y << " " << d);
        CInstance* found[2][3];
        for (bool broad : {true, false}) {
          SetBroadPhaseEnabled(broad);
          found[broad][0] = FindCollisionAtPoint(nullptr, obj, false, false, x + d, y - d);
          found[broad][1] = FindCollisionInRectangle(nullptr, kTargetAll, false, false, x - d, y, x + 5, y + d);
          found[broad][2] = FindCollisionInEllipse(nullptr, obj, false, false, x - 6, y - d, x + 6, y + 6);
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(found[true][k], found[false][k]) << k;
      }
  SetBroadPhaseEnabled(true);
}

// The cells near the instances sit in an array and the rest in a map: an
// instance moved out past the array's right and bottom ends, and queries
// of a few cells straddling them, answer as the walk does.
TEST_F(BroadPhaseTest, QueriesAcrossTheEndOfTheCellArrayAnswerAsTheWalk) {
  const int32_t obj = AddTestObject(AddTestSprite(8, 8, 0, 0));
  for (int n = 0; n < 40; ++n) Add(obj, n % 8 * 100, n / 8 * 100);
  CInstance* probe = Add(obj, 0, 0);
  auto both = [&](double x, double y) {
    SetBroadPhaseEnabled(true);
    CInstance* broad = FindCollisionInRectangle(nullptr, kTargetAll, false, false, x - 10, y - 10, x + 10, y + 10);
    SetBroadPhaseEnabled(false);
    EXPECT_EQ(broad, FindCollisionInRectangle(nullptr, kTargetAll, false, false, x - 10, y - 10, x + 10, y + 10))
        << x << "," << y;
    SetBroadPhaseEnabled(true);
    return broad;
  };
  both(0, 0);  // the grid is built around the instances
  for (int k = 0; k < 120; ++k) {
    const double along = 900 + k * 7;
    for (const auto& [x, y] : {std::pair{along, 50.0}, std::pair{50.0, along}, std::pair{along, along}}) {
      probe->SetPosition(x, y);
      EXPECT_EQ(both(x + 3, y + 3), probe);
    }
  }
}

TEST_F(BroadPhaseTest, SwitchingRoomsRebuildsTheGrid) {
  const int32_t obj = AddTestObject(AddTestSprite(8, 8, 0, 0), true);
  for (int n = 0; n < 100; ++n) Add(obj, n * 20, 0);
  CInstance* me = Add(obj, 1000, 1000);
  EXPECT_FALSE(IsPlaceFree(me, 20, 0));
  // Another room becomes current; instances of the first move meanwhile.
  CRoom other;
  g_loop.current_room = &other;
  UseCollisionGrid(&other);
  room_->GetInstance(1)->SetPosition(500, 500);
  g_loop.current_room = room_.get();
  EXPECT_TRUE(IsPlaceFree(me, 20, 0));
  EXPECT_FALSE(IsPlaceFree(me, 500, 500));
}

}  // namespace
