// The drawing actions on a real device: each draws what the drawing
// built-in it stands for draws with the arguments the action gives it.
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/events/event_context.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "platform/text/user_locale.h"
#include "tests/support/fixtures/drawing_support.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

using V = RValue;
using drawtest::Call;

// Every region is cleared to this colour; ExpectSame counts a pixel as drawn when its colour bits
// differ from it.
constexpr uint32_t kGrey = 0x404040;

class DrawActions : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // A skipped device fixture registers nothing and sets no region.
    if (IsSkipped()) return;
    RegisterAllFunctions();
    RegisterActionFunctions();
    drawtest::StartRecordingErrors();
    UseRegion(64, 48);
    ClearDrawingArea(kGrey);
    self_.x = 5;
    self_.y = 3;
  }
  // Clears the relative choice so a test that stops on a failure cannot leave it set for the next
  // one.
  void TearDown() override { g_event.argument_relative = false; }

  // What the action draws on a cleared region.
  TBitmap32 Drawn(const std::string& action, std::vector<RValue> args, bool relative) {
    ClearDrawingArea(kGrey);
    g_event.argument_relative = relative;
    // Pads the arguments to the eight an action call carries.
    args.resize(8);
    Call(action, args, &self_);
    // Cleared right after the call so builtin calls later in the test are not taken as relative.
    g_event.argument_relative = false;
    return ReadRegion();
  }
  // Whether two pictures are the same, and the first shows something.
  void ExpectSame(const TBitmap32& got, const TBitmap32& want, const std::string& what) {
    // The sizes must agree before any pixel is compared.
    bool drawn = false, same = got.Width() == want.Width() && got.Height() == want.Height();
    for (int32_t y = 0; same && y < got.Height(); ++y)
      for (int32_t x = 0; x < got.Width(); ++x) {
        // The alpha byte is masked off, so only a colour change counts as drawn.
        drawn = drawn || (got.Pixel(x, y) & 0xFFFFFF) != kGrey;
        if (got.Pixel(x, y) != want.Pixel(x, y)) {
          ADD_FAILURE() << what << ": differs at " << x << "," << y;
          same = false;
          // Stops at the first differing pixel so one mismatch gives one failure; the outer loop
          // then ends through same.
          break;
        }
      }
    // drawn covers only the pixels checked before any mismatch.
    EXPECT_TRUE(drawn) << what << " drew nothing";
  }
  CInstance self_{100001, 0, 0, 0};
};

TEST_F(DrawActions, ShapesAndTextsMatchTheirBuiltins) {
  SetDrawColor(0xFFFFFF);
  g_score.score = 12;
  g_score.lives = 3;
  struct Case {
    const char* action;
    std::vector<RValue> args;
    bool relative;
    const char* builtin;
    std::vector<RValue> builtin_args;
  } cases[] = {
      {"action_draw_rectangle", {V(2.), V(2.), V(20.), V(10.), V(1.)}, true,
       "draw_rectangle", {V(7.), V(5.), V(25.), V(13.), V(1.)}},
      {"action_draw_rectangle", {V(2.), V(2.), V(20.), V(10.), V(0.)}, false,
       "draw_rectangle", {V(2.), V(2.), V(20.), V(10.), V(0.)}},
      {"action_draw_gradient_hor", {V(2.), V(2.), V(40.), V(30.), V(255.), V(16711680.)}, false,
       "draw_rectangle_color", {V(2.), V(2.), V(40.), V(30.), V(255.), V(16711680.), V(16711680.), V(255.), V(0.)}},
      {"action_draw_gradient_vert", {V(2.), V(2.), V(40.), V(30.), V(255.), V(16711680.)}, true,
       "draw_rectangle_color", {V(7.), V(5.), V(45.), V(33.), V(255.), V(255.), V(16711680.), V(16711680.), V(0.)}},
      {"action_draw_ellipse", {V(2.), V(2.), V(40.), V(30.), V(0.)}, true,
       "draw_ellipse", {V(7.), V(5.), V(45.), V(33.), V(0.)}},
      {"action_draw_ellipse_gradient", {V(2.), V(2.), V(40.), V(30.), V(255.), V(65280.)}, false,
       "draw_ellipse_color", {V(2.), V(2.), V(40.), V(30.), V(255.), V(65280.), V(0.)}},
      {"action_draw_line", {V(2.), V(2.), V(40.), V(30.)}, true,
       "draw_line", {V(7.), V(5.), V(45.), V(33.)}},
      // Relative moves both ends of the arrow but not its tip size.
      {"action_draw_arrow", {V(2.), V(2.), V(40.), V(30.), V(12.)}, true,
       "draw_arrow", {V(7.), V(5.), V(45.), V(33.), V(12.)}},
      {"action_draw_text", {V("Ab"), V(2.), V(2.)}, true, "draw_text", {V(7.), V(5.), V("Ab")}},
      {"action_draw_text_transformed", {V("Ab"), V(2.), V(2.), V(2.), V(1.), V(0.)}, false,
       "draw_text_transformed", {V(2.), V(2.), V("Ab"), V(2.), V(1.), V(0.)}},
      {"action_draw_variable", {V(2.5), V(2.), V(2.)}, false, "draw_text", {V(2.), V(2.), V(2.5)}},
      {"action_draw_score", {V(2.), V(2.), V("S:")}, true, "draw_text", {V(7.), V(5.), V("S:12")}},
      {"action_draw_life", {V(2.), V(2.), V("L ")}, false, "draw_text", {V(2.), V(2.), V("L 3")}},
  };
  // Each action's picture is compared with its builtin's on a freshly cleared region. Relative
  // cases add self's (5, 3), so rectangle (2, 2, 20, 10) becomes (7, 5, 25, 13).
  for (const Case& c : cases) {
    const TBitmap32 got = Drawn(c.action, c.args, c.relative);
    ClearDrawingArea(kGrey);
    std::vector<RValue> builtin_args = c.builtin_args;
    builtin_args.resize(16);
    // The horizontal gradient maps to corner colours first, second, second, first, and the
    // vertical one to first, first, second, second. The score and life texts gain 12 and 3.
    Call(c.builtin, builtin_args);
    ExpectSame(got, ReadRegion(), c.action);
  }
}

