// Fonts: the atlas cell layout, system fonts rendered from the machine's
// fonts, sprite fonts, character advances and the font table's run-time
// operations.
#include <gtest/gtest.h>

#include "core/resources/font.h"
#include "core/resources/font_table.h"
#include "core/resources/resource_table.h"
#include "tests/support/fixtures/drawing_support.h"

namespace {

TEST(FontAtlas, CellsWrapAndTheWidthDoublesUntilItHoldsTheHeight) {
  CFont font;
  font.first = 32;
  font.last = 127;  // 96 glyphs
  for (int c = 32; c <= 127; ++c) font.glyph_width[size_t(c)] = 10;
  int32_t width = 0, height = 0;
  // Every cell is 16 high, and the 96 glyphs are 10 wide each.
  ASSERT_TRUE(font.LayOutGlyphCells(16, width, height));
  // At 128 a row holds 11 cells (the twelfth would start at 121, and
  // 121 + 10 >= 128); 9 rows are 153 high, so the width doubles to 256,
  // where 23 cells fit a row: 5 rows, 85 high.
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 85);
  // Cells step 11 across (width 10 plus a one-pixel gap) and 17 down. Glyph 22 is the last of row
  // 0, at x 242, because the next would start at 253, and 253 + 10 >= 256.
  EXPECT_EQ(font.glyph_x[32 + 22], 22 * 11);
  EXPECT_EQ(font.glyph_y[32 + 22], 0);
  EXPECT_EQ(font.glyph_x[32 + 23], 0);
  EXPECT_EQ(font.glyph_y[32 + 23], 17);
  // Character 127 is glyph 95, and 95 / 23 is row 4, which is y 68.
  EXPECT_EQ(font.glyph_y[127], 4 * 17);
}

TEST(FontAtlas, AnAtlasTooLargeForAnyTextureIsRefused) {
  CFont font;
  font.first = 0;
  font.last = 255;
  for (int c = 0; c <= 255; ++c) font.glyph_width[size_t(c)] = 3000;
  int32_t width = 0, height = 0;
  // 256 glyphs of 3000 x 3000 fit no texture, so the layout fails. The reported width still never
  // exceeds 4096.
  EXPECT_FALSE(font.LayOutGlyphCells(3000, width, height));
  EXPECT_LE(width, 4096);
}

TEST(SystemFont, AbsurdSizesStayBounded) {
  auto huge = CFont::CreateFromSystemFont("Arial", 100000, true, true, 0, 255);
  // Even bold italic at size 100000 over the whole 0..255 range keeps the atlas within 4096 x 4096
  // pixels.
  EXPECT_LE(size_t(huge->atlas_width) * size_t(huge->atlas_height), size_t(4096) * 4096);
  EXPECT_GT(huge->StringWidth("W"), 100) << "metrics of the largest size the rasteriser is asked for";
  auto none = CFont::CreateFromSystemFont("Arial", 0, false, false, 32, 127);
  EXPECT_GT(none->LineHeight(), 0) << "size 0: the desktop's default height";
  // An unknown face, a negative size and first 127 above last 32 together make an empty range with
  // no advances.
  auto negative = CFont::CreateFromSystemFont("No Such Face At All", -12, false, false, 127, 32);
  EXPECT_EQ(negative->atlas_width, 128) << "an empty range still gets its one row";
  EXPECT_EQ(negative->StringWidth("abc"), 0);
}

