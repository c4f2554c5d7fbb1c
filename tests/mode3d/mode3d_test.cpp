// 3D mode through the real device: switching, the drawing depth, world
// transforms and their stack, projections, lights and primitives.
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/mode3d/mode3d_fixture.h"

namespace {

// Sizes are compared first, so images of different sizes are unequal without reading pixels. After
// that the raw bytes are compared, 4 per pixel.
bool SameImage(const TBitmap32& a, const TBitmap32& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::memcmp(a.Pixels(), b.Pixels(), size_t(a.Width()) * size_t(a.Height()) * 4) == 0;
}

void ExpectPoint(const std::vector<float>& have, float x, float y, float z, const char* what) {
  EXPECT_NEAR(have[0], x, 1e-4) << what;
  EXPECT_NEAR(have[1], y, 1e-4) << what;
  EXPECT_NEAR(have[2], z, 1e-4) << what;
}

// A triangle list covering the rectangle (x1, y1)-(x2, y2) at depth z, facing
// the eye (normal towards -z).
void Quad(float x1, float y1, float x2, float y2, float z) {
  Begin3DPrimitive(4, -1);
  // Two triangles share the diagonal from (x2, y1) to (x1, y2) and together cover the whole
  // rectangle.
  const float corners[6][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y1}, {x2, y2}, {x1, y2}};
  // The light tests rely on this normal: a direction light along (0, 0, 1) lights the quad fully.
  for (const auto& c : corners) Add3DVertexNormal(c[0], c[1], z, 0, 0, -1);
  End3DPrimitive();
}

}  // namespace

TEST_F(Gl3DTest, SwitchingTheModeSetsTheDeviceOnceAndAskingAgainChangesNothing) {
  UseRegion(32, 32);
  EXPECT_TRUE(Set3DMode(false)) << "2D asked for in 2D";
  ASSERT_TRUE(Set3DMode(true));
  EXPECT_TRUE(Is3DMode());
  EXPECT_TRUE(g_device.perspective);
  EXPECT_TRUE(g_device.hidden_surface_removal);
  ClearDrawingArea(0x000000);
  ClearDepthBuffer();
  // Hidden surfaces: the near quad stays in front of the far one drawn after it.
  SetDrawColor(0x0000FF);
  Quad(0, 0, 32, 32, 10);
  SetDrawColor(0x00FF00);
  // Drawn after the near quad but 490 units further away, so with hidden surfaces on, the depth
  // test keeps it out.
  Quad(0, 0, 32, 32, 500);
  // The draw colour is given as 0x00BBGGRR, so the red 0x0000FF set for the near quad reads back
  // as 0xFF0000.
  EXPECT_EQ(Rgb(5, 5), 0xFF0000u);
  // Asking again is no reset: the picture stays.
  EXPECT_TRUE(Set3DMode(true));
  EXPECT_EQ(Rgb(5, 5), 0xFF0000u);

  ASSERT_TRUE(Set3DMode(false));
  EXPECT_FALSE(g_device.perspective);
  EXPECT_FALSE(g_device.hidden_surface_removal);
  EXPECT_EQ(Rgb(5, 5), 0x000000u) << "a switch resets the back buffer";
  // 2D: the later drawing covers the earlier, whatever the depth.
  SetDrawColor(0x0000FF);
  Quad(0, 0, 32, 32, 10);
  SetDrawColor(0x00FF00);
  Quad(0, 0, 32, 32, 500);
  // The far green quad was drawn last, so it shows even though it lies behind.
  EXPECT_EQ(Rgb(5, 5), 0x00FF00u);
}

TEST_F(Gl3DTest, DrawingDepthIsClampedIn3DAndZeroIn2D) {
  // In 3D, depths beyond plus or minus 16000 are clamped to that bound and NaN becomes 0. In 2D
  // every depth reads 0, also right after leaving 3D mode.
  const struct {
    double given, in_3d;
  } cases[] = {{20000, 16000}, {-20000, -16000}, {123.5, 123.5}, {NAN, 0}};
  for (const auto& c : cases) {
    SetDrawDepth(c.given);
    EXPECT_EQ(DrawingDepth(), 0.0f) << c.given;
    Set3DMode(true);
    SetDrawDepth(c.given);
    EXPECT_EQ(DrawingDepth(), float(c.in_3d)) << c.given;
    Set3DMode(false);
    EXPECT_EQ(DrawingDepth(), 0.0f) << "leaving 3D mode";
  }
}

