/*
 * Covers the rooms section and the tables built from it. Rooms are round-tripped with their
 * background layers, views, instance records and tiles, along with the instance and tile id
 * counters stored in g_run. Stretched layers get scales from the room and background sizes. Tests
 * also cover room-table names and additions, and neighbour lookups driven by the room order
 * section. Each test first loads two objects, so the object indices 0 and 1 used by rooms exist.
 */
#include <gtest/gtest.h>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/resource_table.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/resources/room_table.h"
#include "core/loop/run_state.h"
#include "graphics/bitmap.h"
#include "tests/support/fixtures/logic_fixtures.h"

namespace {

void LoadTwoObjects() {
  CStream s = Written([](CStream& w) {
    WriteObjectsSection(w, {Entry("a", std::make_shared<CObject>()), Entry("b", std::make_shared<CObject>())});
  });
  ASSERT_TRUE(LoadObjects(s));
}

// Sets many fields away from their defaults so the round trip can tell them apart; the fields left
// alone are checked for their defaults.
std::shared_ptr<CRoom> SampleRoom() {
  auto r = std::make_shared<CRoom>();
  r->caption = "Level 1";
  r->width = 800;
  r->height = 600;
  r->speed = 60;
  r->persistent = true;
  r->background_color = 0x123456;
  r->show_color = false;
  r->creation_code = "score = 0;";
  CBack& b = *r->GetBack(7);
  b.visible = b.foreground = true;
  b.background = 4;  // no such background: stretching leaves the scales
  b.x = -16;
  b.y = 32;
  b.htiled = false;
  b.hspeed = 2;
  b.vspeed = -3;
  b.stretch = true;
  r->views_enabled = true;
  CView& v = *r->GetView(1);
  // The expectations below read wview, hborder, vspeed and object back from this list by position.
  v = CView{true, 10, 20, 320, 240, 5, 6, 640, 480, 0, 64, 48, 4, 5, 100007};
  // Each record is x, y, object, id and creation code, matching the fields checked after loading.
  r->instance_records = {{16, 32, 1, 100005, "hp = 3;"}, {-8, 0, 0, 100006, ""}};
  RTile t;
  t.x = 64;
  t.y = 96;
  t.background = 2;
  t.left = 16;
  t.top = 0;
  t.width = t.height = 16;
  t.depth = -1000;
  t.id = 10000004;
  r->tiles = {t};
  return r;
}

TEST(RoomSection, RoundTripOfTheRoomRecordAndTheIdCounters) {
  LoadTwoObjects();
  CStream s = Written([](CStream& w) {
    // 100006 and 10000004 are the last instance and tile ids; loading copies them into g_run.
    WriteRoomsSection(w, {Entry("rm_first", SampleRoom()), Missing<CRoom>(), Entry("rm_last", std::make_shared<CRoom>())},
                      100006, 10000004);
  });
  ASSERT_TRUE(LoadRooms(s));
  EXPECT_EQ(s.Remaining(), 0u);
  EXPECT_EQ(g_run.LastInstanceId, 100006);
  EXPECT_EQ(g_run.LastTileId, 10000004);
  ASSERT_EQ(GetRoomCount(), 3);
  const CRoom* r = GetRoom(0);
  EXPECT_EQ(r->caption, "Level 1");
  EXPECT_EQ(r->width, 800);
  EXPECT_EQ(r->height, 600);
  EXPECT_EQ(r->speed, 60);
  EXPECT_TRUE(r->persistent);
  EXPECT_EQ(r->background_color, 0x123456);
  EXPECT_FALSE(r->show_color);
  EXPECT_EQ(r->creation_code, "score = 0;");

  const CBack& b = *r->backgrounds[7];
  EXPECT_TRUE(b.visible && b.foreground && b.stretch);
  EXPECT_FALSE(b.htiled);
  // vtiled was never set, so it keeps its default of true.
  EXPECT_TRUE(b.vtiled);
  EXPECT_EQ(b.background, 4);
  EXPECT_DOUBLE_EQ(b.x, -16);
  EXPECT_DOUBLE_EQ(b.vspeed, -3);
  EXPECT_DOUBLE_EQ(b.xscale, 1);  // stretching a missing background keeps scale 1
  EXPECT_DOUBLE_EQ(b.yscale, 1);
  // Blend and alpha keep their defaults of white and 1.
  EXPECT_EQ(b.blend, 0xFFFFFF);
  EXPECT_DOUBLE_EQ(b.alpha, 1);

  EXPECT_TRUE(r->views_enabled);
  const CView& v = *r->views[1];
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.wview, 320);
  EXPECT_EQ(v.hborder, 64);
  EXPECT_EQ(v.vspeed, 5);
  EXPECT_EQ(v.object, 100007);
  // View 0 was not touched and stays invisible.
  EXPECT_FALSE(r->views[0]->visible);

  ASSERT_EQ(r->instance_records.size(), 2u);
  EXPECT_EQ(r->instance_records[0].object, 1);
  // The tile below likewise keeps its stored id and gets the default visibility, scale and blend.
  EXPECT_EQ(r->instance_records[0].id, 100005);  // the stored id, not a new one
  EXPECT_EQ(r->instance_records[0].creation_code, "hp = 3;");
  EXPECT_EQ(r->instance_records[1].x, -8);
  ASSERT_EQ(r->tiles.size(), 1u);
  const RTile& t = r->tiles[0];
  EXPECT_DOUBLE_EQ(t.depth, -1000);
  EXPECT_EQ(t.id, 10000004);
  EXPECT_EQ(t.left, 16);
  EXPECT_TRUE(t.visible);
  EXPECT_DOUBLE_EQ(t.xscale, 1);
  EXPECT_EQ(t.blend, 0xFFFFFF);

