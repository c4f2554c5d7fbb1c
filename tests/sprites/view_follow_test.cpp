// Views that follow an instance: borders, centring, speed limits, the room's
// edges, and the view mappings they leave for the game window.
#include <gtest/gtest.h>

#include <memory>

#include "core/world/instance.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/world/room_instances.h"
#include "core/loop/loop_state.h"
#include "core/loop/game_window.h"
#include "core/drawing/room_draw.h"

namespace {

struct FollowRoom {
  CRoom room;
  CRoomInstances list;
  std::unique_ptr<CInstance> inst;
  CView& view = *room.views[0];

  explicit FollowRoom(int32_t object) {
    room.width = 1000;
    room.height = 800;
    room.views_enabled = true;
    view.visible = true;
    view.wview = 200;
    view.hview = 150;
    view.hborder = 32;
    view.vborder = 32;
    inst = std::make_unique<CInstance>(100123, 0, 0, object);
    list.Add(inst.get());
    g_loop.current_room = &room;
    SetCurrentRoomInstances(&list);
  }
  ~FollowRoom() {
    g_loop.current_room = nullptr;
    SetCurrentRoomInstances(nullptr);
  }
  void At(double x, double y) {
    inst->x = x;
    inst->y = y;
    ViewFollow();
  }
};

}  // namespace

TEST(ViewFollow, BordersCentringAndRoomEdges) {
  FollowRoom r(-1);
  r.view.object = 100123;  // by instance id
  r.view.xview = 100;
  r.view.yview = 100;
  r.At(250, 200);  // inside the borders: nothing moves
  EXPECT_EQ(r.view.xview, 100);
  EXPECT_EQ(r.view.yview, 100);
  r.At(290.5, 120);  // round half to even: 290; past the right border by 22
  EXPECT_EQ(r.view.xview, 122);
  EXPECT_EQ(r.view.yview, 88);  // above the top border
  r.At(5, 5);  // kept inside the room
  EXPECT_EQ(r.view.xview, 0);
  EXPECT_EQ(r.view.yview, 0);
  r.At(995, 795);
  EXPECT_EQ(r.view.xview, 800);
  EXPECT_EQ(r.view.yview, 650);
  // A border of half the view or more centres the view.
  r.view.hborder = 100;
  r.At(500, 700);
  EXPECT_EQ(r.view.xview, 400);
  // A room smaller than the view: the view ends at a negative position.
  r.room.width = 150;
  r.At(60, 700);
  EXPECT_EQ(r.view.xview, -50);
  // The mapping follows the view.
  const RViewMapping& m = g_window.view_mappings[0];
  EXPECT_TRUE(m.active);
  EXPECT_EQ(m.view_x, -50);
  EXPECT_EQ(m.view_width, 200);
  EXPECT_FALSE(g_window.view_mappings[1].active);
}

TEST(ViewFollow, SpeedLimitsMissingTargetsAndViewsOff) {
  const int32_t object = AddObject();
  FollowRoom r(object);
  r.view.object = object;
  r.view.hspeed = 3;
  r.view.vspeed = -1;
  r.At(100, 100);
  EXPECT_EQ(r.view.xview, 0);
  r.At(282, 400);  // 50 past the border: 3 per step horizontally, unlimited vertically
  EXPECT_EQ(r.view.xview, 3);
  EXPECT_EQ(r.view.yview, 400 + 32 - 150);
  r.At(282, 400);
  EXPECT_EQ(r.view.xview, 6);
  // A destroyed instance is not followed; nor is an object without instances.
  r.inst->marked_destroyed = true;
  r.At(900, 400);
  EXPECT_EQ(r.view.xview, 6);
  r.view.object = object + 1000;
  r.inst->marked_destroyed = false;
  r.At(900, 400);
  EXPECT_EQ(r.view.xview, 6);
  // Views off clear the mappings.
  r.room.views_enabled = false;
  ViewFollow();
  EXPECT_FALSE(g_window.view_mappings[0].active);
}
