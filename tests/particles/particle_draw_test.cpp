// Drawing particles on a real device: the shape sprites, the system's
// offset and order, sprite frames, blending and interpolation put back, and
// golden pictures of shapes, a system and the twelve effects.
#include "core/loop/loop_state.h"
#include "core/particles/particle_effects.h"
#include "core/particles/particle_shapes.h"
#include "core/world/room.h"
#include "core/resources/sprite.h"
#include "tests/particles/particle_support.h"
#include "tests/support/fixtures/drawing_support.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace parttest {
namespace {

class ParticleDraw : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    SetRandomSeed(777);
    UseRegion(160, 120);
    ClearDrawingArea(0);
  }
  void TearDown() override {
    g_loop.current_room = nullptr;
    ResetParticleState();
  }
  // A particle type of one shape, colour and size that stays put.
  static int32_t Still(int32_t shape, int32_t colour, double size) {
    const int32_t t = CreateParticleType();
    SetParticleTypeShape(t, shape);
    SetParticleTypeColor1(t, colour);
    SetParticleTypeSize(t, size, size, 0, 0);
    return t;
  }
  // Copies a region picture into a montage at (x, y).
  static void Paste(TBitmap32& montage, const TBitmap32& part, int32_t x, int32_t y) {
    for (int32_t j = 0; j < part.Height(); ++j)
      for (int32_t i = 0; i < part.Width(); ++i) montage.SetPixel(x + i, y + j, part.Pixel(i, j));
  }
};

// The shape sprites the first system builds, as one picture of 5 x 3 tiles:
// the colour all shapes share (white), then each shape's alpha as grey
// levels on black, in shape order.
TEST_F(ParticleDraw, ShapeSprites) {
  EXPECT_EQ(ParticleShapeSprite(0), nullptr) << "built by the first system only";
  const uint32_t seed = GetRandomSeed();
  CreateParticleSystem();
  EXPECT_EQ(GetRandomSeed(), seed);
  TBitmap32 montage(5 * kParticleShapeSide, 3 * kParticleShapeSide);
  TBitmap32 white(kParticleShapeSide, kParticleShapeSide);
  for (int32_t j = 0; j < kParticleShapeSide; ++j)
    for (int32_t i = 0; i < kParticleShapeSide; ++i) white.SetPixel(i, j, 0xFFFFFFFFu);
  Paste(montage, white, 0, 0);
  for (int32_t s = 0; s < kParticleShapeCount; ++s) {
    const CSprite* sprite = ParticleShapeSprite(s);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->frame_count, 1);
    EXPECT_EQ(sprite->xorigin, 32);
    EXPECT_EQ(sprite->yorigin, 32);
    const TBitmap32& frame = *sprite->frames[0];
    ASSERT_EQ(frame.Width(), kParticleShapeSide);
    ASSERT_EQ(frame.Height(), kParticleShapeSide);
    TBitmap32 alpha(kParticleShapeSide, kParticleShapeSide);
    int32_t not_white = 0;
    for (int32_t j = 0; j < kParticleShapeSide; ++j)
      for (int32_t i = 0; i < kParticleShapeSide; ++i) {
        const uint32_t pixel = frame.Pixel(i, j);
        if ((pixel & 0xFFFFFF) != 0xFFFFFFu) ++not_white;
        alpha.SetPixel(i, j, 0xFF000000u | (pixel >> 24) * 0x010101u);
      }
    EXPECT_EQ(not_white, 0) << "shape " << s;
    Paste(montage, alpha, ((s + 1) % 5) * kParticleShapeSide, ((s + 1) / 5) * kParticleShapeSide);
  }
  ExpectGolden(montage, "particle_shapes", 0);
  EXPECT_EQ(ParticleShapeSprite(-1), nullptr);
  EXPECT_EQ(ParticleShapeSprite(14), nullptr);
}

