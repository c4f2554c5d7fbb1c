// The actions that create, change and destroy instances and change the
// calling instance's sprite and drawing.
#include "core/events/event_types.h"
#include "tests/actions/action_world.h"

namespace actiontest {
namespace {

// True when any error contains the text as a substring; an empty list gives false.
bool Reported(const std::vector<std::string>& errors, const std::string& text) {
  for (const std::string& e : errors)
    if (e.find(text) != std::string::npos) return true;
  return false;
}

class InstanceActions : public ActionWorld {};

TEST_F(InstanceActions, CreatedInstancesRunTheirCreateEventBeforeTheNextAction) {
  ObjectBuilder spawner, child;
  // The spawner's create event runs four actions in order: a relative child at (10, 20), a note of
  // how many children exist so far, a child with motion, and a create for object 6.6, which rounds
  // to the missing object 7.
  spawner.On(kEventTypeCreate, 0, Call("action_create_object", {{0, "1"}, {0, "10"}, {0, "20"}}, false, true))
      .On(kEventTypeCreate, 0, Code("global.seen_after_first = global.made;"))
      .On(kEventTypeCreate, 0,
          Call("action_create_object_motion", {{0, "1"}, {0, "5"}, {0, "6"}, {0, "4"}, {0, "90"}}))
      .On(kEventTypeCreate, 0, Call("action_create_object", {{0, "6.6"}, {0, "0"}, {0, "0"}}));
  child.On(kEventTypeCreate, 0,
           Code("global.made += 1; global.other_is_self = (other.id == id); global.cx = x; global.cy = y;"
                "global.cspeed = speed; global.cdir = direction;"));
  AddObject("spawner", spawner);
  AddObject("child", child);
  Place(AddRoom("r"), 0, 100, 50, "global.made = 0;");
  Start();
  // A count of 1 after the first action shows the child's create event ran before the spawner's
  // next action.
  EXPECT_EQ(GlobalReal("seen_after_first"), 1);
  // Inside the child's create event, other is the child itself.
  EXPECT_EQ(GlobalReal("other_is_self"), 1);
  // Two children only: the create for object 7 makes no instance.
  EXPECT_EQ(GlobalReal("made"), 2);
  // The second child was made at (5, 6), not relative, with its motion set
  // before its create event ran.
  EXPECT_EQ(GlobalReal("cx"), 5);
  EXPECT_EQ(GlobalReal("cy"), 6);
  EXPECT_EQ(GlobalReal("cspeed"), 4);
  EXPECT_EQ(GlobalReal("cdir"), 90);
  // The spawner and its two children.
  ASSERT_EQ(Room().InstanceCount(), 3);
  // (100 + 10, 50 + 20) = (110, 70).
  EXPECT_EQ(Inst(1).x, 110);  // relative: self's position added
  EXPECT_EQ(Inst(1).y, 70);
  auto errors = TakeErrors();
  EXPECT_TRUE(Reported(errors, "Creating instance for non-existing object: 7"));
}

TEST_F(InstanceActions, RandomCreationChoosesOnlyExistingObjects) {
  ObjectBuilder a, b;
  AddObject("a", a);
  AddObject("b", b);
  Place(AddRoom("r"), 0, 0, 0);
  Start();
  for (int n = 0; n < 20; ++n)
    Do("action_create_object_random", &Inst(0), {R(-1), R(7), R(1), R(-1), R(3), R(4)}, true);
  ASSERT_EQ(Room().InstanceCount(), 21);
  for (int32_t i = 1; i < 21; ++i) {
    EXPECT_EQ(Inst(i).object_index, 1);
    EXPECT_EQ(Inst(i).x, 3);
  }
  // With no candidate naming an existing object, nothing is made and no error is reported.
  Do("action_create_object_random", &Inst(0), {R(-1), R(-1), R(9), R(-4), R(0), R(0)});
  EXPECT_EQ(Room().InstanceCount(), 21);
  EXPECT_TRUE(TakeErrors().empty());
  // Both existing objects come up.
  int seen[2] = {0, 0};
  // Candidates 0 and 1 with two -1 entries; over 60 draws each existing object should come up more
  // than 10 times.
  for (int n = 0; n < 60; ++n) Do("action_create_object_random", &Inst(0), {R(0), R(1), R(-1), R(-1), R(0), R(0)});
  // seen is indexed by object_index, which here can only be 0 or 1.
  for (int32_t i = 21; i < Room().InstanceCount(); ++i) ++seen[Inst(i).object_index];
  EXPECT_GT(seen[0], 10);
  EXPECT_GT(seen[1], 10);
}

TEST_F(InstanceActions, DestroyingRunsTheDestroyEventFirst) {
  // An 8 x 8 square sprite for both objects, used by the position-based kill below.
  game_.sprites.push_back(WEntry<CSprite>{true, "square", looptest::SquareSprite(8)});
  ObjectBuilder victim, other;
  victim.Sprite(0).On(kEventTypeDestroy, 0,
                      Code("global.destroyed += 1; global.alive_in_destroy = instance_exists(id);"));
  other.Sprite(0).On(kEventTypeDestroy, 0, Code("global.other_destroyed += 1;"));
  AddObject("victim", victim);
  AddObject("bystander", other);
  const int32_t r = AddRoom("r");
  Place(r, 0, 0, 0, "global.destroyed = 0; global.other_destroyed = 0;");
  Place(r, 1, 40, 40);
  Place(r, 1, 80, 80);
  Start();
  Do("action_kill_object", &Inst(0), {});
  EXPECT_EQ(GlobalReal("destroyed"), 1);
  // During its own destroy event the instance still exists.
  EXPECT_EQ(GlobalReal("alive_in_destroy"), 1);
  EXPECT_TRUE(Inst(0).marked_destroyed);
  // The instance is only marked; the count stays at 3.
  EXPECT_EQ(Room().InstanceCount(), 3);  // freed by the room later
  // Relative: (2, 2) from self at (40, 40) hits the instance there only.
  Do("action_kill_position", &Inst(1), {R(2), R(2)}, true);
  EXPECT_EQ(GlobalReal("other_destroyed"), 1);
  EXPECT_TRUE(Inst(1).marked_destroyed);
  EXPECT_FALSE(Inst(2).marked_destroyed);
}

TEST_F(InstanceActions, ChangingObjectRunsEventsOnlyWhenAsked) {
  ObjectBuilder from, to;
  from.On(kEventTypeDestroy, 0, Code("global.destroys += 1;"));
  to.On(kEventTypeCreate, 0, Code("global.creates += 1;"));
  AddObject("from", from);
  AddObject("to", to);
  Place(AddRoom("r"), 0, 0, 0, "global.destroys = 0; global.creates = 0;");
  Place(0, 0, 10, 0);
  Start();
  // A second argument of 0.4 runs no events; below, 1 runs the old object's destroy event and the
  // new object's create event.
  Do("action_change_object", &Inst(0), {R(1), R(0.4)});
  EXPECT_EQ(GlobalReal("destroys"), 0);
  EXPECT_EQ(GlobalReal("creates"), 0);
  Do("action_change_object", &Inst(1), {R(1), R(1)});
  EXPECT_EQ(GlobalReal("destroys"), 1);
  EXPECT_EQ(GlobalReal("creates"), 1);
}

TEST_F(InstanceActions, SpriteAndDrawingSettings) {
  game_.sprites.push_back(WEntry<CSprite>{true, "a", looptest::SquareSprite(8)});
  game_.sprites.push_back(WEntry<CSprite>{true, "b", looptest::SquareSprite(4)});
  ObjectBuilder o;
  o.Sprite(0);
  AddObject("o", o);
  Place(AddRoom("r"), 0, 0, 0);
  Start();
  CInstance& i = Inst(0);
  // Scales are set first so the next call shows which settings keep them.
  i.image_xscale = 3, i.image_yscale = 2;
  Do("action_set_sprite", &i, {R(1), R(0)});
  EXPECT_EQ(i.sprite_index, 1);
  EXPECT_EQ(i.image_xscale, 3);  // scale 0 keeps both scales
  EXPECT_EQ(i.image_yscale, 2);
  // A nonzero scale sets both scales to it.
  Do("action_set_sprite", &i, {R(0), R(0.5)});
  EXPECT_EQ(i.image_xscale, 0.5);
  EXPECT_EQ(i.image_yscale, 0.5);

  i.image_index = 0.75;
  // Arguments are sprite, image and image speed.
  Do("action_sprite_set", &i, {R(1), R(-1), R(0.25)});
  EXPECT_EQ(i.sprite_index, 1);
  EXPECT_EQ(i.image_index, 0.75);  // -1 keeps the image
  EXPECT_EQ(i.image_speed, 0.25);
  // An image of 0 does set image_index, unlike -1.
  Do("action_sprite_set", &i, {R(1), R(0), R(2)});
  EXPECT_EQ(i.image_index, 0);

  struct Case {
    double mirror, want_x, want_y;
  } cases[] = {{0, 2, 1}, {1, -2, 1}, {2, 2, -1}, {3, -2, -1}, {1.5, 2, 1}, {4, 2, 1}};
  for (const Case& c : cases) {
    Do("action_sprite_transform", &i, {R(2), R(1), R(30), R(c.mirror)});
    EXPECT_EQ(i.image_xscale, c.want_x) << c.mirror;
    EXPECT_EQ(i.image_yscale, c.want_y) << c.mirror;
    EXPECT_EQ(i.image_angle, 30);
  }

  Do("action_sprite_color", &i, {R(255.6), R(1.5)});
  // The colour 255.6 is rounded to 256.
  EXPECT_EQ(i.image_blend, 256u);
  EXPECT_EQ(i.image_alpha, 1.5);  // not clamped
}

TEST_F(InstanceActions, MissingSoundsAreReported) {
  ObjectBuilder o;
  AddObject("o", o);
  Place(AddRoom("r"), 0, 0, 0);
  Start();
  Do("action_sound", &Inst(0), {R(3), R(1)});
  Do("action_end_sound", &Inst(0), {R(-1), R(0)});
  // Asking about a missing sound answers 0 and reports nothing: two errors, not three.
  EXPECT_EQ(Ask("action_if_sound", &Inst(0), {R(3)}), 0);
  auto errors = TakeErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Trying to play non-existing sound."), std::string::npos);
  EXPECT_NE(errors[1].find("Trying to stop non-existing sound."), std::string::npos);
}

}  // namespace
}  // namespace actiontest
