// Text layout without drawing: line breaking ("#", line ends, wrapping at a
// width), measuring, font choice and alignment, and the text a draw_text
// built-in makes of a number. A monospaced sprite font (every glyph 10 wide,
// lines 16 high) gives exact widths.
#include <gtest/gtest.h>

#include "core/resources/font.h"
#include "core/resources/font_table.h"
#include "core/resources/resource_table.h"
#include "functions/function_draw.h"
#include "graphics/text.h"
#include "platform/text/user_locale.h"
#include "tests/support/fixtures/drawing_support.h"

namespace {

// Each test starts from a font table holding only the block-sprite font, selected for drawing with
// alignment 0 on both axes. TearDown clears the choice and the table so the next test finds no
// leftover font.
class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static makes the sprite once per process, on the first SetUp. The font table is cleared
    // on every SetUp, so the font is added again from that same sprite each time.
    static int32_t sprite = drawtest::AddBlockSprite(95, 10, 16, false);
    FontTable().Clear();
    font_ = AddSpriteFont(sprite, 32, false, 0);
    SetDrawFont(font_);
    SetTextHAlign(0);
    SetTextVAlign(0);
  }
  void TearDown() override {
    SetDrawFont(-1);
    FontTable().Clear();
  }
  // Breaks with whatever font SelectTextFont returns, so a test that changes the font changes
  // these lines. The default width of -1 means no wrapping.
  static std::vector<std::string> Lines(const std::string& text, int32_t width = -1) {
    std::vector<std::string> lines;
    BreakTextLines(*SelectTextFont(), text, width, lines);
    return lines;
  }
  int32_t font_ = -1;
};

using L = std::vector<std::string>;