TEST_F(Gl3DTest, Leaving3DModeDrawsA2DSceneExactlyAsBefore) {
  UseRegion(64, 48);
  const int32_t tex = MakeTexture(2, 2, {Opaque(0xFF0000), Opaque(0x00FF00), Opaque(0x0000FF), Opaque(0xFFFFFF)});
  ASSERT_GE(tex, 0);
  const auto scene = [&] {
    ClearDrawingArea(0x204060);
    SetDrawColor(0x00C0FF);
    DrawRectangle(3, 4, 30, 20, false);
    DrawCircle(45, 30, 10, true);
    DrawTextureExt(tex, 0xFFFFFF, 0, 0, 10, 28, 8, 8, 15, 1);
    return ReadRegion();
  };
  // The reference image comes from a plain 2D start. The rotated, moved world transform and the
  // enabled light set next must all be gone after the switch back.
  const TBitmap32 before = scene();
  ASSERT_TRUE(Set3DMode(true));
  SetTransformRotationZ(30);
  AddTransformTranslation(5, 7, 0);
  DefineDirectionLight(0, 0xFFFFFF, 0, 0, 1);
  EnableLight(0, true);
  ASSERT_TRUE(Set3DMode(false));
  EXPECT_EQ(World(), Identity()) << "the switch leaves the identity world transform";
  EXPECT_TRUE(SameImage(scene(), before));
  FreeTexture(tex);
}

TEST_F(Gl3DTest, AModeSwitchLeavesNoLightOn) {
  UseRegion(32, 32);
  ASSERT_TRUE(Set3DMode(true));
  SetLighting(true);
  DefineDirectionLight(0, 0xFFFFFF, 0, 0, 1);
  EnableLight(0, true);
  const auto lit_pixel = [&] {
    ClearDrawingArea(0xFF0000);
    ClearDepthBuffer();
    SetDrawColor(0xFFFFFF);
    Quad(0, 0, 32, 32, 0);
    return Rgb(8, 8);
  };
  EXPECT_EQ(lit_pixel(), 0xFFFFFFu) << "lit face on";
  // A round trip through 2D drops the defined lights while keeping the lighting switch on, so the
  // lit face now renders black.
  Set3DMode(false);
  Set3DMode(true);
  EXPECT_TRUE(g_device.lighting) << "the render state survives the reset";
  EXPECT_EQ(lit_pixel(), 0x000000u) << "no light after the switch";
}