TEST(SystemFont, RangeIsClampedAndTheAtlasHoldsEveryCell) {
  // The range -5..300 is clamped to 0..255.
  std::unique_ptr<CFont> font = CFont::CreateFromSystemFont("Arial", 12, false, false, -5, 300);
  EXPECT_EQ(font->first, 0);
  EXPECT_EQ(font->last, 255);
  // A font made from a system face has no sprite, so sprite is -1.
  EXPECT_EQ(font->sprite, -1);
  const int32_t H = font->LineHeight();
  EXPECT_GE(H, 16);  // 12 points at 96 dpi: a 16-pixel em plus the descent
  EXPECT_LE(H, 20);
  ASSERT_GE(font->atlas_width, 128);
  // x & (x - 1) is 0 exactly for powers of two, and x is already known to be at least 128.
  EXPECT_EQ(font->atlas_width & (font->atlas_width - 1), 0) << "a power of two";
  EXPECT_GE(font->atlas_width, font->atlas_height);
  // The atlas stores one alpha byte per pixel, row-major, with atlas_width as the row stride, as
  // cell_sum indexes it.
  ASSERT_EQ(font->alpha.size(), size_t(font->atlas_width) * size_t(font->atlas_height));
  for (int c = 0; c <= 255; ++c) {
    EXPECT_EQ(font->glyph_height[size_t(c)], H);
    EXPECT_LE(font->glyph_x[size_t(c)] + font->glyph_width[size_t(c)], font->atlas_width) << c;
    EXPECT_LE(font->glyph_y[size_t(c)] + H, font->atlas_height) << c;
  }
  // Ink where the "W" cell is, none in the blank's cell, none in the pixel
  // column between two neighbouring cells.
  auto cell_sum = [&](int c, int extra_column) {
    int sum = 0;
    const int x0 = font->glyph_x[size_t(c)], y0 = font->glyph_y[size_t(c)];
    for (int y = y0; y < y0 + H; ++y)
      for (int x = x0; x < x0 + font->glyph_width[size_t(c)] + extra_column; ++x)
        sum += font->alpha[size_t(y) * size_t(font->atlas_width) + size_t(x)];
    return sum;
  };
  // 255 * 20 is at least the ink of twenty fully covered pixels.
  EXPECT_GT(cell_sum('W', 0), 255 * 20);
  EXPECT_EQ(cell_sum(' ', 0), 0);
  const int gap_x = font->glyph_x['W'] + font->glyph_width['W'];
  // The column right after W's cell lies between two cells only when X shares W's row, and that
  // column must be blank.
  if (font->glyph_y['X'] == font->glyph_y['W']) {
    for (int y = font->glyph_y['W']; y < font->glyph_y['W'] + H; ++y)
      EXPECT_EQ(font->alpha[size_t(y) * size_t(font->atlas_width) + size_t(gap_x)], 0);
  }
}

TEST(SystemFont, AdvancesFollowTheFaceAndStylesChangeThem) {
  auto regular = CFont::CreateFromSystemFont("Arial", 12, false, false, 32, 127);
  auto bold = CFont::CreateFromSystemFont("Arial", 12, true, false, 32, 127);
  auto mono = CFont::CreateFromSystemFont("Courier New", 12, false, false, 32, 127);
  EXPECT_GT(regular->CharAdvance('W'), regular->CharAdvance('i'));
  EXPECT_GE(bold->StringWidth("Hello world"), regular->StringWidth("Hello world"));
  EXPECT_EQ(mono->CharAdvance('W'), mono->CharAdvance('i')) << "a monospaced face";
  // A size of 24 points is about twice as tall as 12.
  auto large = CFont::CreateFromSystemFont("Arial", 24, false, false, 32, 127);
  // Twice the size should give close to twice the line height, within 0.15 of 2.
  EXPECT_NEAR(double(large->LineHeight()) / regular->LineHeight(), 2.0, 0.15);
}

TEST(FontAdvance, OutsideTheRangeTheBlankOrTheFirstCharacterCounts) {
  CFont font;
  font.first = 32;
  font.last = 90;
  font.advance[32] = 4;
  font.advance['A'] = 9;
  font.glyph_height[32] = 13;
  EXPECT_EQ(font.CharAdvance('A'), 9);
  EXPECT_EQ(font.CharAdvance('a'), 4) << "outside the range: the blank's advance";
  // 9 + 4 + 9 = 22: the 'a' outside the range takes the blank's 4.
  EXPECT_EQ(font.StringWidth("AaA"), 22);
  EXPECT_EQ(font.StringWidth(""), 0);
  // LineHeight reads 13, the height set for character 32.
  EXPECT_EQ(font.LineHeight(), 13);
  font.first = 65;
  font.advance[65] = 9;
  // With first at 65, the range holds no blank, so 'z' takes the advance of character 65.
  EXPECT_EQ(font.CharAdvance('z'), 9) << "no blank in the range: the first character's advance";
  font.first = 1000;  // outside data: nothing read outside the tables
  EXPECT_EQ(font.CharAdvance('z'), 0);
  // With first outside the tables, the line height is also 0.
  EXPECT_EQ(font.LineHeight(), 0);
}