TEST_F(TextLayout, HashesAndLineEndsBreakLines) {
  struct Case {
    const char* text;
    L lines;
  } cases[] = {
      {"a#b", {"a", "b"}},
      {"a\\#b", {"a#b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n", {"a"}},
      {"a\r\r", {"a", ""}},
      {"a##b", {"a", "", "b"}},
      {"#", {""}},
      {"", {}},
  };
  // The text is streamed with each failure, so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << "text: " << c.text;
}

TEST_F(TextLayout, WrappingAtBlanksAndHyphens) {
  // Each character is 10 pixels wide.
  EXPECT_EQ(Lines("aa bb cc", 50), (L{"aa ", "bb cc"})) << "blanks stay at the end of a wrapped line";
  // The trailing blank counts toward the width: "aa bb " is 60 pixels, which fits 60 but not 50.
  // That is why width 50 breaks after "aa ", while "bb cc" (50, no trailing blank) fits on the
  // second line.
  EXPECT_EQ(Lines("aa bb cc", 60), (L{"aa bb ", "cc"}));
  EXPECT_EQ(Lines("aa bb cc", 80), (L{"aa bb cc"}));
  // "well-known " would be 110 pixels, so the line breaks after the hyphen. "known " (60) then
  // fits, and "fact" goes to a third line.
  EXPECT_EQ(Lines("well-known fact", 60), (L{"well-", "known ", "fact"}));
  EXPECT_EQ(Lines("aa bb cc", 0), (L{"aa ", "bb ", "cc"})) << "width 0: a word to a line";
  EXPECT_EQ(Lines("aa bb cc", -1), (L{"aa bb cc"})) << "negative: no wrapping";
  EXPECT_EQ(Lines("abcdefghij", 30), (L{"abcdefghij"})) << "a long word stays whole";
  // "#" ends a line before any wrapping: each half, 50 pixels, is then wrapped at 30 on its own.
  EXPECT_EQ(Lines("ab cd#ef gh", 30), (L{"ab ", "cd", "ef ", "gh"}));
}

TEST_F(TextLayout, MeasuringWidthsAndHeights) {
  // Empty text measures 1 by 1, not 0.
  EXPECT_EQ(MeasureTextWidth(*SelectTextFont(), "", -1, -1), 1);
  EXPECT_EQ(MeasureTextHeight(*SelectTextFont(), "", -1, -1), 1);
  EXPECT_EQ(MeasureTextWidth(*SelectTextFont(), "abc#abcde", -1, -1), 50);
  // Widest line "abcde" is 5 x 10 = 50; two lines of 16 give 32.
  EXPECT_EQ(MeasureTextHeight(*SelectTextFont(), "abc#abcde", -1, -1), 32);
  // With separation 20 the first line adds its 16 and each later line adds 20: 16 + 20 + 20 = 56.
  EXPECT_EQ(MeasureTextHeight(*SelectTextFont(), "a#b#c", 20, -1), 16 + 2 * 20);
  EXPECT_EQ(MeasureTextHeight(*SelectTextFont(), "a#b#c", 0, -1), 16) << "separation 0 stacks the lines";
  // A 300-pixel word against a wrap width of 100.
  const std::string word(30, 'x');
  // A word wider than the wrap width is not split, so the width is the word's own 300.
  EXPECT_EQ(MeasureTextWidth(*SelectTextFont(), word, -1, 100), 300);
  // Width 0 puts one word on each line: 3 lines x 16 = 48.
  EXPECT_EQ(MeasureTextHeight(*SelectTextFont(), "aa bb cc", -1, 0), 48);
}

TEST_F(TextLayout, TheBuiltInsMeasureTheStringPartOnly) {
  EXPECT_EQ(drawtest::Call("string_width", {RValue("hello")}).real, 50);
  EXPECT_EQ(drawtest::Call("string_width", {RValue(5.0)}).real, 1) << "a real measures as the empty text";
  EXPECT_EQ(drawtest::Call("string_height", {RValue("a#b")}).real, 32);
  // At 35, "aa bb" wraps to "aa " (30) and "bb" (20); the widest gives 30.
  EXPECT_EQ(drawtest::Call("string_width_ext", {RValue("aa bb"), RValue(-1.0), RValue(35.0)}).real, 30);
  // Two wrapped lines with separation 5: 16 + 5 = 21.
  EXPECT_EQ(drawtest::Call("string_height_ext", {RValue("aa bb"), RValue(5.0), RValue(35.0)}).real, 21);
}

TEST_F(TextLayout, FontChoiceFallsBackToTheDefaultFont) {
  EXPECT_EQ(SelectTextFont(), GetFont(font_));
  drawtest::Call("draw_set_font", {RValue(-5.0)});
  TextFont* fallback = SelectTextFont();
  // The fallback is the object CreateDefaultFont returns, compared by pointer.
  EXPECT_EQ(fallback, CreateDefaultFont());
  EXPECT_EQ(fallback->name, "Arial");
  EXPECT_EQ(fallback->size, 12);
  EXPECT_EQ(fallback->first, 32);
  EXPECT_EQ(fallback->last, 127);
  // A font deleted after it was chosen falls back as well.
  SetDrawFont(font_);
  DeleteFont(font_);
  EXPECT_EQ(SelectTextFont(), fallback);
  EXPECT_GT(MeasureTextWidth(*SelectTextFont(), "Hello", -1, -1), 20);
}

TEST_F(TextLayout, AlignmentValuesOutsideTheRangeMeanLeftAndTop) {
  // A valid non-zero value is set before each bad one, so reading 0 shows the bad value reset the
  // alignment rather than leaving it alone.
  for (double v : {3.0, -1.0, 5.0}) {
    drawtest::Call("draw_set_halign", {RValue(2.0)});
    drawtest::Call("draw_set_halign", {RValue(v)});
    EXPECT_EQ(g_text.halign, 0) << v;
    drawtest::Call("draw_set_valign", {RValue(1.0)});
    drawtest::Call("draw_set_valign", {RValue(v)});
    EXPECT_EQ(g_text.valign, 0) << v;
  }
  drawtest::Call("draw_set_halign", {RValue(1.4)});
  EXPECT_EQ(g_text.halign, 1);
}

TEST(DrawTextNumbers, WholeNumbersPlainOthersWithTwoDecimalsInTheUsersLocale) {
  platform::SetUserDecimalSeparator(".");
  EXPECT_EQ(DrawTextArgument(RValue(12.0)), "12");
  EXPECT_EQ(DrawTextArgument(RValue(-3.0)), "-3");
  EXPECT_EQ(DrawTextArgument(RValue(2.5)), "2.50");
  // 0.125 rounds to two decimals as "0.13"; whole numbers get no decimals.
  EXPECT_EQ(DrawTextArgument(RValue(0.125)), "0.13");
  EXPECT_EQ(DrawTextArgument(RValue("2.5")), "2.5") << "strings are drawn as they are";
  platform::SetUserDecimalSeparator(",");
  EXPECT_EQ(DrawTextArgument(RValue(2.5)), "2,50");
  // No digit grouping: -1234.567 becomes "-1234,57".
  EXPECT_EQ(DrawTextArgument(RValue(-1234.567)), "-1234,57");
  EXPECT_EQ(DrawTextArgument(RValue(1e15)), "1000000000000000");
  EXPECT_EQ(DrawTextArgument(RValue("2.5")), "2.5");
  // An empty separator returns to the machine's own, which the next line expects to be ".".
  platform::SetUserDecimalSeparator("");
  EXPECT_EQ(platform::UserDecimalSeparator(), ".") << "the C locale of the test machine";
}

}  // namespace