TEST_F(Gl3DTest, WorldTransformsTurnByTheNegatedAngleAndAddFormsActAfterTheExisting) {
  struct Case {
    const char* what;
    std::function<void()> apply;
    float in[3], want[3];
  };
  // Every case opens with a Set call, so none depends on the transform the previous case left.
  // Rotation z by 90 takes (1, 0, 0) to (0, -1, 0), the opposite of the matrix helper's turn,
  // because the angle is negated.
  const Case cases[] = {
      {"translation", [] { SetTransformTranslation(1, 2, 3); }, {1, 1, 1}, {2, 3, 4}},
      {"scaling", [] { SetTransformScaling(2, 3, 4); }, {1, 1, 1}, {2, 3, 4}},
      {"rotation x", [] { SetTransformRotationX(90); }, {0, 1, 0}, {0, 0, -1}},
      {"rotation y", [] { SetTransformRotationY(90); }, {0, 0, 1}, {-1, 0, 0}},
      {"rotation z", [] { SetTransformRotationZ(90); }, {1, 0, 0}, {0, -1, 0}},
      {"rotation axis", [] { SetTransformRotationAxis(0, 0, 5, 90); }, {1, 0, 0}, {0, -1, 0}},
      {"identity", [] { SetTransformScaling(5, 5, 5); SetTransformIdentity(); }, {1, 2, 3}, {1, 2, 3}},
      {"rotate, then move",
       [] {
         SetTransformRotationZ(90);
         // (1, 0, 0) first turns to (0, -1, 0), then the added translation moves it to (10, -1,
         // 0).
         AddTransformTranslation(10, 0, 0);
       },
       {1, 0, 0},
       {10, -1, 0}},
      {"move, then rotate",
       [] {
         SetTransformTranslation(10, 0, 0);
         // (1, 0, 0) is first moved to (11, 0, 0), then turned to (0, -11, 0): the added form acts
         // after the existing one.
         AddTransformRotationZ(90);
       },
       {1, 0, 0},
       {0, -11, 0}},
      {"move, then scale",
       [] {
         SetTransformTranslation(1, 0, 0);
         AddTransformScaling(2, 2, 2);
       },
       {1, 0, 0},
       {4, 0, 0}},
      {"add rotation x",
       [] {
         SetTransformTranslation(0, 1, 0);
         // (0, 1, 0) moves to (0, 2, 0); the negated quarter turn about x then takes +y to -z,
         // giving (0, 0, -2).
         AddTransformRotationX(90);
       },
       {0, 1, 0},
       {0, 0, -2}},
      {"add rotation y",
       [] {
         SetTransformTranslation(0, 0, 1);
         AddTransformRotationY(90);
       },
       {0, 0, 1},
       {-2, 0, 0}},
      {"add rotation axis",
       [] {
         SetTransformTranslation(1, 0, 0);
         AddTransformRotationAxis(0, 0, 1, 90);
       },
       {1, 0, 0},
       {0, -2, 0}},
  };
  for (const Case& c : cases) {
    c.apply();
    ExpectPoint(Transformed(c.in[0], c.in[1], c.in[2]), c.want[0], c.want[1], c.want[2], c.what);
  }
}

TEST_F(Gl3DTest, TheStackHolds1001TransformsAndAnEmptyStackChangesNothing) {
  ClearTransformStack();
  EXPECT_TRUE(IsTransformStackEmpty());
  SetTransformTranslation(1, 2, 3);
  const std::vector<float> saved = World();
  // 1001 pushes fit; the next one is refused.
  for (int i = 0; i < 1001; ++i) ASSERT_TRUE(PushTransform()) << i;
  EXPECT_FALSE(PushTransform()) << "the 1002nd push";
  EXPECT_FALSE(IsTransformStackEmpty());
  // The stack outlives a device reset; the world transform does not.
  Set3DMode(true);
  EXPECT_EQ(World(), Identity());
  // This sets the world from the top entry without popping it, so after the pop below 1000 entries
  // remain for the discard.
  EXPECT_TRUE(ApplyTransformStackTop());
  EXPECT_EQ(World(), saved);
  SetTransformIdentity();
  EXPECT_TRUE(PopTransform());
  EXPECT_EQ(World(), saved);
  EXPECT_TRUE(DiscardTransformStackTop());

  ClearTransformStack();
  EXPECT_TRUE(IsTransformStackEmpty());
  SetTransformScaling(2, 2, 2);
  const std::vector<float> current = World();
  // On an empty stack, pop, apply and discard all return false and leave the current scaling
  // untouched.
  EXPECT_FALSE(PopTransform());
  EXPECT_FALSE(ApplyTransformStackTop());
  EXPECT_FALSE(DiscardTransformStackTop());
  EXPECT_EQ(World(), current);
}

