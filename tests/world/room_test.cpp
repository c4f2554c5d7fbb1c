// The live room: instance lists, depth order, destruction and activation,
// copies and saved state, tiles, and the room table's additions.
#include "core/world/room_instances.h"
#include "tests/support/fixtures/world_fixture.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"

namespace {

using RoomTest = WorldTest;

std::vector<int32_t> Ids(const std::vector<CInstance*>& list) {
  std::vector<int32_t> ids;
  for (const CInstance* i : list) ids.push_back(i->id);
  return ids;
}

TEST_F(RoomTest, InstancesTakeIdsAfterTheGameDataAndJoinTheirAncestorsLists) {
  g_run.LastInstanceId = 100041;
  const int32_t parent = AddTestObject(-1);
  const int32_t child = AddTestObject(-1, false, parent);
  const int32_t other = AddTestObject(-1);
  CInstance* a = Add(child, 0, 0);
  CInstance* b = Add(parent, 0, 0);
  Add(other, 0, 0);
  EXPECT_EQ(a->id, 100042);
  EXPECT_EQ(g_run.LastInstanceId, 100044);
  EXPECT_EQ(room_->CountObjectInstances(parent), 2);
  EXPECT_EQ(room_->GetObjectInstance(parent, 0), a);
  EXPECT_EQ(room_->CountExactObjectInstances(parent), 1);
  EXPECT_EQ(room_->GetExactObjectInstance(parent, 0), b);
  EXPECT_EQ(room_->CountObjectInstances(child), 1);
  EXPECT_EQ(room_->CountObjectInstances(-1), 0);
  EXPECT_EQ(room_->GetObjectInstance(parent, 2), nullptr);
  // The interpreter sees the same instances.
  EXPECT_EQ(room_->ScriptInstances().Count(), 3);
  EXPECT_EQ(room_->ScriptInstances().FindById(100042), a);
}

// At the top of the id range the ids start again above the room editor's,
// past every id an instance still holds here, in another live room, among
// those carried to the next room or waiting in a room not entered yet; a
// last id out of range (negative) starts there too.
TEST_F(RoomTest, IdsStayPositiveAndUniqueThroughTheTopOfTheRange) {
  const int32_t o = AddTestObject(-1);
  g_run.LastInstanceId = 100000;
  std::vector<int32_t> held = {Add(o, 0, 0)->id, Add(o, 0, 0)->id};  // 100001, 100002
  auto other = std::make_unique<CRoom>();
  other->AddInstance(o, 0, 0);  // 100003
  g_loop.live_rooms.push_back(std::move(other));
  g_loop.carried.push_back(std::make_unique<CInstance>(100005, 0, 0, o));
  const int32_t waiting = AddRoom();
  RRoomInstance record;
  record.id = 100006;
  GetRoom(waiting)->instance_records.push_back(record);
  g_run.LastInstanceId = INT32_MAX - 2;
  std::vector<int32_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(Add(o, 0, 0)->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{INT32_MAX - 1, INT32_MAX, 100004, 100007, 100008}));
  EXPECT_EQ(g_run.LastInstanceId, 100008);
  EXPECT_EQ(room_->ScriptInstances().FindById(100004), room_->GetInstance(int32_t(room_->InstanceCount()) - 3));
  g_run.LastInstanceId = -7;
  EXPECT_EQ(Add(o, 0, 0)->id, 100009);
  g_loop.live_rooms.clear();
  g_loop.carried.clear();
}

TEST_F(RoomTest, ARunTimeParentCycleDoesNotHoldTheLists) {
  const int32_t a = AddTestObject(-1);
  const int32_t b = AddTestObject(-1, false, a);
  const int32_t c = AddTestObject(-1, false, b);
  EXPECT_FALSE(SetObjectParent(a, c));  // would close a cycle
  EXPECT_FALSE(SetObjectParent(a, a));
  EXPECT_EQ(GetObject(a)->parent, -1);
  EXPECT_TRUE(SetObjectParent(c, a));
  EXPECT_TRUE(GetObject(c)->HasAncestor(a));
  GetObject(a)->parent = b;  // a cycle made behind the table's back
  Add(b, 0, 0);
  room_->RebuildDescendantLists();
  EXPECT_EQ(room_->CountObjectInstances(a), 1);
  EXPECT_EQ(room_->CountObjectInstances(b), 1);
}

TEST_F(RoomTest, DepthOrderIsStableAndOnlySortedWhenNeeded) {
  const int32_t obj = AddTestObject(-1);
  CInstance* first = Add(obj, 0, 0);
  CInstance* deep = Add(obj, 0, 0);
  CInstance* second = Add(obj, 0, 0);
  deep->depth = 10;
  room_->SortInstancesByDepth();
  EXPECT_EQ(room_->instances, (std::vector<CInstance*>{deep, first, second}));
  // The object lists keep their order.
  EXPECT_EQ(room_->GetObjectInstance(obj, 0), first);
  // The interpreter follows the new order.
  EXPECT_EQ(room_->ScriptInstances().Get(0), deep);
}

TEST_F(RoomTest, DestroyedInstancesStayCountedUntilFreed) {
  const int32_t obj = AddTestObject(-1);
  CInstance* a = Add(obj, 0, 0);
  CInstance* b = Add(obj, 0, 0);
  a->marked_destroyed = true;
  EXPECT_EQ(room_->CountObjectInstances(obj), 2);
  EXPECT_EQ(CountInstances(obj), 1);
  EXPECT_EQ(CountInstances(a->id), 0);
  room_->FreeDestroyedInstances();
  EXPECT_EQ(room_->CountObjectInstances(obj), 1);
  EXPECT_EQ(room_->GetInstance(0), b);
  EXPECT_EQ(room_->ScriptInstances().Count(), 1);
}

