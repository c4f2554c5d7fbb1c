// The timing actions (pausing, the calling instance's time line) and the
// actions that replace a sprite, sound or background by a file.
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/events/event_types.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "graphics/bitmap.h"
#include "tests/actions/action_world.h"
#include "tests/support/fixtures/sprite_fixtures.h"
#include "tests/support/resource_writers.h"

namespace actiontest {
namespace {

// Fixture whose OneInstance() starts a room with one instance whose draw event counts draws in
// global.draws.
class TimingActions : public ActionWorld {
 protected:
  void OneInstance() {
    ObjectBuilder o;
    o.On(kEventTypeDraw, 0, Code("global.draws += 1;"));
    AddObject("o", o);
    Place(AddRoom("r"), 0, 0, 0, "global.draws = 0;");
    Start();
  }
};

TEST_F(TimingActions, TimeLineSettings) {
  OneInstance();
  CInstance& i = Inst(0);
  Do("action_set_timeline", &i, {R(2.4), R(7.6)});
  EXPECT_EQ(i.timeline_index, 2);
  EXPECT_EQ(i.timeline_position, 8);
  EXPECT_TRUE(i.timeline_running);
  // Start 1 sets the line but leaves it stopped; loop 1 loops.
  Do("action_timeline_set", &i, {R(1), R(3), R(1), R(1)});
  EXPECT_EQ(i.timeline_index, 1);
  EXPECT_EQ(i.timeline_position, 3);
  EXPECT_FALSE(i.timeline_running);
  EXPECT_TRUE(i.timeline_loop);
  // Start 0 runs the line; loop 2 does not loop.
  Do("action_timeline_set", &i, {R(1), R(0), R(0), R(2)});
  EXPECT_TRUE(i.timeline_running);
  EXPECT_FALSE(i.timeline_loop);
  Do("action_timeline_pause", &i, {});
  EXPECT_FALSE(i.timeline_running);
  Do("action_timeline_start", &i, {});
  EXPECT_TRUE(i.timeline_running);
  // 5.4 becomes 5, then relative +2 gives 7.
  Do("action_set_timeline_position", &i, {R(5.4)});
  Do("action_set_timeline_position", &i, {R(2)}, true);
  EXPECT_EQ(i.timeline_position, 7);
  Do("action_set_timeline_speed", &i, {R(0.5)});
  // Speeds are not rounded: 0.5 + 0.25 = 0.75.
  Do("action_set_timeline_speed", &i, {R(0.25)}, true);
  EXPECT_EQ(i.timeline_speed, 0.75);
  // Stop resets the position to 0 and keeps the line.
  Do("action_timeline_stop", &i, {});
  EXPECT_EQ(i.timeline_position, 0);
  EXPECT_FALSE(i.timeline_running);
  EXPECT_EQ(i.timeline_index, 1);
}

TEST_F(TimingActions, SleepRedrawsOnlyWhenAsked) {
  OneInstance();
  const double draws = GlobalReal("draws");
  const int64_t start = fake_now_;
  // The fake clock must move by at least 1000000 and less than 1100000 for 1000, with no redraw
  // when the second argument is 0.
  Do("action_sleep", &Inst(0), {R(1000), R(0)});
  EXPECT_GE(fake_now_ - start, 1000000);
  EXPECT_LT(fake_now_ - start, 1100000);
  EXPECT_EQ(GlobalReal("draws"), draws);
  // A second argument of 1 draws once, even for a zero-length sleep.
  Do("action_sleep", &Inst(0), {R(0), R(1)});
  EXPECT_EQ(GlobalReal("draws"), draws + 1);
}

TEST_F(TimingActions, ReplacingResourcesFromFiles) {
  const std::string dir = spritetest::ScratchFolder("replace_actions");
  // A 12 x 4 strip, so cutting it into 3 frames gives frames 4 wide.
  TBitmap32 strip(12, 4);
  strip.FillRect(0, 0, 12, 4, 0xFF0000FFu, 0);
  ASSERT_TRUE(strip.SaveToFile(dir + "/strip.png"));
  // The file sprite has its own origin (1, 2) and one 5 x 5 frame, unlike the room's sprite.
  CSprite file_sprite;
  file_sprite.xorigin = 1;
  file_sprite.yorigin = 2;
  file_sprite.frames.push_back(spritetest::Solid(5, 5, 0xFF00FF00u));
  file_sprite.frame_count = 1;

  auto sprite = looptest::SquareSprite(8);
  sprite->xorigin = 3;
  sprite->yorigin = 4;
  game_.sprites.push_back(WEntry<CSprite>{true, "s", sprite});
  OneInstance();

  // A strip image is cut into the frames asked for; the origin stays.
  Do("action_replace_sprite", &Inst(0), {R(0), S((dir + "/strip.png").c_str()), R(3)});
  const CSprite* s = GetSprite(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frame_count, 3);
  EXPECT_EQ(s->GetWidth(), 4);
  EXPECT_EQ(s->xorigin, 3);
  EXPECT_EQ(s->yorigin, 4);
  // A sprite file is read as one whatever the case of its extension.
  const auto sprite_file = spritetest::BytesOf([&](CStream& out) { WriteSpriteFile(out, file_sprite); });
  spritetest::WriteFile(dir, "TWO.VTSPR", sprite_file);
  Do("action_replace_sprite", &Inst(0), {R(0), S((dir + "/TWO.VTSPR").c_str()), R(3)});
  // s was taken before this replacement, so these checks read the new contents through the same
  // sprite object.
  EXPECT_EQ(s->frame_count, 1);
  EXPECT_EQ(s->GetWidth(), 5);
  EXPECT_EQ(s->xorigin, 1);
  EXPECT_TRUE(TakeErrors().empty());

  // Index 5 is not a sprite; no backgrounds or sounds exist here, so index 0 fails for those. The
  // -1 case shows a missing resource is reported instead of the missing file.
  struct Case {
    const char* action;
    double index;
    std::string file;
    const char* message;
  } cases[] = {
      {"action_replace_sprite", 5, dir + "/strip.png", "Trying to replace non-existing resource."},
      {"action_replace_sprite", 0, dir + "/none.png", "File does not exist."},
      {"action_replace_background", 0, dir + "/strip.png", "Trying to replace non-existing resource."},
      {"action_replace_sound", 0, dir + "/strip.png", "Trying to replace non-existing resource."},
      {"action_replace_sound", -1, dir + "/none.wav", "Trying to replace non-existing resource."},
  };
  for (const Case& c : cases) {
    Do(c.action, &Inst(0), {R(c.index), S(c.file.c_str()), R(1)});
    auto errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u) << c.action << " " << c.file;
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
  }
  // Failed replacements leave the sprite as the file made it.
  EXPECT_EQ(s->frame_count, 1);
}

TEST_F(TimingActions, ReplacingABackgroundReadsTheImage) {
  const std::string dir = spritetest::ScratchFolder("replace_background_action");
  TBitmap32 image(6, 3);
  image.FillRect(0, 0, 6, 3, 0xFFFF0000u, 0);
  ASSERT_TRUE(image.SaveToFile(dir + "/back.PNG"));
  auto back = std::make_shared<CBackground>();
  // A 2 x 2 placeholder, so width 6 afterwards shows the image was read from the upper-case .PNG
  // file.
  back->image = std::make_unique<TBitmap32>(2, 2);
  game_.backgrounds.push_back(WEntry<CBackground>{true, "b", back});
  OneInstance();
  Do("action_replace_background", &Inst(0), {R(0), S((dir + "/back.PNG").c_str())});
  EXPECT_TRUE(TakeErrors().empty());
  ASSERT_NE(GetBackground(0), nullptr);
  EXPECT_EQ(GetBackground(0)->GetWidth(), 6);
  Do("action_replace_background", &Inst(0), {R(0), S((dir + "/gone.png").c_str())});
  auto errors = TakeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("File does not exist."), std::string::npos);
}

}  // namespace
}  // namespace actiontest