// A real is written as the string built-in writes it, with the user's
// decimal separator; beyond the 64-bit integers it is that built-in's text.
TEST_F(DrawActions, VariablesUseTheUsersDecimalSeparator) {
  SetDrawColor(0xFFFFFF);
  // Saved so the user's separator can be restored at the end; EXPECT failures do not return early,
  // so the restore still runs.
  const std::string separator = platform::UserDecimalSeparator();
  platform::SetUserDecimalSeparator(",");
  struct Case {
    double value;
    const char* text;
  } cases[] = {{2.5, "2,50"}, {-7, "-7"}, {1e20, "ERROR"}, {-1e300, "ERROR"}};
  for (const Case& c : cases) {
    const TBitmap32 got = Drawn("action_draw_variable", {V(c.value), V(2.), V(2.)}, false);
    ClearDrawingArea(kGrey);
    Call("draw_text", {V(2.), V(2.), V(c.text)});
    ExpectSame(got, ReadRegion(), c.text);
  }
  // Puts back the separator saved at the start.
  platform::SetUserDecimalSeparator(separator);
}

TEST_F(DrawActions, HealthBarColourChoices) {
  g_score.health = 100;
  // Back 0, bar 0, full health: a full bar in lime, no back.
  Drawn("action_draw_health", {V(2.), V(2.), V(40.), V(20.), V(0.), V(0.)}, false);
  // The point (20, 10) lies inside the bar drawn from (2, 2) to (40, 20).
  EXPECT_EQ(Rgb(20, 10), 0x00FF00u);
  // At health 0 the bar is empty, so the pixel shows the back colour or the cleared grey.
  g_score.health = 0;
  struct Case {
    double back, bar;
    uint32_t inside;  // the colour inside the bar at health 0
  } cases[] = {
      {0, 0, kGrey},       // no back
      {4, 0, 0xFFFFFF},    // white back
      {16, 3, 0x00FFFF},   // aqua
      {17, kGrey, kGrey},  // past the back list: no back
      {-2, 0, kGrey},
  };
  for (const Case& c : cases) {
    Drawn("action_draw_health", {V(2.), V(2.), V(40.), V(20.), V(c.back), V(c.bar)}, false);
    EXPECT_EQ(Rgb(20, 10), c.inside) << c.back;
  }
  // Past the bar list: the colours of the first entry.
  g_score.health = 100;
  // Bar colours 18 and -1 lie outside the list and draw in the first entry's colour, the same as
  // bar 0 at full health.
  Drawn("action_draw_health", {V(2.), V(2.), V(40.), V(20.), V(0.), V(18.)}, false);
  EXPECT_EQ(Rgb(20, 10), 0x00FF00u);
  Drawn("action_draw_health", {V(2.), V(2.), V(40.), V(20.), V(0.), V(-1.)}, false);
  EXPECT_EQ(Rgb(20, 10), 0x00FF00u);
  // Relative moves the bar by self's (5, 3) to (7, 5)-(45, 23), so (42, 20) lies inside it.
  Drawn("action_draw_health", {V(2.), V(2.), V(40.), V(20.), V(0.), V(5.)}, true);
  EXPECT_EQ(Rgb(42, 20), 0xFFFFFFu);  // relative: moved by self's position
}