TEST_F(Gl3DTest, ProjectionsMapTheRectangleOntoTheView) {
  UseRegion(64, 64);
  ASSERT_TRUE(Set3DMode(true));
  SetDrawColor(0xFFFFFF);
  const auto draw = [&](float z) {
    ClearDrawingArea(0x000000);
    ClearDepthBuffer();
    Quad(16, 16, 48, 48, z);
  };
  // Orthographic: the rectangle (0, 0, 64, 64) fills the view, y downwards,
  // at any depth.
  SetProjectionOrtho(0, 0, 64, 64, 0);
  // A depth of 3000 still shows, since the orthographic view draws the rectangle at any depth.
  draw(3000);
  EXPECT_EQ(Rgb(17, 17), 0xFFFFFFu);
  EXPECT_EQ(Rgb(14, 17), 0x000000u);
  EXPECT_EQ(Rgb(47, 47), 0xFFFFFFu);
  EXPECT_EQ(Rgb(49, 47), 0x000000u);
  // Turned by 90 degrees: the right half of the room shows at the top.
  SetProjectionOrtho(0, 0, 64, 64, 90);
  ClearDrawingArea(0x000000);
  ClearDepthBuffer();
  // The quad covers x from 40 to 64. After the 90 degree turn it shows in the top rows, so (32, 4)
  // is lit and (32, 60) is dark.
  Quad(40, 0, 64, 64, 0);
  EXPECT_EQ(Rgb(32, 4), 0xFFFFFFu);
  EXPECT_EQ(Rgb(32, 60), 0x000000u);
  // Perspective: the plane z = 0 shows the rectangle exactly; at z = 64 (twice
  // the eye's distance) everything is half as large about the centre.
  SetProjectionPerspective(0, 0, 64, 64, 0);
  draw(0);
  EXPECT_EQ(Rgb(17, 17), 0xFFFFFFu);
  EXPECT_EQ(Rgb(14, 17), 0x000000u);
  // Halved about the centre 32, the edges 16 and 48 move to 24 and 40, so x 26 and 38 fall inside
  // and x 20 and 44 outside.
  draw(64);
  EXPECT_EQ(Rgb(20, 32), 0x000000u);
  EXPECT_EQ(Rgb(26, 32), 0xFFFFFFu);
  EXPECT_EQ(Rgb(38, 32), 0xFFFFFFu);
  EXPECT_EQ(Rgb(44, 32), 0x000000u);
  // A look-at with a field of view of 90 degrees from distance 32: the quad
  // of half size 16 fills the middle half.
  SetProjectionExt(32, 32, -32, 32, 32, 0, 0, 1, 0, 90, 1, 1, 1000);
  draw(0);
  EXPECT_EQ(Rgb(32, 32), 0xFFFFFFu);
  EXPECT_EQ(Rgb(20, 32), 0xFFFFFFu);
  EXPECT_EQ(Rgb(12, 32), 0x000000u);
  EXPECT_EQ(Rgb(32, 12), 0x000000u);
}

