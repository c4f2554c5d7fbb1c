// The highscore window's model: its layout, the new row taking typed keys,
// and the window painted offscreen with the look's colours and picture.
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/offscreen_picture.h"
#include "windows/highscore_window.h"

using namespace ui;

namespace {

// Each row i gets the name "player i+1" and the score 1000 - 100*i, so row 0 is "player 1" with
// 1000 and row 2 is "player 3" with 800, the values the later checks expect.
std::array<RHighscoreRow, kHighscoreRows> SomeRows() {
  std::array<RHighscoreRow, kHighscoreRows> rows;
  for (int i = 0; i < kHighscoreRows; ++i) rows[i] = {"player " + std::to_string(i + 1), 1000 - 100 * i};
  return rows;
}

// RGBA of a pixel of the picture.
uint32_t At(const RDialogPicture& p, int x, int y) {
  // The picture holds four bytes per pixel, row by row, so pixel (x, y) starts at byte (y*width +
  // x)*4.
  const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
  // Packs red, green and blue into 0xRRGGBB and drops the fourth byte, so results compare directly
  // with colour constants like 0xFF0000.
  return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
}

// How many pixels of the rectangle have exactly that colour (0xRRGGBB).
int Count(const RDialogPicture& p, Rect r, uint32_t rgb) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += At(p, x, y) == rgb;
  return n;
}

}  // namespace

// The window is a single shared form from GetHighscoreForm, so each test sets up what it checks
// instead of relying on a fresh window.
TEST(HighscoreWindow, LayoutOfTheRows) {
  THighscoreForm& form = GetHighscoreForm();
  EXPECT_EQ(form.ScoreForm().client_width, 360);
  EXPECT_EQ(form.ScoreForm().client_height, 400);
  EXPECT_EQ(form.BackImage->rect, (Rect{0, 0, 360, 400}));
  EXPECT_TRUE(form.BackImage->stretch);
  for (int n : {1, 10}) {
    SCOPED_TRACE(n);
    // Rows start at y 48 and are 32 apart: row 1 sits at 48 and row 10 at 48 + 32*9 = 336.
    const int top = 48 + 32 * (n - 1);
    EXPECT_EQ(form.Rank[n - 1]->rect, (Rect{8, top, 33, 25}));
    EXPECT_EQ(form.Rank[n - 1]->text, std::to_string(n) + ".");
    EXPECT_EQ(form.Rank[n - 1]->align, Align::Right);
    EXPECT_EQ(form.Name[n - 1]->rect, (Rect{48, top, 209, 25}));
    EXPECT_EQ(form.Score[n - 1]->rect, (Rect{264, top, 73, 25}));
    EXPECT_EQ(form.Score[n - 1]->align, Align::Right);
    EXPECT_TRUE(form.Name[n - 1]->transparent && form.Name[n - 1]->center_vertically);
  }
  EXPECT_EQ(form.CloseLabel->rect.x, 112);
  EXPECT_EQ(form.CloseLabel->rect.y, 376);
}

TEST(HighscoreWindow, TheNewRowTakesTypingAndTheOthersIgnoreIt) {
  THighscoreForm& form = GetHighscoreForm();
  RHighscoreWindowLook look;
  look.font_style = 3;
  look.caption = "Best";
  // Place 3 marks the row at index 2 as new: its name starts empty and shows only the caret "|",
  // while its score stays. Font style 3 gives the bold italic font checked below.
  form.FormShow(look, SomeRows(), 3);
  EXPECT_EQ(form.ScoreForm().caption, "Best");
  EXPECT_EQ(form.Name[2]->text, "|");
  EXPECT_EQ(form.Score[2]->text, "800");
  EXPECT_EQ(form.Name[0]->text, "player 1");
  EXPECT_EQ(form.Name[2]->text_color, (Color{255, 0, 0}));
  EXPECT_EQ(form.Rank[2]->text_color, (Color{255, 0, 0}));
  EXPECT_EQ(form.Name[3]->text_color, (Color{0, 0, 0}));
  EXPECT_TRUE(form.Score[5]->font.bold && form.Score[5]->font.italic);
  EXPECT_EQ(form.Score[5]->font.family, "Times New Roman");
  EXPECT_EQ(form.Score[5]->font.pixel_size, 16) << "12 points";

  Dialog& d = form.ScoreForm();
  d.BeginModal();
  // Backspace on the still empty name removes nothing and must not fail.
  d.KeyPress(8);  // nothing to remove
  // The control character \x01 is dropped and "!" is kept, so the row shows "Ann!" followed by the
  // caret.
  d.TextInput("Ann\x01!");
  EXPECT_EQ(form.Name[2]->text, "Ann!|") << "control characters are not typed";
  // This backspace removes the "!", and the space is then typed as a blank.
  d.KeyPress(8);
  d.KeyPress(' ');
  // TypedName returns the name without the caret.
  EXPECT_EQ(form.TypedName(), "Ann ");
  EXPECT_FALSE(d.Done());
  d.KeyDown(vk::kReturn, {});
  EXPECT_TRUE(d.Done());

  // Without a new row typing changes nothing; Escape closes.
  form.FormShow(look, SomeRows(), -1);
  d.BeginModal();
  d.TextInput("zz");
  d.KeyPress(8);
  EXPECT_EQ(form.Name[2]->text, "player 3");
  EXPECT_EQ(form.Name[2]->text_color, (Color{0, 0, 0}));
  d.KeyDown(vk::kEscape, {});
  EXPECT_TRUE(d.Done());
  EXPECT_EQ(form.TypedName(), "");
}