TEST_F(RoomTest, ActivationFollowsTheMarks) {
  const int32_t obj = AddTestObject(-1);
  CInstance* a = Add(obj, 0, 0);
  CInstance* b = Add(obj, 0, 0);
  CInstance* c = Add(obj, 0, 0);
  a->marked_deactivated = true;
  c->marked_deactivated = true;
  room_->UpdateActivation();
  EXPECT_EQ(room_->instances, std::vector<CInstance*>{b});
  EXPECT_EQ(room_->deactivated, (std::vector<CInstance*>{a, c}));
  EXPECT_EQ(room_->CountObjectInstances(obj), 1);
  // Deactivated and activated again within one step: the mark decides, and
  // the returning instance goes to the end.
  a->marked_deactivated = false;
  b->marked_deactivated = true;
  b->marked_deactivated = false;
  room_->UpdateActivation();
  EXPECT_EQ(room_->instances, (std::vector<CInstance*>{b, a}));
  EXPECT_EQ(room_->deactivated, std::vector<CInstance*>{c});
}

TEST_F(RoomTest, CopiesKeepIdsAndTheSavedStateRoundTrips) {
  const int32_t obj = AddTestObject(AddTestSprite(4, 4, 0, 0));
  CInstance* a = Add(obj, 3, 4);
  CInstance* d = Add(obj, 9, 9);
  d->marked_deactivated = true;
  room_->UpdateActivation();
  a->path_xorigin = 42;
  room_->caption = "live";
  room_->GetBack(2)->hspeed = 1.5;
  room_->AddTile(RTile{});

  CRoom copy;
  copy.Assign(room_.get());
  EXPECT_EQ(copy.caption, "live");
  EXPECT_EQ(Ids(copy.instances), Ids(room_->instances));
  EXPECT_EQ(Ids(copy.deactivated), Ids(room_->deactivated));
  EXPECT_NE(copy.GetInstance(0), a);
  EXPECT_EQ(copy.GetInstance(0)->path_xorigin, 42);
  EXPECT_EQ(copy.CountObjectInstances(obj), 1);

  CStream s;
  room_->SaveStateToStream(s);
  s.SetPosition(0);
  CRoom loaded;
  ASSERT_TRUE(loaded.LoadStateFromStream(s));
  EXPECT_EQ(loaded.caption, "live");
  EXPECT_EQ(loaded.GetBack(2)->hspeed, 1.5);
  EXPECT_EQ(Ids(loaded.instances), Ids(room_->instances));
  EXPECT_EQ(Ids(loaded.deactivated), Ids(room_->deactivated));
  EXPECT_EQ(loaded.GetInstance(0)->BoundingBox().right, a->BoundingBox().right);
  EXPECT_EQ(loaded.TileCount(), 1);
  EXPECT_EQ(s.Remaining(), 0u);

  // Another version, or an instance count the data cannot hold, is refused
  // and leaves a room at its defaults.
  std::vector<uint8_t> bytes = s.Bytes();
  bytes[0] = 0x1D;  // 540 -> 541
  CStream wrong(bytes);
  EXPECT_FALSE(loaded.LoadStateFromStream(wrong));
  EXPECT_EQ(loaded.InstanceCount(), 0);
  EXPECT_EQ(loaded.caption, "");
}

TEST_F(RoomTest, RoomTableAdditions) {
  AddRoom();
  AddRoom();
  room_->caption = "src";
  GetRoom(1)->Assign(room_.get());
  GetRoom(1)->AddInstance(AddTestObject(-1), 1, 2);
  const int32_t dup = DuplicateRoom(1);
  EXPECT_EQ(dup, 2);
  EXPECT_EQ(GetRoomName(dup), "__newroom2");
  EXPECT_EQ(GetRoom(dup)->caption, "src");
  EXPECT_EQ(GetRoom(dup)->GetInstance(0)->id, GetRoom(1)->GetInstance(0)->id);
  EXPECT_EQ(DuplicateRoom(7), -1);
  EXPECT_TRUE(AssignRoom(0, 1));
  EXPECT_EQ(GetRoom(0)->InstanceCount(), 1);
  EXPECT_FALSE(AssignRoom(0, 9));
  EXPECT_FALSE(AssignRoom(-1, 0));
}

TEST_F(RoomTest, TileSearchesDifferInEdgesAndDepth) {
  RTile t;
  t.width = 16;
  t.height = 16;
  const int32_t index = room_->AddTile(t);
  EXPECT_EQ(room_->tiles[size_t(index)].id, 10000001);
  EXPECT_EQ(room_->FindTileAt(16, 0, false), -1);
  EXPECT_EQ(room_->FindTileAt(15, 15, false), 0);
  EXPECT_EQ(room_->FindTileAt(15, 15, true), -1);  // depth 0 is background here
  room_->DeleteTilesAt(16, 0, true);                // edges and depth 0 on both sides
  EXPECT_EQ(room_->TileCount(), 0);

  RTile deep = t, front = t;
  deep.depth = 5;
  front.depth = -5;
  room_->AddTile(front);
  room_->AddTile(deep);
  const int32_t id = room_->tiles[1].id;
  room_->SortTilesByDepth();
  EXPECT_EQ(room_->FindTileById(id), 0);
  room_->ShiftTileLayer(5, 10, 0);
  EXPECT_EQ(room_->FindTileInLayerAt(5, 10, 0), 0);
  EXPECT_EQ(room_->FindTileInLayerAt(5, 26, 0), -1);
  EXPECT_EQ(room_->DeleteTileLayer(-5), 1);
  EXPECT_EQ(room_->FindTileById(id), 0);
}

}  // namespace
