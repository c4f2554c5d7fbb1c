// A live instance: motion kept consistent, bounding boxes, the collision
// tests and path following.
#include <algorithm>
#include <cmath>
#include <random>

#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "tests/support/fixtures/world_fixture.h"

namespace {

using InstanceTest = WorldTest;

TEST_F(InstanceTest, MotionSettersKeepDirectionAndSpeedConsistent) {
  int32_t obj = AddTestObject(-1);
  CInstance* i = Add(obj, 0, 0);

  i->SetHspeed(3);
  i->SetVspeed(4);
  EXPECT_EQ(i->speed, 5.0);
  EXPECT_NEAR(i->direction, 360 - 53.130102354, 1e-6);

  i->SetSpeed(0);
  i->SetHspeed(0);
  i->SetVspeed(0);
  i->SetDirection(90);
  i->SetSpeed(2);
  // Snapping removes the cosine residue.
  EXPECT_EQ(i->hspeed, 0.0);
  EXPECT_EQ(i->vspeed, -2.0);

  // Setting speed 0 keeps the direction; setting vspeed 0 loses it.
  i->SetSpeed(3);
  i->SetSpeed(0);
  EXPECT_EQ(i->direction, 90);
  i->SetSpeed(3);
  i->SetVspeed(0);
  EXPECT_EQ(i->direction, 0);
  EXPECT_EQ(i->speed, 0);

  struct Case {
    double set, read;
  } directions[] = {{-90, 270}, {720, 0}, {450, 90}, {-0.5, 359.5}};
  for (const Case& c : directions) {
    i->SetDirection(c.set);
    EXPECT_DOUBLE_EQ(i->direction, c.read) << c.set;
  }
  // The direction setter reduces but does not snap.
  i->SetDirection(360.00005);
  EXPECT_NEAR(i->direction, 0.00005, 1e-9);
  EXPECT_GT(i->direction, 0);
}

TEST_F(InstanceTest, FrictionStopsAndGravityAccelerates) {
  CInstance* i = Add(AddTestObject(-1), 0, 0);
  i->SetDirection(0);
  i->SetSpeed(2);
  i->friction = 3;
  i->ApplyFrictionAndGravity();
  EXPECT_EQ(i->speed, 0);  // stopped, not reversed
  i->SetSpeed(-2);
  i->friction = 0.5;
  i->ApplyFrictionAndGravity();
  EXPECT_EQ(i->speed, -1.5);
  // A negative friction accelerates.
  i->SetSpeed(1);
  i->friction = -1;
  i->ApplyFrictionAndGravity();
  EXPECT_EQ(i->speed, 2);

  CInstance* g = Add(AddTestObject(-1), 0, 0);
  g->gravity = 0.5;
  g->ApplyFrictionAndGravity();
  g->ApplyFrictionAndGravity();
  EXPECT_EQ(g->vspeed, 1.0);
  EXPECT_EQ(g->direction, 270);
  EXPECT_EQ(g->speed, 1.0);
}

TEST_F(InstanceTest, BoundingBoxesFollowScaleAndAngle) {
  const int32_t spr = AddTestSprite(32, 32, 0, 0);
  CInstance* i = Add(AddTestObject(spr), 0, 0);
  struct Case {
    double xscale, yscale, angle;
    int32_t left, top, right, bottom;
  } cases[] = {
      {1, 1, 0, 0, 0, 31, 31},
      {2, 1, 0, 0, 0, 63, 31},
      {-1, 1, 0, -33, 0, 0, 31},  // edges swapped after rounding
      {1, 1, 45, 0, -22, 44, 22},
      {1, 1, 90, 0, -31, 31, 0},
  };
  for (const Case& c : cases) {
    i->SetXScale(c.xscale);
    i->SetYScale(c.yscale);
    i->SetImageAngle(c.angle);
    EXPECT_EQ(i->BoundingBox().left, c.left) << c.xscale << " " << c.angle;
    EXPECT_EQ(i->BoundingBox().top, c.top) << c.xscale << " " << c.angle;
    EXPECT_EQ(i->BoundingBox().right, c.right) << c.xscale << " " << c.angle;
    EXPECT_EQ(i->BoundingBox().bottom, c.bottom) << c.xscale << " " << c.angle;
  }
  // Without a collision sprite every edge is -100000 and precise tests fail.
  CInstance* none = Add(AddTestObject(-1), 5, 5);
  EXPECT_EQ(none->BoundingBox().left, -100000);
  EXPECT_EQ(none->BoundingBox().bottom, -100000);
  EXPECT_FALSE(none->CollidesWithPoint(true, -100000, -100000));
  // The mask sprite wins over the own sprite.
  none->SetMaskIndex(spr);
  EXPECT_EQ(none->BoundingBox().left, 5);
  EXPECT_EQ(none->BoundingBox().right, 36);
}

// Edges at fractional positions round halves to even, whether the sums are
// exact in a double or not, and at a scale that makes them fractional.
TEST_F(InstanceTest, BoundingBoxEdgesRoundHalvesToEven) {
  CInstance* i = Add(AddTestObject(AddTestSprite(32, 32, 0, 0)), 0, 0);
  struct Case {
    double x, xscale;
    int32_t left, right;
  } cases[] = {
      {0.5, 1, 0, 32},   {1.5, 1, 2, 32},    {-0.5, 1, 0, 30},     {-1.5, 1, -2, 30},
      {2.4999999, 1, 2, 33}, {0.1, 1, 0, 31}, {1e-300, 1, 0, 31}, {-1e-300, 1, 0, 31},
      {0.25, 0.7, 0, 22}, {1e9 + 0.5, 1, 1000000000, 1000000032},
      // A hair below a half, and a position beyond the short way's range.
      {0.5 - 0x1p-40, 1, 0, 31}, {-0.5 + 0x1p-40, 1, 0, 31}, {536870912.25, 1, 536870912, 536870943},
  };
  for (const Case& c : cases) {
    i->SetXScale(c.xscale);
    i->SetPosition(c.x, 0.5);
    EXPECT_EQ(i->BoundingBox().left, c.left) << c.x << " " << c.xscale;
    EXPECT_EQ(i->BoundingBox().right, c.right) << c.x << " " << c.xscale;
    EXPECT_EQ(i->BoundingBox().top, 0);
    EXPECT_EQ(i->BoundingBox().bottom, 32);
  }
}

// The box is worked out when read, but from the sprite data the last setter
// saw: a sprite changed in between counts from the next change on.
TEST_F(InstanceTest, ABoxReadLateIsTheOneItsSetterSaw) {
  const int32_t spr = AddTestSprite(8, 8, 0, 0);
  CInstance* i = Add(AddTestObject(spr), 0, 0);
  i->SetPosition(10, 0);
  i->SetPosition(10, 20);
  GetSprite(spr)->xorigin = 4;
  EXPECT_EQ(i->BoundingBox(), (RBoundingBox{10, 20, 17, 27}));
  i->SetPosition(10, 21);
  EXPECT_EQ(i->BoundingBox(), (RBoundingBox{6, 21, 13, 28}));
  ASSERT_TRUE(DeleteSprite(spr));
  EXPECT_EQ(i->BoundingBox(), (RBoundingBox{6, 21, 13, 28}));
  i->SetPosition(0, 0);
  EXPECT_EQ(i->BoundingBox(), (RBoundingBox{-100000, -100000, -100000, -100000}));
}

TEST_F(InstanceTest, BoxTestsAreHalfOpen) {
  const int32_t spr = AddTestSprite(10, 10, 0, 0);
  CInstance* i = Add(AddTestObject(spr), 10, 20);  // box 10..19 x 20..29
  EXPECT_TRUE(i->CollidesWithPoint(false, 19.99, 29.99));
  EXPECT_FALSE(i->CollidesWithPoint(false, 20, 25));
  EXPECT_FALSE(i->CollidesWithPoint(false, 9.99, 25));
  EXPECT_TRUE(i->CollidesWithRectangle(false, 25, 25, 19.5, 40));  // corners in any order
  EXPECT_FALSE(i->CollidesWithRectangle(false, 20, 25, 30, 40));
  // Shapes that end exactly on the box's left or top edge touch it.
  EXPECT_TRUE(i->CollidesWithRectangle(false, 0, 25, 10, 40));
  EXPECT_FALSE(i->CollidesWithRectangle(false, 0, 25, 9.99, 40));
  EXPECT_TRUE(i->CollidesWithRectangle(false, 12, 0, 15, 20));
  EXPECT_FALSE(i->CollidesWithRectangle(false, 12, 0, 15, 19.99));
  EXPECT_TRUE(i->CollidesWithLine(false, 0, 25, 10, 25));
  EXPECT_TRUE(i->CollidesWithLine(false, 15, 0, 15, 20));
  // A segment wholly left of the box, and one that passes above it.
  EXPECT_FALSE(i->CollidesWithLine(false, 0, 0, 9, 50));
  EXPECT_FALSE(i->CollidesWithLine(false, 0, 19, 40, 15));
  EXPECT_TRUE(i->CollidesWithLine(false, 0, 15, 40, 35));
  // The ellipse of (0,0)-(11,21) misses the box corner (10, 20).
  EXPECT_FALSE(i->CollidesWithEllipse(false, 0, 0, 11, 21));
  EXPECT_TRUE(i->CollidesWithEllipse(false, 0, 0, 30, 40));
  // A flat ellipse is a rectangle.
  EXPECT_TRUE(i->CollidesWithEllipse(false, 0, 25, 50, 25));
  i->marked_destroyed = true;
  EXPECT_FALSE(i->CollidesWithPoint(false, 15, 25));
}

TEST_F(InstanceTest, PreciseTestsUseTheMask) {
  // A ring: solid on the border of a 10 x 10 frame only.
  const int32_t ring =
      AddTestSprite(10, 10, 0, 0, [](int32_t x, int32_t y) { return x == 0 || y == 0 || x == 9 || y == 9; });
  CInstance* i = Add(AddTestObject(ring), 0, 0);
  EXPECT_TRUE(i->CollidesWithPoint(false, 5, 5));
  EXPECT_FALSE(i->CollidesWithPoint(true, 5, 5));
  EXPECT_TRUE(i->CollidesWithPoint(true, 9, 5));
  EXPECT_FALSE(i->CollidesWithRectangle(true, 2, 2, 7, 7));
  EXPECT_TRUE(i->CollidesWithRectangle(true, 2, 2, 9, 7));
  EXPECT_FALSE(i->CollidesWithLine(true, 2, 2, 7, 6));
  EXPECT_TRUE(i->CollidesWithLine(true, 2, 2, 12, 6));

  const int32_t dot = AddTestSprite(2, 2, 0, 0);
  CInstance* inner = Add(AddTestObject(dot), 4, 4);
  EXPECT_TRUE(i->CollidesWithInstance(*inner, false));
  EXPECT_FALSE(i->CollidesWithInstance(*inner, true));
  inner->SetPosition(8.6, 4);  // rounds to 9: on the ring
  EXPECT_TRUE(i->CollidesWithInstance(*inner, true));
  EXPECT_FALSE(i->CollidesWithInstance(*i, false));
}

// The precise rectangle test of an instance answers as the point test does
// over the rectangle's pixels, however the mask is placed: at positions on
// and between pixels (halves round to even), around an origin, on both sides
// of 0, for each frame of separate masks (indices fractional, negative and
// past the count) or a mask the frames share, unturned (by 0 or -0) or not.
TEST_F(InstanceTest, PreciseRectanglesAnswerAsTheirPixels) {
  auto sprite_of = [](bool separate) {
    auto sprite = std::make_unique<CSprite>();
    for (int32_t k = 0; k < 3; ++k) {
      auto frame = std::make_unique<TBitmap32>(7, 5);
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
          if ((x * 3 + y * 5 + k * 7) % 6 == 0) frame->SetPixel(x, y, 0xFFFFFFFFu);
      sprite->frames.push_back(std::move(frame));
    }
    sprite->frame_count = 3;
    sprite->xorigin = 3;
    sprite->yorigin = -2;
    sprite->BuildMasks(separate, 1, {}, 0, 0);
    return SpriteTable().Append(std::move(sprite), separate ? "separate" : "shared");
  };
  const int32_t objects[] = {AddTestObject(sprite_of(true)), AddTestObject(sprite_of(false))};
  std::mt19937 rng(5);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto near = [&](double v) { return v + in(-9, 9) + in(0, 3) * 0.25; };
  const double indices[] = {0, 1, 2, 2.7, 3, 5, -1, -0.5, -4};
  int hits = 0;
  constexpr int kRounds = 600;
  for (int round = 0; round < kRounds; ++round) {
    CInstance* i = Add(objects[round % 2], near(0), near(0));
    i->image_index = indices[in(0, 8)];
    if (round % 5 == 3) i->image_angle = -0.0;
    if (round % 7 == 4) i->SetImageAngle(90);
    if (round % 7 == 5) i->SetXScale(in(0, 1) ? 2 : -1);
    const double x1 = near(i->x), y1 = near(i->y), x2 = near(i->x), y2 = near(i->y);
    const double minx = std::min(x1, x2), miny = std::min(y1, y2), maxx = std::max(x1, x2), maxy = std::max(y1, y2);
    const RBoundingBox& b = i->BoundingBox();
    bool expected = false;
    if (minx < b.right + 1.0 && maxx >= b.left && miny < b.bottom + 1.0 && maxy >= b.top)
      for (int X = int(std::nearbyint(minx)); X <= int(std::nearbyint(maxx)); ++X)
        for (int Y = int(std::nearbyint(miny)); Y <= int(std::nearbyint(maxy)); ++Y)
          expected |= i->CollidesWithPoint(true, X, Y);
    EXPECT_EQ(i->CollidesWithRectangle(true, x1, y1, x2, y2), expected) << round;
    hits += expected;
  }
  EXPECT_GT(hits, kRounds / 5);
  EXPECT_LT(hits, kRounds * 4 / 5);
}

class PathTest : public WorldTest {
 protected:
  // An open straight path from (0, 0) to (100, 0).
  int32_t Line() {
    int32_t p = AddPath();
    GetPath(p)->SetClosed(false);
    GetPath(p)->AddPoint(0, 0, 100);
    GetPath(p)->AddPoint(100, 0, 100);
    return p;
  }
};

TEST_F(PathTest, PolylinesAndPositions) {
  CPath p;
  p.AddPoint(0, 0, 100);
  p.AddPoint(100, 0, 100);
  ASSERT_EQ(p.CurveCount(), 3);  // closed: back to the start
  EXPECT_EQ(p.length, 200);
  EXPECT_EQ(p.GetX(0.75), 50);
  p.Rotate(90);
  double x, y, s;
  p.GetPoint(0, x, y, s);
  EXPECT_NEAR(x, 50, 1e-9);
  EXPECT_NEAR(y, 50, 1e-9);
  p.GetPoint(1, x, y, s);
  EXPECT_NEAR(x, 50, 1e-9);
  EXPECT_NEAR(y, -50, 1e-9);
  p.GetPoint(7, x, y, s);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(CPath().GetSpeed(0.5), 100);
  p.Append(&p);
  EXPECT_EQ(p.PointCount(), 4);
}

TEST_F(PathTest, EndActions) {
  const int32_t path = Line();
  CInstance* i = Add(AddTestObject(-1), 50, 50);
  // Stop: path_index -1, position 1, the instance on the last point placed
  // by the origin, turned and scaled.
  i->StartPath(path, true, 50, 2, 90, 0);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(i->StepPath());
  EXPECT_TRUE(i->StepPath());
  EXPECT_EQ(i->path_index, -1);
  EXPECT_EQ(i->path_position, 1);
  EXPECT_NEAR(i->x, 50, 1e-9);
  EXPECT_NEAR(i->y, 50 - 200, 1e-9);
  EXPECT_EQ(i->speed, 0);
  EXPECT_EQ(i->direction, 90);

  // Restart backwards landing exactly on 0 wraps to 1.
  i->SetPosition(0, 0);
  i->StartPath(path, false, -25, 1, 0, 1);
  EXPECT_EQ(i->path_position, 1);
  EXPECT_EQ(i->x, 100);
  for (int k = 0; k < 3; ++k) i->StepPath();
  EXPECT_TRUE(i->StepPath());
  EXPECT_EQ(i->path_position, 1);
  EXPECT_EQ(i->x, 100);

  // Continue: the origin moves on by the path's end-to-end offset.
  i->StartPath(path, true, 50, 1, 0, 2);
  i->StepPath();
  EXPECT_TRUE(i->StepPath());
  EXPECT_EQ(i->path_xorigin, 200);
  EXPECT_EQ(i->x, 200);
  i->StepPath();
  EXPECT_EQ(i->x, 250);

  // Reverse: the speed turns round at the far end.
  i->SetPosition(0, 0);
  i->StartPath(path, true, 60, 1, 0, 3);
  i->StepPath();
  EXPECT_TRUE(i->StepPath());
  EXPECT_EQ(i->path_speed, -60);
  EXPECT_NEAR(i->path_position, 0.8, 1e-12);
  EXPECT_NEAR(i->x, 80, 1e-9);
}

TEST_F(PathTest, StartingRefusesWhatCannotBeFollowed) {
  CInstance* i = Add(AddTestObject(-1), 7, 8);
  i->StartPath(AddPath(), false, 4, 1, 0, 0);  // length 0
  EXPECT_EQ(i->path_index, -1);
  i->StartPath(Line(), false, 4, -1, 0, 0);  // negative scale
  EXPECT_EQ(i->path_index, -1);
  // A scale of 0 keeps the instance at a finite place.
  i->StartPath(Line(), true, 4, 0, 0, 0);
  i->StepPath();
  EXPECT_TRUE(std::isfinite(i->x));
  EXPECT_EQ(i->x, 7);
  // A deleted path stops nothing from running: the step does nothing.
  const int32_t p = Line();
  i->StartPath(p, true, 4, 1, 0, 0);
  DeletePath(p);
  EXPECT_FALSE(i->StepPath());
}

TEST_F(InstanceTest, CopiesAndSavedFormsKeepEverything) {
  const int32_t spr = AddTestSprite(8, 8, 4, 4);
  CInstance* a = Add(AddTestObject(spr, true), 12.5, 13.25);
  a->alarm[3] = 7;
  a->SetDirection(30);
  a->SetSpeed(2);
  a->path_xorigin = 99;
  a->creation_code = "x = 1;";
  a->variables.SetValue(100001, 0, RValue(4.5));

  CStream s;
  a->SaveToStream(s);
  s.SetPosition(0);
  CInstance b(0, 0, 0, -1);
  ASSERT_TRUE(b.LoadFromStream(s));
  CInstance c(0, 0, 0, -1);
  c.Assign(*a);
  for (const CInstance* copy : {&b, &c}) {
    EXPECT_EQ(copy->id, a->id);
    EXPECT_EQ(copy->x, 12.5);
    EXPECT_EQ(copy->alarm[3], 7);
    EXPECT_EQ(copy->hspeed, a->hspeed);
    EXPECT_EQ(copy->BoundingBox().left, a->BoundingBox().left);
    EXPECT_EQ(copy->path_xorigin, 99);
    EXPECT_EQ(copy->creation_code, "x = 1;");
    RValue v;
    EXPECT_TRUE(copy->variables.GetValue(100001, 0, v));
    EXPECT_EQ(v.real, 4.5);
  }
  // The fixed part of the saved form is 356 bytes before the creation code.
  CStream fixed;
  a->SaveToStream(fixed);
  fixed.SetPosition(352);
  EXPECT_EQ(fixed.ReadInteger(), 0);  // timeline_loop
  EXPECT_EQ(fixed.ReadString(), "x = 1;");
  // A form cut short is refused.
  CStream cut(std::vector<uint8_t>(fixed.Bytes().begin(), fixed.Bytes().begin() + 200));
  EXPECT_FALSE(b.LoadFromStream(cut));
}

}  // namespace
