// Text drawn through the real device. A sprite font of solid 10 x 16 blocks
// gives exact ink boxes for alignment, line steps, scaling, rotation and
// corner colours; the machine's fonts are checked against small golden
// images.
#include <algorithm>

#include "core/resources/font.h"
#include "core/resources/font_table.h"
#include "core/resources/resource_table.h"
#include "graphics/text.h"
#include "platform/text/user_locale.h"
#include "tests/support/fixtures/drawing_support.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool operator==(const InkBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const InkBox& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

class TextRender : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    static int32_t sprite = drawtest::AddBlockSprite(95, 10, 16, true);
    FontTable().Clear();
    block_font_ = AddSpriteFont(sprite, 32, false, 0);
    SetDrawFont(block_font_);
    SetTextHAlign(0);
    SetTextVAlign(0);
    UseRegion(200, 160);
    ClearDrawingArea(0);
    SetDrawColor(0xFFFFFF);
  }
  void TearDown() override {
    SetTextHAlign(0);
    SetTextVAlign(0);
    SetDrawFont(-1);
    FontTable().Clear();
  }

  // The box of every pixel that is not black.
  InkBox Ink() {
    TBitmap32 image = ReadRegion();
    InkBox box;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        if ((image.Pixel(x, y) & 0xFFFFFF) != 0) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x);
          box.bottom = std::max(box.bottom, y);
        }
    return box;
  }

  InkBox InkOf(const std::string& name, std::vector<RValue> args) {
    ClearDrawingArea(0);
    drawtest::Call(name, std::move(args));
    return Ink();
  }

  int32_t block_font_ = -1;
};

using V = RValue;

TEST_F(TextRender, LinesStackAndAlignHorizontally) {
  EXPECT_EQ(InkOf("draw_text", {V(20.0), V(10.0), V("ab#c")}), (InkBox{20, 10, 39, 41}));
  EXPECT_EQ(Rgb(25, 30), 0xFFFFFFu) << "second line below the first";
  EXPECT_EQ(Rgb(35, 30), 0u) << "the second line is one glyph wide";
  SetTextHAlign(1);
  EXPECT_EQ(InkOf("draw_text", {V(100.0), V(10.0), V("abcd#a")}), (InkBox{80, 10, 119, 41}));
  EXPECT_EQ(Rgb(95, 30), 0xFFFFFFu) << "centred line: -(10 div 2)";
  EXPECT_EQ(Rgb(94, 30), 0u);
  EXPECT_EQ(Rgb(105, 30), 0u);
  SetTextHAlign(2);
  EXPECT_EQ(InkOf("draw_text", {V(100.0), V(10.0), V("abcd")}), (InkBox{60, 10, 99, 25}));
}

TEST_F(TextRender, VerticalAlignmentMovesTheFirstLineUp) {
  SetTextVAlign(1);
  // Three lines 20 apart, middle: the first starts 30 above y.
  EXPECT_EQ(InkOf("draw_text_ext", {V(50.0), V(100.0), V("a#b#c"), V(20.0), V(-1.0)}), (InkBox{50, 70, 59, 125}));
  EXPECT_EQ(Rgb(55, 87), 0u) << "a 4-pixel gap between 16-pixel lines 20 apart";
  SetTextVAlign(2);
  EXPECT_EQ(InkOf("draw_text", {V(50.0), V(100.0), V("a#b")}), (InkBox{50, 68, 59, 99}));
}

TEST_F(TextRender, WrappedTextBreaksAtTheWidth) {
  EXPECT_EQ(InkOf("draw_text_ext", {V(0.0), V(0.0), V("aa bb cc"), V(-1.0), V(65.0)}), (InkBox{0, 0, 59, 31}));
  EXPECT_EQ(Rgb(55, 5), 0xFFFFFFu) << "the trailing blank of a wrapped line is drawn (as a block)";
}