TEST(SpriteFont, RangeFollowsTheFramesAndIsCappedAt255) {
  const int32_t s = drawtest::AddBlockSprite(10, 8, 12, false);
  // From a first of 250, the frames would run past 255, so last is capped there.
  auto font = CFont::CreateFromSprite(s, 250, false, 0);
  EXPECT_EQ(font->first, 250);
  EXPECT_EQ(font->last, 255);
  font = CFont::CreateFromSprite(s, 300, false, 0);
  EXPECT_EQ(font->first, 255);
  EXPECT_EQ(font->last, 255);
  // A first of -7 becomes 0, and the range then ends at 9, so ten frames are mapped.
  font = CFont::CreateFromSprite(s, -7, false, 2);
  EXPECT_EQ(font->first, 0);
  EXPECT_EQ(font->last, 9);
  // The advance is the frame width, 8, plus the separation, 2, which is the last argument.
  EXPECT_EQ(font->advance[3], 8 + 2);
  EXPECT_EQ(font->offset[3], 0);
  EXPECT_EQ(font->LineHeight(), 12);
  EXPECT_EQ(font->texture, -1);
  font = CFont::CreateFromSprite(-1, 65, false, 0);
  // A sprite id of -1 leaves the font's sprite at -1.
  EXPECT_EQ(font->sprite, -1) << "no sprite: the defaults";
}

TEST(SpriteFont, ProportionalGlyphsUseTheInkBox) {
  // Frame 0 has ink in columns 2..5, frame 1 none at all.
  const int32_t s = drawtest::AddBlockSprite(2, 10, 4, false, {{2, 5}, {10, 9}});
  // Proportional glyphs with a separation of 1.
  auto font = CFont::CreateFromSprite(s, 65, true, 1);
  EXPECT_EQ(font->advance['A'], 5 - 2 + 1) << "inclusive right edge: one less than the ink width, plus 1";
  EXPECT_EQ(font->offset['A'], -2);
  EXPECT_EQ(font->advance['B'], 1 - (10 - 1)) << "an empty frame's inverted box";
  EXPECT_EQ(font->offset['B'], -(10 - 1));
}

TEST(FontTable, RunTimeFontsAreNamedReplacedAndDeleted) {
  // Clearing first makes ids start at 0 and names start at __newfont0.
  FontTable().Clear();
  const int32_t s = drawtest::AddBlockSprite(3, 4, 4, false);
  const int32_t a = AddSpriteFont(s, 48, false, 0);
  const int32_t b = AddFont("Times New Roman", 10, false, true, 32, 127);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(GetFontName(b), "__newfont1");
  EXPECT_EQ(FindFont("__newfont0"), 0);
  // Index 2 equals the count of 2, so it is refused.
  EXPECT_FALSE(ReplaceFont(2, "Arial", 12, false, false, 32, 127)) << "beyond the count";
  EXPECT_EQ(GetFontCount(), 2);
  EXPECT_TRUE(ReplaceSpriteFont(b, s, 65, false, 0));
  // Replacing a font changes its contents, here to a sprite font starting at 65, but keeps its
  // name.
  EXPECT_EQ(GetFontName(b), "__newfont1") << "the name is kept";
  EXPECT_EQ(GetFont(b)->first, 65);
  EXPECT_TRUE(DeleteFont(a));
  EXPECT_FALSE(FontExists(a));
  EXPECT_FALSE(DeleteFont(a));
  EXPECT_EQ(GetFontName(a), "<undefined>");
  // Index 0 was deleted, yet the next font gets 2, so deleted slots are not reused.
  EXPECT_EQ(AddSpriteFont(s, 48, false, 0), 2) << "a deleted index is not taken again";
  // The table is cleared again so later tests start from an empty font table.
  FontTable().Clear();
}

}  // namespace