TEST_F(Gl3DTest, LightsTakeTheColourAndPointLightsAttenuateByRange) {
  DefineDirectionLight(0, 0xFF8000, 1, 2, 3);  // 0x00BBGGRR: blue full, green half
  platform::GlLight light;
  ASSERT_TRUE(platform::GlGetLight(0, light));
  EXPECT_EQ(light.type, 3);
  // 0xFF8000 splits into red 0x00, green 0x80 and blue 0xFF. The diffuse colour is scaled to 0..1,
  // with green at 128 / 255 and alpha left at 0.
  EXPECT_FLOAT_EQ(light.diffuse[0], 0.0f);
  EXPECT_FLOAT_EQ(light.diffuse[1], 128 / 255.0f);
  EXPECT_FLOAT_EQ(light.diffuse[2], 1.0f);
  EXPECT_FLOAT_EQ(light.diffuse[3], 0.0f);
  EXPECT_FLOAT_EQ(light.direction[2], 3.0f);

  const struct {
    double range;
    float linear;
  } ranges[] = {{8, 0.5f}, {0, 0.0f}, {-5, 0.0f}};
  for (const auto& r : ranges) {
    DefinePointLight(7, 0x0000FF, 10, 20, 30, r.range);
    ASSERT_TRUE(platform::GlGetLight(7, light));
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(light.attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(light.attenuation1, r.linear) << r.range;
    EXPECT_FLOAT_EQ(light.attenuation2, 0.0f);
    EXPECT_FLOAT_EQ(light.position[1], 20.0f);
    EXPECT_FLOAT_EQ(light.diffuse[0], 1.0f);
  }
  // Asking for a light number that was never defined fails instead of returning a default.
  EXPECT_FALSE(platform::GlGetLight(5, light)) << "never defined";
}

// Any number names a light; of the enabled ones the 8 with the lowest numbers
// shine, and one switched off lets the next in.
TEST_F(Gl3DTest, AnyLightNumberWorksAndTheLowestEightEnabledShine) {
  UseRegion(32, 32);
  ASSERT_TRUE(Set3DMode(true));
  SetLighting(true);
  const auto lit_pixel = [&] {
    ClearDrawingArea(0xFF0000);
    ClearDepthBuffer();
    SetDrawColor(0xFFFFFF);
    Quad(0, 0, 32, 32, 0);
    return Rgb(8, 8);
  };
  // Each number, including a negative one and the largest int32, lights the quad alone and darkens
  // it again once disabled.
  for (int32_t number : {8, 1000, -5, 2147483647}) {
    DefineDirectionLight(number, 0xFFFFFF, 0, 0, 1);
    EnableLight(number, true);
    EXPECT_EQ(lit_pixel(), 0xFFFFFFu) << "light " << number;
    EnableLight(number, false);
    EXPECT_EQ(lit_pixel(), 0x000000u) << "light " << number << " off";
  }
  // Eight dark lights below a white one keep it out; switching one of them
  // off lets it shine.
  for (int32_t number = 0; number < 8; ++number) {
    DefineDirectionLight(number, 0x000000, 0, 0, 1);
    EnableLight(number, true);
  }
  EnableLight(1000, true);
  EXPECT_EQ(lit_pixel(), 0x000000u) << "the ninth enabled light waits";
  // Once light 3 is off, light 1000 is among the eight lowest enabled numbers and shines.
  EnableLight(3, false);
  EXPECT_EQ(lit_pixel(), 0xFFFFFFu) << "one of the eight off";
  // The enabled lights are now -5 and 0 to 7 except 3. That is eight lights, and the white -5 is
  // among them.
  EnableLight(-5, true);
  EnableLight(1000, false);
  EXPECT_EQ(lit_pixel(), 0xFFFFFFu) << "a negative number comes first";
}

TEST_F(Gl3DTest, PrimitiveCountsPerKindAndTheVertexLimit) {
  const struct {
    int32_t kind, vertices, primitives;
  } cases[] = {{1, 5, 5}, {2, 5, 2}, {3, 5, 4}, {4, 7, 2}, {5, 2, 0}, {5, 6, 4}, {6, 6, 4}, {4, 32010, 10667}};
  for (const auto& c : cases) {
    // Flushing first keeps earlier batched drawing out of the device's vertex statistics.
    platform::GlFlush();
    const platform::GlStats before = platform::GlGetStats();
    Begin3DPrimitive(c.kind, -1);
    for (int32_t i = 0; i < c.vertices; ++i) Add3DVertex(i % 7, i % 5, 0);
    End3DPrimitive();
    platform::GlFlush();
    EXPECT_EQ(Last3DDraw().kind, c.kind);
    EXPECT_EQ(Last3DDraw().primitive_count, c.primitives) << c.kind << " with " << c.vertices;
    EXPECT_EQ(Last3DDraw().vertex_count, std::min(c.vertices, kMax3DVertices));
    if (c.kind >= 4) {
      // The device is expected to draw 3 vertices per triangle for kinds 4 to 6.
      EXPECT_EQ(platform::GlGetStats().vertices - before.vertices, 3 * c.primitives) << "triangles the device drew";
    }
  }
  // Kinds outside 1..6 draw nothing.
  for (int32_t kind : {0, 7, -1}) {
    const int64_t draws = Last3DDraw().draws;
    Begin3DPrimitive(kind, -1);
    for (int i = 0; i < 6; ++i) Add3DVertex(i, i, 0);
    End3DPrimitive();
    // The draw counter stays unchanged for kinds 0, 7 and -1.
    EXPECT_EQ(Last3DDraw().draws, draws) << kind;
  }
}

TEST_F(Gl3DTest, ASecondEndDrawsTheSameVerticesAgain) {
  UseRegion(16, 16);
  ClearDrawingArea(0x000000);
  SetDrawColor(0xFFFFFF);
  SetDrawAlpha(0.5);
  Begin3DPrimitive(6, -1);
  Add3DVertex(0, 0, 0);
  Add3DVertex(16, 0, 0);
  Add3DVertex(16, 16, 0);
  Add3DVertex(0, 16, 0);
  End3DPrimitive();
  // Half-alpha white over black gives about 128 in the red byte.
  const uint32_t once = Rgb(8, 8) & 0xFF;
  End3DPrimitive();
  // Drawing the kept vertices again blends 128 + 0.5 * (255 - 128), about 191.
  const uint32_t twice = Rgb(8, 8) & 0xFF;
  EXPECT_NEAR(int(once), 128, 2);
  EXPECT_NEAR(int(twice), 191, 2);
}

TEST_F(Gl3DTest, VertexFormsFillTheirFields) {
  SetDrawColor(0x0000FF);
  SetDrawAlpha(0.5);
  Begin3DPrimitive(1, -1);
  Add3DVertex(1, 2, 3);
  Add3DVertexColor(1, 2, 3, 0x00FF00, 1);
  Add3DVertexTexture(1, 2, 3, 0.25, 0.75);
  Add3DVertexTextureColor(1, 2, 3, 0.25, 0.75, 0xFF0000, 0);
  Add3DVertexNormal(1, 2, 3, 4, 5, 6);
  Add3DVertexNormalColor(1, 2, 3, 4, 5, 6, 0x00FF00, 1);
  Add3DVertexNormalTexture(1, 2, 3, 4, 5, 6, 0.25, 0.75);
  Add3DVertexNormalTextureColor(1, 2, 3, 4, 5, 6, 0.25, 0.75, 0xFF0000, 0);
  const R3DVertex* v = Collected3DVertices();
  // The plain forms take the draw colour 0x0000FF (red) at alpha 0.5, giving 0x80FF0000. Green at
  // alpha 1 gives 0xFF00FF00, and 0xFF0000 (blue) at alpha 0 gives 0x000000FF. Fields a form does
  // not take stay 0.
  const uint32_t drawing = 0x80FF0000u, green = 0xFF00FF00u, blue = 0x000000FFu;
  const struct {
    bool normal, texture;
    uint32_t argb;
  } want[] = {{false, false, drawing}, {false, false, green}, {false, true, drawing}, {false, true, blue},
              {true, false, drawing},  {true, false, green},  {true, true, drawing},  {true, true, blue}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v[i].z, 3.0f) << i;
    EXPECT_EQ(v[i].nz, want[i].normal ? 6.0f : 0.0f) << i;
    EXPECT_EQ(v[i].v, want[i].texture ? 0.75f : 0.0f) << i;
    EXPECT_EQ(v[i].argb, want[i].argb) << i;
  }
}

