// The game settings block and the optional bitmaps in it.
#include <gtest/gtest.h>

#include "core/game_settings.h"
#include "base/stream.h"
#include "platform/bmp_picture.h"
#include "tests/support/game_writer.h"

namespace {

GameSettings Unusual() {
  GameSettings g;
  g.full_screen = true;
  g.interpolate = true;
  g.no_border = true;
  g.show_cursor = false;
  g.scaling = -1;
  g.sizeable = true;
  g.stay_on_top = true;
  g.window_color = 0x123456;
  g.set_resolution = true;
  g.color_depth = 2;
  g.resolution = 4;
  g.frequency = 5;
  g.no_border_buttons = true;
  g.vsync = true;
  g.disable_screensaver = false;
  g.key_f4_fullscreen = g.key_f1_info = g.key_esc_end = g.key_f5_f6_save_load = g.key_f9_screenshot = false;
  g.close_as_escape = false;
  g.priority = 2;
  g.freeze_inactive = true;
  g.bar_back = SolidPicture(20, 4, 0xFF00FF00);
  g.bar_front = SolidPicture(10, 4, 0x80FF0000);
  g.loading_image = SolidPicture(40, 30, 0xFF0000FF);
  g.loading_transparent = true;
  g.loading_alpha = 128;
  g.stretch_progress_bar = false;
  g.show_errors = false;
  g.write_error_log = true;
  g.abort_on_errors = true;
  g.uninitialised_zero = true;
  return g;
}

TEST(GameSettingsBlock, EveryFieldRoundTrips) {
  GameSettings in = Unusual(), out;
  CStream s;
  WriteGameSettingsBlock(s, in);
  s.SetPosition(0);
  ASSERT_TRUE(ReadGameSettings(s, out));
  EXPECT_EQ(s.Remaining(), 0u);
  EXPECT_EQ(out.full_screen, true);
  EXPECT_EQ(out.show_cursor, false);
  EXPECT_EQ(out.scaling, -1);
  EXPECT_EQ(out.window_color, 0x123456);
  EXPECT_EQ(out.color_depth, 2);
  EXPECT_EQ(out.resolution, 4);
  EXPECT_EQ(out.frequency, 5);
  EXPECT_EQ(out.disable_screensaver, false);
  EXPECT_EQ(out.key_f9_screenshot, false);
  EXPECT_EQ(out.close_as_escape, false);
  EXPECT_EQ(out.priority, 2);
  EXPECT_EQ(out.freeze_inactive, true);
  EXPECT_EQ(out.loading_transparent, true);
  EXPECT_EQ(out.loading_alpha, 128);
  EXPECT_EQ(out.stretch_progress_bar, false);
  EXPECT_EQ(out.show_errors, false);
  EXPECT_EQ(out.write_error_log, true);
  EXPECT_EQ(out.abort_on_errors, true);
  EXPECT_EQ(out.uninitialised_zero, true);
  ASSERT_TRUE(out.loading_image && out.bar_back && out.bar_front);
  EXPECT_EQ(out.loading_image->width, 40);
  EXPECT_EQ(out.loading_image->height, 30);
  EXPECT_EQ(out.loading_image->pixels, in.loading_image->pixels);
  EXPECT_EQ(out.bar_front->pixels, in.bar_front->pixels);  // alpha kept
}

TEST(GameSettingsBlock, DefaultsAndWrongVersion) {
  GameSettings g;
  EXPECT_EQ(g.window_color, 0xFFFFFF);  // white, not black
  EXPECT_EQ(g.scaling, 100);
  EXPECT_TRUE(g.show_progress_bar);
  CStream s;
  WriteGameSettingsBlock(s, Unusual(), 799);
  s.SetPosition(0);
  GameSettings out = Unusual();
  EXPECT_FALSE(ReadGameSettings(s, out));
  EXPECT_EQ(s.Position(), 4u);  // nothing read past the version
  EXPECT_EQ(out.window_color, 0xFFFFFF);
  EXPECT_FALSE(out.full_screen);
}

TEST(GameSettingsBlock, WithoutProgressBarNoBarImagesAreStored) {
  GameSettings in;
  in.show_progress_bar = false;
  in.bar_back = SolidPicture(3, 3, 0xFFFFFFFF);  // not written: the bar is off
  in.loading_image = SolidPicture(5, 5, 0xFF112233);
  CStream s;
  WriteGameSettingsBlock(s, in);
  s.SetPosition(0);
  GameSettings out;
  ASSERT_TRUE(ReadGameSettings(s, out));
  EXPECT_FALSE(out.bar_back);
  ASSERT_TRUE(out.loading_image);
  EXPECT_EQ(out.loading_image->width, 5);
}

TEST(GameSettingsBlock, BlockEndingAfterPriorityRaisesReadError) {
  // Fields 1 to 23 only: 23 int32 values.
  CStream block;
  for (int i = 0; i < 23; ++i) block.WriteInteger(0);
  CStream s;
  s.WriteInteger(800);
  s.WriteCompressedStream(block);
  s.SetPosition(0);
  GameSettings out;
  EXPECT_THROW(ReadGameSettings(s, out), EStreamError);
}

TEST(OptionalBitmap, FlagAndUnreadableImages) {
  CStream s;
  s.WriteInteger(0);  // false: 4 bytes, none
  s.WriteInteger(2);  // true (any value above 0), but the block is no BMP
  CStream junk;
  junk.WriteString("not a bitmap at all");
  s.WriteCompressedStream(junk);
  s.WriteInteger(-1);  // negative counts as false
  s.SetPosition(0);
  EXPECT_FALSE(platform::ReadBitmap(s));
  EXPECT_EQ(s.Position(), 4u);
  EXPECT_FALSE(platform::ReadBitmap(s));
  EXPECT_EQ(s.Remaining(), 4u);  // the whole block was consumed
  EXPECT_FALSE(platform::ReadBitmap(s));
  EXPECT_EQ(s.Remaining(), 0u);
}

}  // namespace