TEST_F(TextRender, ScaledAndRotatedText) {
  EXPECT_EQ(InkOf("draw_text_transformed", {V(10.0), V(10.0), V("ab"), V(2.0), V(1.5), V(0.0)}),
            (InkBox{10, 10, 49, 33}));
  // At 90 degrees the line runs up the screen from (50, 100). The quads'
  // half-pixel shift turns with them, so the turned glyphs cover the rows
  // one below their unturned span.
  const InkBox up = InkOf("draw_text_transformed", {V(50.0), V(100.0), V("ab"), V(1.0), V(1.0), V(90.0)});
  EXPECT_EQ(up, (InkBox{50, 81, 65, 100})) << "glyph tops face left, the pen moves up";
  // Two rotated lines: the second line steps along the turned down direction.
  const InkBox two = InkOf("draw_text_transformed", {V(50.0), V(100.0), V("a#b"), V(1.0), V(1.0), V(90.0)});
  EXPECT_EQ(two, (InkBox{50, 91, 81, 100}));
  // Right alignment of a turned line moves its start back along the line.
  SetTextHAlign(2);
  EXPECT_EQ(InkOf("draw_text_transformed", {V(50.0), V(100.0), V("ab"), V(1.0), V(1.0), V(90.0)}),
            (InkBox{50, 101, 65, 120}));
}

TEST_F(TextRender, CornerColoursBlendAlongTheLine) {
  // Red on the left, blue on the right of a two-glyph line.
  drawtest::Call("draw_text_color",
                 {V(0.0), V(0.0), V("ab"), V(255.0), V(16711680.0), V(16711680.0), V(255.0), V(1.0)});
  const uint32_t left = Rgb(0, 8), right = Rgb(19, 8), middle = Rgb(10, 8);
  EXPECT_GT(left >> 16 & 0xFF, 0xE0u) << std::hex << left;
  EXPECT_LT(left & 0xFF, 0x20u) << std::hex << left;
  EXPECT_GT(right & 0xFF, 0xE0u) << std::hex << right;
  EXPECT_NEAR(double(middle >> 16 & 0xFF), 128, 16) << std::hex << middle;
  // Half alpha over black: the plain colour at half strength.
  ClearDrawingArea(0);
  drawtest::Call("draw_text_color",
                 {V(0.0), V(0.0), V("a"), V(16777215.0), V(16777215.0), V(16777215.0), V(16777215.0), V(0.5)});
  EXPECT_NEAR(double(Rgb(5, 5) & 0xFF), 128, 3);
}

TEST_F(TextRender, TextUsesTheDrawingColourAndAlphaAndCharactersOutsideTheFontDrawNothing) {
  SetDrawColor(0x00FF00);
  SetDrawAlpha(1);
  drawtest::Call("draw_text", {V(0.0), V(0.0), V("a\x01" "b")});
  EXPECT_EQ(Rgb(5, 5), 0x00FF00u);
  EXPECT_EQ(Rgb(15, 5), 0u) << "a character outside the font draws nothing";
  EXPECT_EQ(Rgb(25, 5), 0x00FF00u) << "but the pen moves on by the blank's advance";
  // A font whose sprite is gone draws nothing and reports nothing.
  drawtest::StartRecordingErrors();
  const int32_t doomed = drawtest::AddBlockSprite(95, 10, 16, true);
  SetDrawFont(AddSpriteFont(doomed, 32, false, 0));
  SpriteTable().Set(doomed, nullptr, "");
  ClearDrawingArea(0);
  drawtest::Call("draw_text", {V(0.0), V(0.0), V("abc")});
  EXPECT_EQ(Ink(), InkBox{});
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
}

// The machine's fonts against golden images; regenerate with
// RUNNER_REGENERATE_GOLDEN=1 after a deliberate change of the rendering.
TEST_F(TextRender, GoldenImagesOfTheDefaultFont) {
  SetDrawFont(-1);
  platform::SetUserDecimalSeparator(".");
  UseRegion(160, 64);
  ClearDrawingArea(0xFFFFFF);
  SetDrawColor(0);
  drawtest::Call("draw_text", {V(4.0), V(2.0), V("Hello, World!#Line two")});
  SetTextHAlign(2);
  drawtest::Call("draw_text", {V(156.0), V(40.0), V(2.5)});
  ExpectGolden(ReadRegion(), "text_plain", 8);

  SetTextHAlign(1);
  SetTextVAlign(1);
  ClearDrawingArea(0xFFFFFF);
  drawtest::Call("draw_text_transformed_color", {V(80.0), V(32.0), V("Turned"), V(1.5), V(1.5), V(20.0), V(255.0),
                                                 V(16711680.0), V(32768.0), V(0.0), V(1.0)});
  ExpectGolden(ReadRegion(), "text_transformed", 8);
  platform::SetUserDecimalSeparator("");
}

}  // namespace