TEST_F(ParticleDraw, OffsetOrderAndStatePutBack) {
  const int32_t ps = CreateParticleSystem();
  CreateParticles(ps, 40, 40, Still(2, 0x0000FF, 0.25), 1);  // red square
  CreateParticles(ps, 44, 40, Still(2, 0xFF0000, 0.25), 1);  // blue square, newer
  SetParticleSystemPosition(ps, 10, 20);
  SetTextureInterpolation(false);
  DrawParticleSystem(ps);
  EXPECT_EQ(Rgb(50, 60), 0x0000FFu) << "the newer one on top, 10 right and 20 down";
  EXPECT_EQ(Rgb(40, 40), 0u);
  EXPECT_FALSE(GetTextureInterpolation()) << "interpolation put back";
  SetParticleSystemDrawOrder(ps, false);
  DrawParticleSystem(ps);
  EXPECT_EQ(Rgb(50, 60), 0xFF0000u) << "newest first leaves the older one on top";
  EXPECT_EQ(GetParticleSystem(ps)->particles[0].x, 40) << "drawing moves nothing";

  // Additive blending is switched back to normal whatever came before.
  ClearDrawingArea(0x404040);
  SetBlendMode(2);
  const int32_t glow = Still(2, 0x404040, 0.25);
  SetParticleTypeBlend(glow, true);
  ClearParticles(ps);
  CreateParticles(ps, 100, 40, glow, 1);
  DrawParticleSystem(ps);
  EXPECT_EQ(Rgb(110, 60), 0x808080u);
  EXPECT_EQ(g_device.blend_source, 5);
  EXPECT_EQ(g_device.blend_destination, 6);
}

// Three particles of a three-frame sprite, aged 2 of 6: a still type shows
// its start image, a stretched one frame 1, an animated one frame 2.
TEST_F(ParticleDraw, SpriteFramesByTheThreeRules) {
  const int32_t spr = drawtest::AddBlockSprite(3, 12, 4, true, {{0, 3}, {4, 7}, {8, 11}});
  const int32_t ps = CreateParticleSystem();
  const bool rules[3][2] = {{false, false}, {true, true}, {true, false}};  // animate, stretch
  for (int k = 0; k < 3; ++k) {
    const int32_t t = CreateParticleType();
    SetParticleTypeSprite(t, spr, rules[k][0], rules[k][1], false);
    SetParticleTypeLife(t, 6, 6);
    CreateParticles(ps, 20, 20 + 10 * k, t, 1);
  }
  UpdateParticleSystem(ps);
  UpdateParticleSystem(ps);
  DrawParticleSystem(ps);
  for (int k = 0; k < 3; ++k)
    for (int frame = 0; frame < 3; ++frame)
      EXPECT_EQ(Rgb(20 + 4 * frame + 1, 21 + 10 * k), frame == k ? 0xFFFFFFu : 0u) << "particle " << k;
}

TEST_F(ParticleDraw, ASystemGolden) {
  const int32_t ps = CreateParticleSystem();
  for (int32_t s = 0; s < kParticleShapeCount; ++s) {
    const int32_t t = Still(s, 0x2080FF + s * 0x0F0F00, 0.4);
    SetParticleTypeOrientation(t, 10.0 * s, 10.0 * s, 0, 0, false);
    SetParticleTypeAlpha2(t, 1, 0.5);
    SetParticleTypeBlend(t, s % 4 == 3);
    CreateParticles(ps, 16 + (s % 5) * 32, 16 + (s / 5) * 40, t, 1);
  }
  for (int i = 0; i < 10; ++i) UpdateParticleSystem(ps);
  DrawParticleSystem(ps);
  ExpectGolden(ReadRegion(), "particle_system");
}

// Each effect, medium, after five steps, in a 160 x 120 room at 30 steps a
// second: a 4 x 3 montage.
TEST_F(ParticleDraw, EffectsGolden) {
  CRoom room;
  room.width = 160;
  room.height = 120;
  g_loop.current_room = &room;
  TBitmap32 montage(4 * 160, 3 * 120);
  for (int32_t kind = 0; kind < 12; ++kind) {
    ClearEffects();
    SetRandomSeed(1000 + uint32_t(kind));
    CreateEffect(false, kind, 1, 80, 60, 0x40C0FF);
    for (int i = 0; i < 5; ++i) UpdateAllParticleSystems();
    ClearDrawingArea(0x202020);
    DrawParticleSystemsAtDepth(-100000);
    Paste(montage, ReadRegion(), (kind % 4) * 160, (kind / 4) * 120);
  }
  ExpectGolden(montage, "particle_effects");
}

}  // namespace
}  // namespace parttest
