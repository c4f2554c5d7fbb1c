// Queries over the current room, the motion built on them, the commands that
// create, change and destroy instances, and the room requests.
#include <cmath>

#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "tests/support/fixtures/world_fixture.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"

namespace {

class CommandTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    block_ = AddTestSprite(16, 16, 0, 0);
    wall_ = AddTestObject(block_, true);
    ghost_ = AddTestObject(block_, false);
    mover_ = AddTestObject(block_, false);
  }
  int32_t block_ = -1, wall_ = -1, ghost_ = -1, mover_ = -1;
};

// The events run, as (instance id, event type), seen through the event trace.
std::vector<std::pair<int32_t, int32_t>>& Events() {
  static std::vector<std::pair<int32_t, int32_t>> events;
  return events;
}
void RecordEvent(const CInstance* self, int32_t, int32_t type, int32_t) { Events().push_back({self->id, type}); }

TEST_F(CommandTest, SearchesSkipTheCallerAndTheDestroyed) {
  CInstance* me = Add(mover_, 0, 0);
  EXPECT_EQ(FindCollisionAtPoint(me, kTargetAll, false, true, 5, 5), nullptr);
  EXPECT_EQ(FindCollisionAtPoint(me, kTargetAll, false, false, 5, 5), me);
  CInstance* w = Add(wall_, 0, 0);
  EXPECT_EQ(FindCollisionAtPoint(me, kTargetAll, false, true, 5, 5), w);
  EXPECT_EQ(FindCollisionAtPoint(me, w->id, false, false, 5, 5), w);
  EXPECT_EQ(FindCollisionAtPoint(me, wall_, false, false, 5, 5), w);
  EXPECT_EQ(FindCollisionAtPoint(me, -1, false, false, 5, 5), nullptr);
  w->marked_destroyed = true;
  EXPECT_EQ(FindCollisionAtPoint(me, kTargetAll, false, true, 5, 5), nullptr);
  EXPECT_EQ(FindInstanceAtPosition(kTargetAll, 5, 5), me);
}

TEST_F(CommandTest, NearestAndFurthestPreferTheEarlierOnTies) {
  CInstance* a = Add(ghost_, 10, 0);
  Add(ghost_, -10, 0);
  EXPECT_EQ(FindNearestInstance(0, 0, ghost_), a);
  EXPECT_EQ(FindFurthestInstance(0, 0, kTargetAll), a);
  EXPECT_EQ(FindNearestInstance(0, 0, a->id), nullptr);  // ids find nothing here
  a->marked_destroyed = true;
  EXPECT_EQ(FindNearestInstance(0, 0, ghost_)->x, -10);
  EXPECT_EQ(FindNearestInstance(-200000, 0, ghost_), nullptr);  // 100000 away or more is never nearest
}

TEST_F(CommandTest, PlaceTestsSeeSolidityAndPutTheInstanceBack) {
  CInstance* me = Add(mover_, 0, 0);
  Add(ghost_, 40, 0);
  Add(wall_, 80, 0);
  EXPECT_TRUE(IsPlaceFree(me, 40, 0));
  EXPECT_FALSE(IsPlaceEmpty(me, 40, 0));
  EXPECT_FALSE(IsPlaceFree(me, 70, 0));
  EXPECT_TRUE(IsPlaceFree(me, 64, 0));  // its box ends at 79, the wall starts at 80
  EXPECT_EQ(me->x, 0);
  EXPECT_EQ(me->BoundingBox().left, 0);
  EXPECT_TRUE(IsPlaceMeeting(me, ghost_, 30, 0));
  EXPECT_FALSE(IsPlaceMeeting(me, me->id, 0, 0));  // never meets itself
}

TEST_F(CommandTest, SnapWrapAndHeadForAPoint) {
  CInstance* me = Add(mover_, 24, 40);
  SnapInstanceToGrid(me, 16, 16);
  EXPECT_EQ(me->x, 32);  // 1.5 rounds to 2
  EXPECT_EQ(me->y, 32);  // 2.5 rounds to 2
  SnapInstanceToGrid(me, 0, 5);
  EXPECT_EQ(me->x, 32);
  EXPECT_EQ(me->y, 30);

  MoveInstanceTowardsPoint(me, me->x, me->y, 3);
  EXPECT_EQ(me->direction, 0);
  EXPECT_EQ(me->hspeed, 3);
  MoveInstanceTowardsPoint(me, me->x, me->y - 10, 2);
  EXPECT_EQ(me->direction, 90);
  EXPECT_EQ(me->vspeed, -2);

  me->SetPosition(-1, 10);
  me->SetHspeed(-2);
  WrapInstanceAroundRoom(me, true, true);
  EXPECT_EQ(me->x, -1 + 640 + 16);
  EXPECT_EQ(me->y, 10);
}

TEST_F(CommandTest, MovesToContactAndOutside) {
  CInstance* me = Add(mover_, 0, 0);
  Add(wall_, 100, 0);
  MoveInstanceToContact(me, false, 0, 0);
  EXPECT_EQ(me->x, 84);  // touching: its box ends at 99
  me->SetPosition(0, 0);
  MoveInstanceToContact(me, false, 0, 5);
  EXPECT_EQ(me->x, 5);
  // Open space: at most 1000 steps.
  me->SetPosition(0, 100);
  MoveInstanceToContact(me, false, 180, 0);
  EXPECT_EQ(me->x, -1000);
  // Not free at the start: nothing moves.
  me->SetPosition(95, 0);
  MoveInstanceToContact(me, false, 180, 0);
  EXPECT_EQ(me->x, 95);
  MoveInstanceOutside(me, false, 180, -1);
  EXPECT_EQ(me->x, 84);
  const double y = me->y;
  MoveInstanceOutside(me, true, 90, -1);  // already outside: stays
  EXPECT_EQ(me->y, y);
}

