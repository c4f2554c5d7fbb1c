// The instance variables: value conversions, alarms, motion kept consistent,
// sprite-derived values and the setters with side effects.
#include <cmath>

#include "tests/support/fixtures/vars_fixture.h"

namespace varstest {
namespace {

using InstanceVars = VarsTest;

TEST_F(InstanceVars, BooleanFieldsNeedARoundedOneOrMore) {
  const struct {
    double value;
    bool stored;
  } cases[] = {{0.5, false}, {0.51, true}, {0.6, true}, {1.5, true}, {2, true}, {-1, false}, {0, false},
               {2.5, true}, {1e300, true}, {NAN, false}};
  for (const auto& c : cases) {
    // Starting each case from the opposite value makes every case prove that Set actually wrote
    // the field.
    self_->solid = !c.stored;
    ASSERT_TRUE(Set("solid", RValue(c.value)));
    EXPECT_EQ(self_->solid, c.stored) << c.value;
    EXPECT_EQ(Get("solid").real, c.stored ? 1.0 : 0.0) << c.value;
  }
  Exec("timeline_loop = 0.5; visible = 0.5; persistent = 3");
  EXPECT_FALSE(self_->timeline_loop);
  EXPECT_FALSE(self_->visible);
  EXPECT_TRUE(self_->persistent);
}

// Integer fields round halves to even, so 2.5 becomes 2 and 3.5 becomes 4. They keep only the low
// 32 bits. image_blend reads back unsigned, so -1 reads 4294967295. 4294967298 wraps to 2.
TEST_F(InstanceVars, IntegersRoundHalvesToEvenAndKeepTheLow32Bits) {
  Exec("timeline_index = 2.5; path_endaction = 3.5");
  EXPECT_EQ(self_->timeline_index, 2);
  EXPECT_EQ(self_->path_endaction, 4);
  Exec("image_blend = -1");
  EXPECT_EQ(Real("image_blend"), 4294967295.0);
  Exec("image_blend = 16777215");
  EXPECT_EQ(Real("image_blend"), 16777215.0);
  Exec("timeline_index = 4294967298");  // 2^32 + 2
  EXPECT_EQ(self_->timeline_index, 2);
}

// Setters use only the value's real part. The string carrying real 7 sets x to 7, and the "abc"
// value leaves depth at 0.
TEST_F(InstanceVars, SettersTakeTheRealPartWhateverTheKind) {
  RValue text("12");
  text.real = 7;  // the real part a string value happens to carry
  ASSERT_TRUE(Set("x", text));
  EXPECT_EQ(self_->x, 7);
  ASSERT_TRUE(Set("depth", RValue("abc")));
  EXPECT_EQ(self_->depth, 0);
}

// alarm holds twelve entries at flat indices 0 to 11. Any other flat index lands on alarm 0,
// including 12, 20, -1 and [1, 0], which flattens to 32000. 7.5 rounds to 8. alarm[11] and
// alarm[1] still read -1 because they were never set.
TEST_F(InstanceVars, AlarmIndicesOutsideTheTwelveMeanAlarmZero) {
  Exec("alarm[3] = 7.5; alarm[12] = 5");
  EXPECT_EQ(self_->alarm[3], 8);
  EXPECT_EQ(self_->alarm[0], 5);
  EXPECT_EQ(Real("alarm[20]"), 5);
  EXPECT_EQ(Real("alarm[1, 0]"), 5);  // flat index 32000
  EXPECT_EQ(Get("alarm", -1).real, 5);
  EXPECT_EQ(Real("alarm[11]"), -1);
  // 32000 * 2 + 1 is the flat index of [2, 1]. It lies outside 0 to 11, so it writes alarm 0.
  ASSERT_TRUE(Set("alarm", RValue(9.0), 32000 * 2 + 1));
  EXPECT_EQ(self_->alarm[0], 9);
  EXPECT_EQ(self_->alarm[1], -1);
  // Plain variables ignore the index altogether.
  Exec("x[3] = 40");
  EXPECT_EQ(self_->x, 40);
  EXPECT_EQ(Real("x[5]"), 40);
}

// Setting hspeed or vspeed recomputes speed and direction, and setting direction or speed
// recomputes hspeed and vspeed. A positive vspeed points down: 3, 4 gives speed 5 and a direction
// of 360 minus 53.13 degrees. Direction 90 with speed 2 gives vspeed -2. 370 wraps to 10.
TEST_F(InstanceVars, MotionStaysConsistentThroughTheVariables) {
  Exec("hspeed = 3; vspeed = 4");
  EXPECT_EQ(Real("speed"), 5);
  EXPECT_NEAR(Real("direction"), 360 - std::atan2(4.0, 3.0) * 180 / M_PI, 1e-9);

  Exec("direction = 90; speed = 2");
  EXPECT_EQ(self_->hspeed, 0);
  EXPECT_EQ(self_->vspeed, -2);

  Exec("direction = 370");
  EXPECT_NEAR(self_->direction, 10, 1e-12);
  EXPECT_NEAR(self_->hspeed, 2 * std::cos(10 * M_PI / 180), 1e-9);
  EXPECT_NEAR(self_->vspeed, -2 * std::sin(10 * M_PI / 180), 1e-9);

  // An unchanged value changes nothing, derived values included.
  self_->hspeed = 123;
  Exec("direction = direction");
  EXPECT_EQ(self_->hspeed, 123);

  // With hspeed already 0, setting vspeed to 0 makes speed 0 and direction 0. Setting speed 0
  // directly keeps direction 90. -90 reads back as 270.
  Exec("direction = 90; speed = 3; vspeed = 0");
  EXPECT_EQ(self_->direction, 0);
  EXPECT_EQ(self_->speed, 0);
  Exec("direction = 90; speed = 3; speed = 0");
  EXPECT_EQ(self_->direction, 90);
  Exec("direction = -90");
  EXPECT_EQ(Real("direction"), 270);
}

// A 32 by 32 sprite with origin 0, 0 placed at 10, 20 spans 10 to 41 and 20 to 51, since right and
// bottom are the last covered pixel. Setting x and y leaves xprevious at 0.
TEST_F(InstanceVars, PositionAndImageSettersMoveTheBoundingBox) {
  const int32_t sprite = AddSprite(32, 32, 0, 0);
  Exec("sprite_index = " + std::to_string(sprite) + "; x = 10; y = 20");
  EXPECT_EQ(Real("bbox_left"), 10);
  EXPECT_EQ(Real("bbox_right"), 41);
  EXPECT_EQ(Real("bbox_top"), 20);
  EXPECT_EQ(Real("bbox_bottom"), 51);
  EXPECT_EQ(self_->xprevious, 0);  // moving does not touch the previous position

  Exec("x = 0; y = 0; image_xscale = -1");
  // With image_xscale -1 the box mirrors to -33 through 0. A 45-degree turn gives 0 to 44 across
  // and -22 to 22 down. image_yscale 2 makes the bottom 63.
  EXPECT_EQ(self_->BoundingBox().left, -33);
  EXPECT_EQ(self_->BoundingBox().right, 0);
  Exec("image_xscale = 1; image_angle = 45");
  EXPECT_EQ(self_->BoundingBox().left, 0);
  EXPECT_EQ(self_->BoundingBox().right, 44);
  EXPECT_EQ(self_->BoundingBox().top, -22);
  EXPECT_EQ(self_->BoundingBox().bottom, 22);
  Exec("image_angle = 0; image_yscale = 2");
  EXPECT_EQ(self_->BoundingBox().bottom, 63);

  // A mask that does not exist leaves the box at -100000; -1 falls back to the sprite.
  Exec("mask_index = 99");
  EXPECT_EQ(self_->BoundingBox().left, -100000);
  Exec("mask_index = -1");
  EXPECT_EQ(self_->BoundingBox().left, 0);
}

// Sprite sizes and offsets are the sprite's values times the scales. So 32 × -2 = -64, 16 × 0.5 =
// 8, 4 × -2 = -8, and 6 × 0.5 = 3. image_number is the frame count, 3. The mask does not change
// these values. With no sprite they read 0.
TEST_F(InstanceVars, SpriteSizesComeFromSpriteIndexAndTheScales) {
  EXPECT_EQ(Real("sprite_width"), 0);  // no sprite
  EXPECT_EQ(Real("image_number"), 0);
  const int32_t sprite = AddSprite(32, 16, 4, 6, 3);
  const int32_t mask = AddSprite(8, 8, 0, 0);
  Exec("sprite_index = " + std::to_string(sprite) + "; mask_index = " + std::to_string(mask) +
       "; image_xscale = -2; image_yscale = 0.5");
  EXPECT_EQ(Real("sprite_width"), -64);
  EXPECT_EQ(Real("sprite_height"), 8);
  EXPECT_EQ(Real("sprite_xoffset"), -8);
  EXPECT_EQ(Real("sprite_yoffset"), 3);
  EXPECT_EQ(Real("image_number"), 3);

  // A frame the new sprite does not have goes back to 0; one it has stays.
  Exec("image_index = 2.7; sprite_index = " + std::to_string(mask));
  EXPECT_EQ(self_->image_index, 0);
  // The sprite has three frames, so 2.7 is within it and stays when the same sprite is assigned
  // again.
  Exec("sprite_index = " + std::to_string(sprite) + "; image_index = 2.7; sprite_index = " + std::to_string(sprite));
  EXPECT_EQ(self_->image_index, 2.7);
}

// image_single reads -1 while the animation runs. Setting it to 3 sets image_index to 3 and
// image_speed to 0, and then it reads 3. Setting it to -1 sets image_speed to 1, keeps the index,
// and reads -1 again.
TEST_F(InstanceVars, ImageSingleStopsAndRestartsTheAnimation) {
  Exec("image_index = 1; image_speed = 0.5");
  EXPECT_EQ(Real("image_single"), -1);
  Exec("image_single = 3");
  EXPECT_EQ(self_->image_index, 3);
  EXPECT_EQ(self_->image_speed, 0);
  EXPECT_EQ(Real("image_single"), 3);
  Exec("image_single = -1");
  EXPECT_EQ(self_->image_speed, 1);
  EXPECT_EQ(self_->image_index, 3);
  EXPECT_EQ(Real("image_single"), -1);
}

// Both path positions are clamped to 0 through 1, so 1.5 becomes 1 and -0.25 becomes 0. path_speed
// keeps its negative value.
TEST_F(InstanceVars, PathPositionsAreClampedAndPathSpeedIsNot) {
  Exec("path_position = 1.5; path_positionprevious = -0.25; path_speed = -4");
  EXPECT_EQ(self_->path_position, 1);
  EXPECT_EQ(self_->path_positionprevious, 0);
  EXPECT_EQ(self_->path_speed, -4);
  Exec("path_position = 0.25");
  EXPECT_EQ(Real("path_position"), 0.25);
}

// Both (id).x and with (id) change only the second instance. self_ keeps x 0 and alarm[2] -1.
TEST_F(InstanceVars, OtherAndTargetsReachTheirOwnInstance) {
  CInstance* second = room_->AddInstance(object_, 5, 5);
  Exec("(" + std::to_string(second->id) + ").x = 50; with (" + std::to_string(second->id) + ") alarm[2] = 4");
  EXPECT_EQ(second->x, 50);
  EXPECT_EQ(second->alarm[2], 4);
  EXPECT_EQ(self_->x, 0);
  EXPECT_EQ(self_->alarm[2], -1);
}

// Arithmetic on built-in variables reads through the getters and stores
// through the setters, so derived values follow; what a real cannot do
// (a string, a division by 0, a read-only variable) fails as before and
// stores nothing.
TEST_F(InstanceVars, ArithmeticOnBuiltinVariablesUsesTheirAccessors) {
  // speed /= 4 reads 2 through the getter and stores 0.5 through the setter. This recomputes
  // vspeed as -0.5 from direction 90. Later, hspeed 2 minus 1 with vspeed 0 gives speed 1 and
  // direction 0.
  Exec("x = 3; x += 2; y = 4; y *= x; hspeed = 3; hspeed -= 1; direction = 90; speed = 2; speed /= 4");
  EXPECT_EQ(self_->x, 5);
  EXPECT_EQ(self_->y, 20);
  EXPECT_DOUBLE_EQ(self_->vspeed, -0.5);
  EXPECT_DOUBLE_EQ(self_->speed, 0.5);
  Exec("hspeed = 2; vspeed = 0; hspeed -= 1");
  EXPECT_EQ(self_->speed, 1);
  EXPECT_EQ(self_->direction, 0);
  const struct {
    const char* source;
    const char* error;
  } failures[] = {
      {"x += 'a'", "Wrong type of arguments to +."},
      {"x /= 0", "Division by 0."},
      {"instance_count += 1", "Cannot assign to the variable"},
      {"instance_count = 1", "Cannot assign to the variable"},
      {"if (room_caption) x = 9", "Expression expected"},
      {"if (x - room_caption > 0) x = 9", "Wrong type of arguments to -."},
  };
  for (const auto& c : failures) {
    // x and room_caption are reset before each case, so x still being 2 shows that the failing
    // statement stored nothing.
    Exec("x = 2; room_caption = 'c'");
    const RRun run = Run(c.source);
    EXPECT_FALSE(run.ok) << c.source;
    EXPECT_NE(run.text.find(c.error), std::string::npos) << c.source << ": " << run.text;
    EXPECT_EQ(self_->x, 2) << c.source;
  }
  // A string built-in takes the general route; conditions read reals.
  Exec("room_caption = 'a'; room_caption += 'b'; if (x > 1 && y >= 20 || speed < 0) depth = x + y");
  EXPECT_EQ(Eval("room_caption").Str(), "ab");
  // x is 2 and y is 20 here, so the condition holds and depth gets 2 + 20 = 22.
  EXPECT_EQ(self_->depth, 22);
  // other is the instance that ran the with statement.
  CInstance* second = room_->AddInstance(object_, 5, 5);
  // Inside with, self is second (x 5) and other is self_ (x 2). other.x += 10 makes self_ 12, and
  // then second's x becomes 5 - 12 = -7.
  Exec("with (" + std::to_string(second->id) + ") { other.x += 10; x -= other.x }");
  EXPECT_EQ(self_->x, 12);
  EXPECT_EQ(second->x, -7);
}

}  // namespace
}  // namespace varstest
