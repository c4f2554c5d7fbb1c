// The game settings block and the optional bitmaps in it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/loading/game_settings.h"
#include "base/stream.h"
#include "platform/images/bmp_picture.h"
#include "tests/support/game_writer.h"

namespace {

// The number of fields of an aggregate: the most initialisers a brace list
// for it takes. A field added to GameSettings changes it.
struct AnyField {
  template <class T>
  operator T() const;
};
template <class T, size_t... I>
constexpr bool TakesInitialisers(std::index_sequence<I...>) {
  return requires { T{(void(I), AnyField{})...}; };
}
template <class T, size_t N = 0>
constexpr size_t FieldCount() {
  if constexpr (!TakesInitialisers<T>(std::make_index_sequence<N + 1>()))
    return N;
  else
    return FieldCount<T, N + 1>();
}

// One field of the settings: how to give it a value other than its default,
// and whether two settings agree on it.
struct Field {
  std::string name;
  std::function<void(GameSettings&)> set;
  std::function<bool(const GameSettings&, const GameSettings&)> same;
};

template <class V>
Field Value(const char* name, V GameSettings::*member, V value) {
  return {name, [=](GameSettings& g) { g.*member = value; },
          [=](const GameSettings& a, const GameSettings& b) { return a.*member == b.*member; }};
}

Field Picture(const char* name, std::shared_ptr<platform::RPicture> GameSettings::*member,
              std::shared_ptr<platform::RPicture> value) {
  return {name, [=](GameSettings& g) { g.*member = value; },
          [=](const GameSettings& a, const GameSettings& b) {
            const auto &p = a.*member, &q = b.*member;
            if (!p || !q) return !p && !q;
            return p->width == q->width && p->height == q->height && p->pixels == q->pixels;
          }};
}

// Every field of GameSettings, in the order of the block.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      Value("full_screen", &GameSettings::full_screen, true),
      Value("interpolate", &GameSettings::interpolate, true),
      Value("no_border", &GameSettings::no_border, true),
      Value("show_cursor", &GameSettings::show_cursor, false),
      Value("scaling", &GameSettings::scaling, -1),
      Value("sizeable", &GameSettings::sizeable, true),
      Value("stay_on_top", &GameSettings::stay_on_top, true),
      Value("window_color", &GameSettings::window_color, 0x123456),
      Value("set_resolution", &GameSettings::set_resolution, true),
      Value("color_depth", &GameSettings::color_depth, 2),
      Value("resolution", &GameSettings::resolution, 4),
      Value("frequency", &GameSettings::frequency, 5),
      Value("no_border_buttons", &GameSettings::no_border_buttons, true),
      Value("vsync", &GameSettings::vsync, true),
      Value("disable_screensaver", &GameSettings::disable_screensaver, false),
      Value("key_f4_fullscreen", &GameSettings::key_f4_fullscreen, false),
      Value("key_f1_info", &GameSettings::key_f1_info, false),
      Value("key_esc_end", &GameSettings::key_esc_end, false),
      Value("key_f5_f6_save_load", &GameSettings::key_f5_f6_save_load, false),
      Value("key_f9_screenshot", &GameSettings::key_f9_screenshot, false),
      Value("close_as_escape", &GameSettings::close_as_escape, false),
      Value("priority", &GameSettings::priority, 2),
      Value("freeze_inactive", &GameSettings::freeze_inactive, true),
      Value("show_progress_bar", &GameSettings::show_progress_bar, false),
      Picture("bar_back", &GameSettings::bar_back, SolidPicture(20, 4, 0xFF00FF00)),
      Picture("bar_front", &GameSettings::bar_front, SolidPicture(10, 4, 0x80FF0000)),  // alpha kept
      Picture("loading_image", &GameSettings::loading_image, SolidPicture(40, 30, 0xFF0000FF)),
      Value("loading_transparent", &GameSettings::loading_transparent, true),
      Value("loading_alpha", &GameSettings::loading_alpha, 128),
      Value("stretch_progress_bar", &GameSettings::stretch_progress_bar, false),
      Value("show_errors", &GameSettings::show_errors, false),
      Value("write_error_log", &GameSettings::write_error_log, true),
      Value("abort_on_errors", &GameSettings::abort_on_errors, true),
      Value("uninitialised_zero", &GameSettings::uninitialised_zero, true),
  };
  return fields;
}

// Turning the progress bar off drops its images from the block, so the
// settings with every other field changed keep the bar on.
GameSettings Unusual() {
  GameSettings g;
  for (const Field& f : Fields())
    if (f.name != "show_progress_bar") f.set(g);
  return g;
}

GameSettings RoundTrip(const GameSettings& in) {
  CStream s;
  WriteGameSettingsBlock(s, in);
  s.SetPosition(0);
  GameSettings out;
  EXPECT_TRUE(ReadGameSettings(s, out));
  EXPECT_EQ(s.Remaining(), 0u);
  return out;
}

TEST(GameSettingsBlock, TableHoldsEveryField) {
  EXPECT_EQ(Fields().size(), FieldCount<GameSettings>())
      << "a field of GameSettings is missing from the table of this test";
  const GameSettings defaults;
  for (const Field& f : Fields()) {
    GameSettings changed;
    f.set(changed);
    EXPECT_FALSE(f.same(changed, defaults)) << f.name << ": the table's value is the default";
  }
}

TEST(GameSettingsBlock, EveryFieldRoundTrips) {
  const GameSettings in = Unusual();
  const GameSettings out = RoundTrip(in);
  for (const Field& f : Fields()) EXPECT_TRUE(f.same(out, in)) << f.name;
}

TEST(GameSettingsBlock, EachFieldRoundTripsAlone) {
  // One field changed at a time: a field read into the wrong place shows.
  for (const Field& changed : Fields()) {
    GameSettings in;
    changed.set(in);
    const GameSettings out = RoundTrip(in);
    for (const Field& f : Fields()) EXPECT_TRUE(f.same(out, in)) << f.name << " with " << changed.name << " changed";
  }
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