TEST_F(DrawActions, SpritesBackgroundsAndLifeImages) {
  // Three 4 x 4 frames; frame k has ink only in column k.
  const int32_t sprite = drawtest::AddBlockSprite(3, 4, 4, true, {{0, 0}, {1, 1}, {2, 2}});
  // With subimage -1, image_index 1.9 gives frame 1, which is inked in column 1, so x 10 + 1 = 11.
  self_.image_index = 1.9;
  Drawn("action_draw_sprite", {V(double(sprite)), V(10.), V(10.), V(-1.)}, false);
  EXPECT_EQ(Rgb(11, 10), 0xFFFFFFu) << "self's image, rounded down";
  // Relative places the sprite at (15, 13); subimage 2.7 rounds down to frame 2, inked in column
  // 2, so x 17 is white and x 15 stays grey.
  Drawn("action_draw_sprite", {V(double(sprite)), V(10.), V(10.), V(2.7)}, true);
  EXPECT_EQ(Rgb(17, 13), 0xFFFFFFu) << "image 2 at (15, 13)";
  EXPECT_EQ(Rgb(15, 13), kGrey);
  g_score.lives = 3;
  // Three lives draw three 4-wide images at x 0, 4 and 8, so x 12 stays grey.
  Drawn("action_draw_life_images", {V(0.), V(30.), V(double(sprite))}, false);
  for (int x : {0, 4, 8}) EXPECT_EQ(Rgb(x, 30), 0xFFFFFFu) << x;
  EXPECT_EQ(Rgb(12, 30), kGrey);
  g_score.lives = 0;
  Drawn("action_draw_life_images", {V(0.), V(30.), V(double(sprite))}, false);
  EXPECT_EQ(Rgb(0, 30), kGrey);
  g_score.lives = 2147483647;  // a row cut short, not billions of images
  Drawn("action_draw_life_images", {V(0.), V(30.), V(double(sprite))}, false);
  // An image still starts at x 60, fifteen widths along, near the region's 64-pixel edge.
  EXPECT_EQ(Rgb(60, 30), 0xFFFFFFu);

  auto back = std::make_unique<CBackground>();
  back->image = std::make_unique<TBitmap32>(8, 8);
  back->image->FillRect(0, 0, 1, 8, 0xFFFFFFFFu, 0);  // a white first column
  back->MakeTexture();
  const int32_t index = BackgroundTable().Append(std::move(back), "stripes");
  CRoom room;
  room.width = 40;
  room.height = 20;
  CRoom* saved = g_loop.current_room;
  // The room's 40 x 20 size bounds the tiling; the current room is swapped in here and put back
  // after the checks.
  g_loop.current_room = &room;
  // Without tiling there is one copy at x 3, so the next tile's column at x 11 stays grey.
  Drawn("action_draw_background", {V(double(index)), V(3.), V(0.), V(0.)}, false);
  EXPECT_EQ(Rgb(3, 4), 0xFFFFFFu);
  EXPECT_EQ(Rgb(11, 4), kGrey) << "one copy";
  Drawn("action_draw_background", {V(double(index)), V(3.), V(0.), V(1.)}, false);
  // Tiling repeats every 8 pixels from x 3 within the room's width of 40, so nothing is drawn at
  // 43.
  for (int x : {3, 11, 19, 27, 35}) EXPECT_EQ(Rgb(x, 10), 0xFFFFFFu) << x;
  EXPECT_EQ(Rgb(43, 10), kGrey) << "beyond the room";
  g_loop.current_room = saved;
  // Empties the table entry so later tests do not see this background.
  BackgroundTable().Set(index, nullptr, "");

  // An index with no sprite draws nothing and records this error.
  Drawn("action_draw_sprite", {V(99.), V(0.), V(0.), V(0.)}, false);
  EXPECT_EQ(drawtest::LastError(), "Trying to draw a non-existing sprite.");
  Drawn("action_draw_background", {V(99.), V(0.), V(0.), V(0.)}, false);
  EXPECT_EQ(drawtest::LastError(), "Trying to draw a non-existing background.");
  SpriteTable().Set(sprite, nullptr, "");
}

TEST_F(DrawActions, ColourAndFontSettings) {
  // 255.4 is stored as colour 255, as read back below.
  Call("action_color", {V(255.4)});
  EXPECT_EQ(Call("draw_get_color").real, 255);
  // The second argument 2 gives right alignment, which draw_set_halign 2 reproduces below for the
  // same text.
  Call("action_font", {V(-1.), V(2.)});
  SetDrawColor(0xFFFFFF);
  const TBitmap32 got = Drawn("action_draw_text", {V("Ab"), V(40.), V(2.)}, false);
  ClearDrawingArea(kGrey);
  Call("draw_set_halign", {V(2.)});
  Call("draw_text", {V(40.), V(2.), V("Ab")});
  ExpectSame(got, ReadRegion(), "right-aligned text");
  // Puts back the default alignment for later tests.
  Call("draw_set_halign", {V(0.)});
}

}  // namespace