TEST_F(Gl3DTest, ShapeStepsBandsAndTheEmptyWall) {
  const struct {
    const char* what;
    std::function<void()> draw;
    int64_t primitives;
    int32_t last_kind, last_vertices;
  } cases[] = {
      {"block", [] { Draw3DBlock(0, 0, 0, 10, 10, 10, -1, 1, 1); }, 6, 6, 4},
      {"cylinder of 1 step has 3", [] { Draw3DCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, false, 1); }, 1, 5, 8},
      {"cylinder of 500 steps has 128", [] { Draw3DCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, false, 500); }, 1, 5,
       258},
      {"closed cylinder", [] { Draw3DCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 3); }, 3, 6, 5},
      {"cone", [] { Draw3DCone(0, 0, 0, 10, 10, 10, -1, 1, 1, false, 8); }, 1, 5, 18},
      {"closed cone", [] { Draw3DCone(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 8); }, 2, 6, 10},
      {"ellipsoid of 4 steps has 2 bands", [] { Draw3DEllipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 4); }, 2, 5, 10},
      {"ellipsoid of 5 steps has 3 bands", [] { Draw3DEllipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 5); }, 3, 5, 12},
      {"wall", [] { Draw3DWall(0, 0, 0, 10, 0, 10, -1, 1, 1); }, 1, 6, 4},
      {"floor", [] { Draw3DFloor(0, 0, 0, 10, 10, 10, -1, 1, 1); }, 1, 6, 4},
  };
  for (bool repeat : {false, true}) {
    SetTextureRepeat(repeat);
    for (const auto& c : cases) {
      const int64_t draws = Last3DDraw().draws;
      c.draw();
      EXPECT_EQ(Last3DDraw().draws - draws, c.primitives) << c.what;
      EXPECT_EQ(Last3DDraw().kind, c.last_kind) << c.what;
      EXPECT_EQ(Last3DDraw().vertex_count, c.last_vertices) << c.what;
      // Each shape must put back the texture repeat it found, on or off.
      EXPECT_EQ(GetTextureRepeat(), repeat) << c.what << " puts the repeat setting back";
    }
    const int64_t draws = Last3DDraw().draws;
    // Start and end share x and y, so the wall has length 0 and is not drawn.
    Draw3DWall(10, 10, 0, 10, 10, 50, -1, 1, 1);
    EXPECT_EQ(Last3DDraw().draws, draws) << "a wall of length 0";
    EXPECT_EQ(GetTextureRepeat(), repeat);
  }
}

