// The colour dialog: preset, picking a basic colour, typed amounts, and the
// answers of OK and Cancel.
#include <gtest/gtest.h>

#include "ui/color_grid.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/offscreen_picture.h"
#include "windows/color_dialog.h"
#include "tests/support/fixtures/sdl_events.h"

using namespace ui;

// The colour packs red in the low byte, green in the next and blue above it, the layout the pick
// check below rebuilds; so the edits show 86, 52 and 18 in decimal and the sample is built from
// the same three bytes.
TEST(ColorDialog, PresetPickAndTypedAmounts) {
  TColorForm form(0x123456);  // red 0x56, green 0x34, blue 0x12
  EXPECT_EQ(form.RedEdit->Text(), "86");
  EXPECT_EQ(form.GreenEdit->Text(), "52");
  EXPECT_EQ(form.BlueEdit->Text(), "18");
  EXPECT_EQ(form.BasicColors->Selected(), -1) << "no basic colour equals it";
  EXPECT_EQ(form.Chosen(), 0x123456);
  EXPECT_EQ(form.Sample->back_color, (Color{0x56, 0x34, 0x12}));

  // The press lands 3 pixels inside column 5 of row 2; the cell read back is index 2 * 8 + 5 = 21,
  // which takes rows of 8 cells.
  form.BasicColors->OnMouseDown(ColorGrid::kCell * 5 + 3, ColorGrid::kCell * 2 + 3, 1, 1);
  const Color picked = form.BasicColors->cells[2 * 8 + 5];
  EXPECT_EQ(form.Chosen(), picked.r | picked.g << 8 | picked.b << 16);
  EXPECT_EQ(form.RedEdit->Text(), std::to_string(picked.r));

  form.RedEdit->SetText("300");
  form.GreenEdit->SetText("x");
  form.BlueEdit->SetText("7");
  // Worked: 255 | 0 << 8 | 7 << 16 = 0x0700FF.
  EXPECT_EQ(form.Chosen(), 255 | 7 << 16) << "amounts above 255 are 255, no digits 0";

  // A preset equal to a basic colour selects it; out-of-range presets stay as given.
  const Color white = form.BasicColors->cells.back();
  TColorForm basic(white.r | white.g << 8 | white.b << 16);
  EXPECT_EQ(basic.BasicColors->Selected(), static_cast<int>(basic.BasicColors->cells.size()) - 1);
  EXPECT_EQ(TColorForm(-5).Chosen(), -5);
}

TEST(ColorDialog, AnswersFromTheWindow) {
  uitest::StartVideo();
  uitest::PushKey(SDLK_ESCAPE);
  // Escape answers -1; Return keeps the preset and answers it.
  EXPECT_EQ(ShowColorDialog(0x00FF00), -1);
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(ShowColorDialog(0x00FF00), 0x00FF00);
  uitest::PushKey(SDLK_RIGHT);  // from no selection to the first basic colour, then the next
  uitest::PushKey(SDLK_RIGHT);
  uitest::PushKey(SDLK_RETURN);
  // A fresh form, built only to read the grid's second cell, which the test takes to be the same
  // whatever the preset.
  TColorForm probe(0);
  const Color second = probe.BasicColors->cells[1];
  EXPECT_EQ(ShowColorDialog(0x010203), second.r | second.g << 8 | second.b << 16);
}

TEST(ColorDialog, PaintsTheCellsAndTheSample) {
  TColorForm form(0x0080FF);
  RDialogPicture shot;
  ASSERT_TRUE(PaintDialogToPicture(form.ColorForm(), shot));
  // The picture is rows of width pixels, 4 bytes each in RGBA order; only the first three bytes
  // are compared.
  auto at = [&](int x, int y) {
    const uint8_t* px = &shot.rgba[(size_t(y) * shot.width + x) * 4];
    return Color{px[0], px[1], px[2]};
  };
  const Rect grid = form.BasicColors->rect;
  for (int i : {0, 9, 47}) {
    const Rect cell = form.BasicColors->CellRect(i);
    EXPECT_EQ(at(grid.x + cell.x + cell.w / 2, grid.y + cell.y + cell.h / 2), form.BasicColors->cells[i]) << i;
  }
  const Rect sample = form.Sample->rect;
  // The preset 0x0080FF shows as red 0xFF, green 0x80, blue 0x00.
  EXPECT_EQ(at(sample.x + sample.w / 2, sample.y + sample.h / 2), (Color{0xFF, 0x80, 0x00}));
}