  // An untouched room keeps its defaults through the round trip: speed 30, colour 0xC0C0C0, and
  // view hspeed -1.
  const CRoom* d = GetRoom(2);
  EXPECT_EQ(d->speed, 30);
  EXPECT_EQ(d->background_color, 0xC0C0C0);
  EXPECT_EQ(d->views[0]->hspeed, -1);
}

// A stretched layer fills the room with its image; a side without pixels
// keeps scale 1.
TEST(RoomSection, StretchedLayersScaleToTheRoom) {
  // Worked example: a 200x100 image in an 800x600 room gives xscale 800/200 = 4 and yscale 600/100
  // = 6.
  auto picture = std::make_shared<CBackground>();
  picture->image = TBitmap32::CreateSized(200, 100);
  auto empty = std::make_shared<CBackground>();
  // A 0x0 image has no pixels to divide by, so its stretched layer stays at scale 1.
  empty->image = TBitmap32::CreateSized(0, 0);
  CStream bg = Written([&](CStream& w) { WriteBackgroundsSection(w, {Entry("pic", picture), Entry("none", empty)}); });
  ASSERT_TRUE(LoadBackgrounds(bg));
  LoadTwoObjects();
  auto room = std::make_shared<CRoom>();
  room->width = 800;
  room->height = 600;
  // Layers 0 and 1 are stretched; layer 2 uses the same picture unstretched to show that scaling
  // needs the flag.
  for (int i : {0, 1, 2}) room->GetBack(i)->stretch = i != 2;
  room->GetBack(0)->background = 0;
  room->GetBack(1)->background = 1;
  room->GetBack(2)->background = 0;
  CStream s = Written([&](CStream& w) { WriteRoomsSection(w, {Entry("r", room)}, 100000, 10000000); });
  ASSERT_TRUE(LoadRooms(s));
  const CRoom* r = GetRoom(0);
  EXPECT_DOUBLE_EQ(r->backgrounds[0]->xscale, 4);
  EXPECT_DOUBLE_EQ(r->backgrounds[0]->yscale, 6);
  EXPECT_DOUBLE_EQ(r->backgrounds[1]->xscale, 1);
  EXPECT_DOUBLE_EQ(r->backgrounds[1]->yscale, 1);
  EXPECT_DOUBLE_EQ(r->backgrounds[2]->xscale, 1);  // not stretched
  // The background table is global, so it is cleared to keep these images out of later tests.
  BackgroundTable().Clear();
}

// Names are matched exactly ("One" finds index 2, not "one"), and the empty slot's name is never
// found. Both the empty slot and index -1 read "<undefined>". AddRoom appends after the five
// slots, and the new index goes into the generated name.
TEST(RoomTable, EmptySlotsNamesAndAdditions) {
  LoadTwoObjects();
  CStream s = Written([](CStream& w) {
    WriteRoomsSection(w, {Entry("one", std::make_shared<CRoom>()), Missing<CRoom>(), Entry("One", std::make_shared<CRoom>()),
                          Entry("x", std::make_shared<CRoom>()), Entry("y", std::make_shared<CRoom>())},
                      100000, 10000000);
  });
  ASSERT_TRUE(LoadRooms(s));
  EXPECT_FALSE(RoomExists(1));
  EXPECT_EQ(GetRoomName(1), "<undefined>");
  EXPECT_EQ(GetRoomName(-1), "<undefined>");
  EXPECT_EQ(FindRoomByName(""), -1);
  EXPECT_EQ(FindRoomByName("One"), 2);
  EXPECT_EQ(AddRoom(), 5);
  EXPECT_EQ(GetRoomName(5), "__newroom5");
}

TEST(RoomOrder, NeighboursFollowTheOrder) {
  LoadTwoObjects();
  CStream rooms = Written([](CStream& w) {
    // All three entries share one room object; only their slots matter here.
    std::vector<WEntry<CRoom>> three(3, Entry("r", std::make_shared<CRoom>()));
    WriteRoomsSection(w, three, 100000, 10000000);
  });
  ASSERT_TRUE(LoadRooms(rooms));

  // The order {2, 0, 1} makes 2 first and 1 last; neighbours are taken from this order, not from
  // room indices.
  CStream s = Written([](CStream& w) { WriteRoomOrderSection(w, {2, 0, 1}); });
  ASSERT_TRUE(LoadRoomOrder(s));
  EXPECT_EQ(GetFirstRoom(), 2);
  EXPECT_EQ(GetLastRoom(), 1);
  EXPECT_EQ(GetPreviousRoom(0), 2);
  EXPECT_EQ(GetNextRoom(0), 1);
  // The ends of the order and a room not in it (7) have no neighbour and give -1.
  EXPECT_EQ(GetPreviousRoom(2), -1);
  EXPECT_EQ(GetNextRoom(1), -1);
  EXPECT_EQ(GetPreviousRoom(7), -1);
  EXPECT_EQ(GetNextRoom(7), -1);

  // Loading a new order replaces the old one; with a single room, that room is first and has no
  // neighbours.
  CStream single = Written([](CStream& w) { WriteRoomOrderSection(w, {1}); });
  ASSERT_TRUE(LoadRoomOrder(single));
  EXPECT_EQ(GetPreviousRoom(1), -1);
  EXPECT_EQ(GetNextRoom(1), -1);
  EXPECT_EQ(GetFirstRoom(), 1);
}

}  // namespace