TEST_F(CommandTest, Bouncing) {
  // Advanced, in open space: the motion is left alone.
  CInstance* me = Add(mover_, 200, 200);
  me->SetDirection(44);
  me->SetSpeed(4);
  BounceInstance(me, true, false);
  EXPECT_EQ(me->direction, 44);

  // Advanced with a wall ahead: the place at 30 degrees is blocked and those
  // at 20 and 50 are free, so the new direction is 20 + 50 + 180 - 40.
  CInstance* w = Add(wall_, 0, 0);
  me->SetPosition(0, 0);
  auto place_at = [&](double a) {
    const double r = a * M_PI / 180;
    return std::pair<double, double>{me->x + std::cos(r) * 4, me->y - std::sin(r) * 4};
  };
  // A one-pixel sprite makes the geometry easy to steer.
  const int32_t dot = AddTestSprite(1, 1, 0, 0);
  me->SetSpriteIndex(dot);
  me->SetPosition(100, 100);
  auto [bx, by] = place_at(30);
  w->SetSpriteIndex(dot);
  w->SetPosition(std::round(bx), std::round(by));
  ASSERT_FALSE(IsPlaceFree(me, place_at(30).first, place_at(30).second));
  ASSERT_TRUE(IsPlaceFree(me, place_at(20).first, place_at(20).second));
  ASSERT_TRUE(IsPlaceFree(me, place_at(50).first, place_at(50).second));
  BounceInstance(me, true, false);
  EXPECT_EQ(me->direction, 210);

  // Simple: only the diagonal place blocked negates both speeds.
  me->SetSpeed(0);
  me->SetHspeed(3);
  me->SetVspeed(3);
  w->SetPosition(me->x + 3, me->y + 3);
  BounceInstance(me, false, false);
  EXPECT_EQ(me->hspeed, -3);
  EXPECT_EQ(me->vspeed, -3);
  // Only the horizontal neighbour blocked negates hspeed alone.
  w->SetPosition(me->x - 3, me->y);
  BounceInstance(me, false, false);
  EXPECT_EQ(me->hspeed, 3);
  EXPECT_EQ(me->vspeed, -3);
}

TEST_F(CommandTest, CreatingChangingAndDestroying) {
  // Ghosts have a create event and walls a destroy event.
  GetObject(ghost_)->GetOrAddEvent(kEventTypeCreate, 0)->AddCodeAction("exit");
  GetObject(wall_)->GetOrAddEvent(kEventTypeDestroy, 0)->AddCodeAction("exit");
  SetEventTrace(RecordEvent);
  Events().clear();
  EXPECT_EQ(CreateInstance(-1, 0, 0), nullptr);
  EXPECT_TRUE(ErrorShown("Creating instance for non-existing object: -1"));
  CInstance* a = CreateInstance(ghost_, 5, 5);
  ASSERT_NE(a, nullptr);
  a->alarm[0] = 9;
  a->variables.SetValue(100003, 0, RValue(2.0));

  // Without the events: the new instance is last, with the old id and state.
  ChangeInstanceObject(a, wall_, false);
  CInstance* changed = room_->GetInstance(room_->InstanceCount() - 1);
  EXPECT_TRUE(a->marked_destroyed);
  EXPECT_EQ(changed->id, a->id);
  EXPECT_EQ(changed->object_index, wall_);
  EXPECT_TRUE(changed->solid);
  EXPECT_EQ(changed->alarm[0], 9);
  RValue v;
  EXPECT_TRUE(changed->variables.GetValue(100003, 0, v));
  EXPECT_EQ(FindCollisionAtPoint(nullptr, changed->id, false, false, 6, 6), changed);

  ChangeInstanceObject(changed, 999, true);
  EXPECT_TRUE(ErrorShown("Asking to change into non-existing object: 999"));
  DestroyInstance(changed);
  DestroyInstance(changed);
  SetEventTrace(nullptr);
  EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, int32_t>>{{a->id, 0}, {a->id, 1}, {a->id, 1}}));

  CInstance* b = CreateInstance(ghost_, 100, 100);
  CreateInstance(ghost_, 300, 300);
  DestroyInstancesAtPosition(101, 101);
  EXPECT_TRUE(b->marked_destroyed);
  EXPECT_EQ(CountInstances(ghost_), 1);

  SetInstanceSprite(b, 77);
  EXPECT_TRUE(ErrorShown("Setting instance to non-existing sprite: 77"));
}

TEST_F(CommandTest, RoomRequests) {
  AddRoom();
  AddRoom();
  AddRoom();
  g_loop.room = 1;
  GotoRoom(2, 5);
  GotoRoom(0, 3);
  EXPECT_EQ(g_run.pending_room_change, 0);  // the later request wins
  EXPECT_EQ(g_run.transition_kind, 3);
  RestartRoom(0);
  EXPECT_EQ(g_run.pending_room_change, 1);
  GotoRoom(9, 0);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);
  EXPECT_TRUE(ErrorShown("Unexisting room number: 9"));
  RequestGameEnd();
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeEnd);
}

}  // namespace
