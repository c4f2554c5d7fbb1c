// Sprites and backgrounds taken from the screen: the part of the back
// buffer becomes the image, with the capture's own rule for its flags.
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/sprite.h"
#include "core/resources/resource_table.h"
#include "core/resources/sprite_table.h"
#include "functions/function_families.h"
#include "script/function_registry.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

class ScreenCapture : public GlTest {
 protected:
  double Call(const std::string& name, std::vector<double> values) {
    RegisterAllFunctions();
    int32_t id = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, id)) << name;
    std::vector<RValue> args;
    for (double v : values) args.emplace_back(v);
    args.resize(16);
    RValue result(0.0);
    GetBuiltinFunction(id)->handler(nullptr, nullptr, int(values.size()), args.data(), result);
    return result.real;
  }
  void TearDown() override {
    SpriteTable().Clear();
    BackgroundTable().Clear();
  }
};

TEST_F(ScreenCapture, PartOfTheScreenWithTheCapturesFlagRule) {
  UseRegion(32, 16);
  ClearDrawingArea(0x000000);
  SetDrawColor(0x0000FF);  // red
  DrawRectangle(4, 0, 11, 7, false);
  // The bottom-left pixel of the part is black: removing the background
  // needs a flag above 0.5 for sprites, 0.5 or more for backgrounds.
  const double kept = Call("sprite_create_from_screen", {2, 0, 10, 8, 0.5, 0, 1, 2});
  const double removed = Call("sprite_create_from_screen", {2, 0, 10, 8, 0.6, 0, 1, 2});
  const double back = Call("background_create_from_screen", {2, 0, 10, 8, 0.5, 0});
  const CSprite* k = GetSprite(int32_t(kept));
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->frames[0]->Width(), 10);
  ASSERT_EQ(k->frames[0]->Height(), 8);
  EXPECT_EQ(k->xorigin, 1);
  EXPECT_EQ(k->frames[0]->GetPixel(0, 7) >> 24, 255u);
  EXPECT_EQ(k->frames[0]->GetPixel(2, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(GetSprite(int32_t(removed))->frames[0]->GetPixel(0, 7) >> 24, 0u);
  // The mask of the removed capture covers only the red part.
  EXPECT_EQ(GetSprite(int32_t(removed))->bbox.left, 2);
  EXPECT_EQ(GetBackground(int32_t(back))->image->GetPixel(0, 7) >> 24, 0u);
  // A frame added from the screen is resampled to the sprite's size.
  Call("sprite_add_from_screen", {kept, 0, 0, 32, 16, 0, 0});
  EXPECT_EQ(k->frame_count, 2);
  EXPECT_EQ(k->frames[1]->Width(), 10);
  // A part wholly outside the screen gives an empty image.
  const double outside = Call("background_create_from_screen", {100, 100, 10, 10, 0, 0});
  EXPECT_EQ(GetBackground(int32_t(outside))->GetWidth(), 0);
}

}  // namespace