TEST_F(Gl3DTest, ShapeNormalsAndTextureCoordinates) {
  Draw3DWall(0, 0, 0, 0, 10, 5, -1, 2, 3);  // along +y: the normal points to +x
  // The same pointer is read after later shapes, so the collected vertices stay at this address
  // from one draw to the next.
  const R3DVertex* v = Collected3DVertices();
  EXPECT_FLOAT_EQ(v[0].nx, 1.0f);
  EXPECT_FLOAT_EQ(v[0].ny, 0.0f);
  // At the far corner the texture coordinates equal the repeats given, 2 and 3.
  EXPECT_FLOAT_EQ(v[2].u, 2.0f);
  EXPECT_FLOAT_EQ(v[2].v, 3.0f);
  Draw3DFloor(0, 0, 0, 10, 10, 20, -1, 2, 3);  // sloping, yet facing up
  EXPECT_FLOAT_EQ(v[2].nz, 1.0f);
  EXPECT_FLOAT_EQ(v[2].z, 20.0f);
  EXPECT_FLOAT_EQ(v[1].z, 0.0f);
  // The bottom of a closed cone faces down, every vertex at (0, 0).
  Draw3DCone(0, 0, 0, 10, 10, 10, -1, 2, 3, true, 4);
  // With 4 steps the closed cone's bottom cap is its last draw: a centre and 5 rim vertices.
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].nz, -1.0f) << i;
    EXPECT_FLOAT_EQ(v[i].u + v[i].v, 0.0f) << i;
  }
  // The bands of an ellipsoid run from the z2 end: its first vertex is the top.
  Draw3DEllipsoid(0, 0, 0, 10, 10, 20, -1, 1, 1, 4);
  // (the last band's strip is collected: it ends at the bottom, z = 0)
  EXPECT_NEAR(v[9].z, 0.0f, 1e-5);
  EXPECT_NEAR(v[8].z, 10.0f, 1e-5);
  // v reaches 1 at the bottom, the end of the texture's height.
  EXPECT_FLOAT_EQ(v[9].v, 1.0f);
}

TEST_F(Gl3DTest, TheCapsOfAClosedCylinderShowASingleTexel) {
  UseRegion(64, 64);
  ASSERT_TRUE(Set3DMode(true));
  SetTextureInterpolation(false);
  SetDrawColor(0xFFFFFF);
  // Rows from the top: red, green / blue, white.
  const int32_t tex = MakeTexture(2, 2, {Opaque(0xFF0000), Opaque(0x00FF00), Opaque(0x0000FF), Opaque(0xFFFFFF)});
  ASSERT_GE(tex, 0);
  const auto near_cap = [&](double z1, double z2) {
    ClearDrawingArea(0x000000);
    ClearDepthBuffer();
    // The vertical repeat of 0.75 places the top cap's texel in the lower row of the 2 x 2 texture
    // (rows split at 0.5), which is blue. The bottom cap at v 0 takes red.
    Draw3DCylinder(8, 8, z1, 56, 56, z2, tex, 1, 0.75, true, 24);
    // All four sample points lie inside the cap of the cylinder, which spans 8 to 56 in x and y.
    return std::vector<uint32_t>{Rgb(32, 32), Rgb(14, 32), Rgb(50, 32), Rgb(32, 50)};
  };
  // The eye looks along +z: the cap at the smaller z is in front.
  for (uint32_t p : near_cap(0, 10)) EXPECT_EQ(p, 0xFF0000u) << "the bottom takes the texel at (0, 0)";
  for (uint32_t p : near_cap(10, 0)) EXPECT_EQ(p, 0x0000FFu) << "the top takes the texel at (0, V)";
  FreeTexture(tex);
}
