// The six 3D shapes rendered headless, compared with golden images: lit by a
// directional and a point light in perspective, then textured with fog,
// orthographic, flat shaded, culled and placed through the transform stack.
#include "tests/mode3d/mode3d_fixture.h"

namespace {

// A checkerboard of 8 x 8 texels in two colours.
int32_t Checker(uint32_t a, uint32_t b) {
  TBitmap32 bitmap(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) bitmap.Pixels()[y * 8 + x] = ((x / 2 + y / 2) % 2) ? Opaque(a) : Opaque(b);
  return CreateTextureFromBitmap(&bitmap);
}

// The six shapes standing on the plane z = 0 along +z, in two rows across a
// 200 x 100 area.
void DrawSixShapes(int32_t tex) {
  Draw3DBlock(10, 10, 0, 50, 40, 30, tex, 2, 2);
  Draw3DCylinder(70, 10, 0, 110, 40, 30, tex, 2, 1, true, 16);
  Draw3DCone(130, 10, 0, 170, 40, 40, tex, 2, 1, true, 16);
  Draw3DEllipsoid(10, 55, 0, 50, 95, 40, tex, 2, 2, 16);
  Draw3DWall(70, 90, 0, 110, 60, 30, tex, 2, 1);
  Draw3DFloor(130, 55, 0, 180, 95, 20, tex, 3, 3);
}

}  // namespace

TEST_F(Gl3DTest, ShapesLitInPerspective) {
  UseRegion(160, 120);
  ASSERT_TRUE(Set3DMode(true));
  ClearDrawingArea(0x402020);
  ClearDepthBuffer();
  // Looking down at the plane z = 0 from before the first row and above, z
  // up: faces towards the eye wind clockwise, so culling keeps them.
  SetProjectionExt(95, -100, 140, 95, 50, 0, 0, 0, 1, 60, 160.0 / 120, 1, 2000);
  SetLighting(true);
  SetCulling(true);
  DefineDirectionLight(0, 0xC0C0C0, 0.3, 0.5, -1);
  DefinePointLight(1, 0x00FFFF, 30, -10, 60, 200);  // yellow, from the front
  DefinePointLight(2, 0xFF0000, 30, 50, 50, 0);      // range 0: reaches nothing
  for (int i = 0; i < 3; ++i) EnableLight(i, true);
  SetDrawColor(0xFFFFFF);
  DrawSixShapes(-1);
  ExpectGolden(ReadRegion(), "shapes3d_lit", 6);
}

TEST_F(Gl3DTest, ShapesTexturedWithFogOrthographicFlatAndStacked) {
  UseRegion(200, 100);
  ASSERT_TRUE(Set3DMode(true));
  ClearDrawingArea(0x808080);
  ClearDepthBuffer();
  SetProjectionOrtho(0, 0, 200, 100, 0);
  SetShading(false);
  SetLighting(true);
  DefineDirectionLight(0, 0xFFFFFF, 0.3, 0.6, 0.75);
  EnableLight(0, true);
  // The eye is 16000 away: a light fog, thicker behind.
  SetFog(true, 0x808080, 15950, 16300);
  const int32_t tex = Checker(0x2060FF, 0xFFE080);
  ASSERT_GE(tex, 0);
  SetDrawColor(0xFFFFFF);
  // Each shape turned about its own centre through the stack.
  ClearTransformStack();
  SetTransformIdentity();
  ASSERT_TRUE(PushTransform());
  SetTransformTranslation(-100, -50, 0);
  AddTransformRotationX(35);
  AddTransformRotationZ(10);
  AddTransformTranslation(100, 50, 0);
  DrawSixShapes(tex);
  ASSERT_TRUE(PopTransform());
  SetCulling(true);
  SetFog(false, 0, 0, 1);
  Draw3DBlock(185, 5, 0, 195, 15, 10, tex, 1, 1);  // unturned, culled, clear of fog
  ExpectGolden(ReadRegion(), "shapes3d_textured_fog", 6);
  FreeTexture(tex);
}