// The first and the last place take the new name; places outside the table
// mark no row and take no typing.
TEST(HighscoreWindow, TheNewRowIsAnyPlaceOfTheTableAndNoneBeyond) {
  THighscoreForm& form = GetHighscoreForm();
  Dialog& d = form.ScoreForm();
  // Places 1 and kHighscoreRows are the two ends of the table; 0 and kHighscoreRows + 1 lie just
  // outside it and must mark no row.
  for (const int place : {1, kHighscoreRows, 0, kHighscoreRows + 1}) {
    SCOPED_TRACE(place);
    const bool inside = place >= 1 && place <= kHighscoreRows;
    form.FormShow(RHighscoreWindowLook{}, SomeRows(), place);
    d.BeginModal();
    d.TextInput("Zed");
    for (int i = 0; i < kHighscoreRows; ++i) {
      // Place p marks the row at index p - 1, and only when the place is inside the table.
      const bool fresh = inside && i == place - 1;
      EXPECT_EQ(form.Name[i]->text, fresh ? "Zed|" : "player " + std::to_string(i + 1)) << i;
      EXPECT_EQ(form.Score[i]->text_color, fresh ? (Color{255, 0, 0}) : (Color{0, 0, 0})) << i;
    }
    EXPECT_EQ(form.TypedName(), inside ? "Zed" : "");
    d.KeyDown(vk::kReturn, {});
    EXPECT_TRUE(d.Done());
  }
}

TEST(HighscoreWindow, PaintedWithTheLooksColoursAndPicture) {
  THighscoreForm& form = GetHighscoreForm();
  RHighscoreWindowLook look;
  // Windows colours are 0x00BBGGRR, so this value paints as 0xFFFAF0 in the picture's 0xRRGGBB.
  look.back_color = 0x00F0FAFF;  // cream, as a Windows colour
  form.FormShow(look, SomeRows(), 2);
  RDialogPicture shot;
  ASSERT_TRUE(PaintDialogToPicture(form.ScoreForm(), shot));
  ASSERT_EQ(shot.width, 360);
  ASSERT_EQ(shot.height, 400);
  EXPECT_EQ(At(shot, 2, 2), 0xFFFAF0u) << "the background colour";
  // Row 2 starts at 48 + 32 = 80. The rectangle is 330 wide from x 8, covering rank, name and
  // score.
  const Rect second_row{8, 48 + 32, 330, 25};
  const Rect third_row{8, 48 + 64, 330, 25};
  EXPECT_GT(Count(shot, second_row, 0xFF0000), 10) << "the new row in red";
  EXPECT_EQ(Count(shot, third_row, 0xFF0000), 0);
  EXPECT_GT(Count(shot, third_row, 0x000000), 20) << "the others in black";
  EXPECT_GT(Count(shot, {100, 376, 150, 16}, 0x000000), 10) << "the close text";

  auto picture = std::make_shared<Bitmap>();
  picture->width = 2;
  picture->height = 2;
  // The top two pixels are one colour and the bottom two another. Stretched over the 360x400
  // window, the top half of the window reads 0x00FF00 and the bottom half 0x0000FF.
  picture->pixels = {0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu};
  look.background = picture;
  form.FormShow(look, SomeRows(), -1);
  ASSERT_TRUE(PaintDialogToPicture(form.ScoreForm(), shot));
  EXPECT_EQ(At(shot, 350, 5), 0x00FF00u) << "the picture stretched over the window";
  EXPECT_EQ(At(shot, 5, 395), 0x0000FFu);
}

// A struck-out table font draws its line through the names: blanks show
// nothing but the line.
TEST(HighscoreWindow, AStruckOutFontDrawsItsLine) {
  THighscoreForm& form = GetHighscoreForm();
  auto rows = SomeRows();
  // A name made only of blanks draws no glyph pixels, so any black in its box can only come from
  // the strike-out line.
  rows[0].name = "          ";
  RHighscoreWindowLook look;
  // A white background keeps other black pixels out of the counted name box.
  look.back_color = 0x00FFFFFF;
  const Rect first_name{48, 48, 209, 25};
  // Style 0 is the plain font; style 8 is the struck-out font this test is about.
  for (const int32_t style : {0, 8}) {
    look.font_style = style;
    form.FormShow(look, rows, -1);
    RDialogPicture shot;
    ASSERT_TRUE(PaintDialogToPicture(form.ScoreForm(), shot));
    if (style == 0)
      EXPECT_EQ(Count(shot, first_name, 0x000000), 0) << "blanks alone";
    else
      EXPECT_GT(Count(shot, first_name, 0x000000), 20) << "the line through them";
  }
}
