// The string grid: cells and sizes, whole-row selection by keys and clicks
// with scrolling, double clicks, column resizing, and what it paints.
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/string_grid.h"
#include "tests/support/fixtures/dialog_pixels.h"

using namespace ui;

namespace {

// A two-column grid with a header row, 5 whole data rows tall (each row
// 16 pixels and a grid line), holding `rows` rows in all.
struct GridForm {
  Dialog d;
  StringGrid* grid;
  int selects = 0;
  int double_clicks = 0;

  // The height is 2 * kBorder + 6 * 17: a header row plus five data rows, each 16 pixels plus a
  // 1-pixel grid line, which is what makes exactly five data rows fit.
  explicit GridForm(int rows) {
    d.client_width = 260;
    d.client_height = 110;
    grid = d.Add(std::make_unique<StringGrid>("grid"));
    grid->rect = {0, 0, 260, 2 * StringGrid::kBorder + 6 * 17};
    grid->SetColCount(2);
    grid->SetColWidth(0, 136);
    grid->SetColWidth(1, 80);
    // The row count includes header row 0, so GridForm(21) holds 20 data rows.
    grid->SetRowCount(rows);
    grid->SetCell(0, 0, "Expression");
    grid->SetCell(1, 0, "Value");
    for (int r = 1; r < rows; ++r) grid->SetCell(0, r, "row " + std::to_string(r));
    // The callbacks capture this, so the form must stay where it is for as long as the grid can
    // call them.
    grid->on_select = [this] { ++selects; };
    grid->on_double_click = [this] { ++double_clicks; };
    // The form is set up before BeginModal, so the grid already has its rows when the dialog
    // starts; the test below expects row 1 to be selected.
    d.BeginModal();
  }
  // A point inside a data row that shows, in client coordinates.
  int RowY(int row) const { return grid->CellRect(0, row).y + 5; }
};

}  // namespace

TEST(StringGridCells, SizesAndCellsStayInsideTheGrid) {
  GridForm f(2);
  EXPECT_EQ(f.grid->Row(), 1) << "the first row below the header is selected";
  f.grid->SetCell(1, 1, "3");
  // The grid has 2 columns and 2 rows, so column 2 and row 7 are out of range: writes there are
  // dropped and reads return "".
  f.grid->SetCell(2, 1, "outside");
  f.grid->SetCell(0, 7, "outside");
  f.grid->SetCell(-1, -1, "outside");
  EXPECT_EQ(f.grid->Cell(1, 1), "3");
  EXPECT_EQ(f.grid->Cell(2, 1), "");
  EXPECT_EQ(f.grid->Cell(0, 7), "");
  EXPECT_EQ(f.grid->Cell(0, -1), "");

  // Growing keeps the cells and adds empty ones; shrinking moves the
  // selection back onto a row that is left.
  f.grid->SetRowCount(6);
  f.grid->SetRow(5);
  EXPECT_EQ(f.grid->Cell(1, 1), "3");
  EXPECT_EQ(f.grid->Cell(0, 5), "");
  // Shrinking to 3 rows leaves rows 0 to 2, so selection 5 is pulled back to 2.
  f.grid->SetRowCount(3);
  EXPECT_EQ(f.grid->Row(), 2);
  f.grid->SetRowCount(1);
  EXPECT_EQ(f.grid->Row(), -1) << "only the header is left";
  f.grid->SetRow(0);
  EXPECT_EQ(f.grid->Row(), -1);
  EXPECT_FALSE(f.grid->OnKeyDown(vk::kDown, {}));
  // A negative count clamps to 0, and the header's old text is gone when rows are made again.
  f.grid->SetRowCount(-4);
  EXPECT_EQ(f.grid->RowCount(), 0);
  f.grid->SetRowCount(2);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.grid->Cell(0, 0), "") << "a row dropped and made again starts empty";
  f.grid->SetColCount(3);
  // A new column gets a width of 64 pixels.
  EXPECT_EQ(f.grid->ColWidth(2), 64);
  f.grid->SetCell(2, 1, "new column");
  EXPECT_EQ(f.grid->Cell(2, 1), "new column");
}

TEST(StringGridSelection, KeysMoveTheRowAndScrollItIntoView) {
  GridForm f(21);  // 20 data rows, 5 fit
  EXPECT_EQ(f.grid->VisibleRowCount(), 5);
  EXPECT_TRUE(f.grid->HasScrollBar());
  const struct {
    int key;
    int row;
    int top;
  } steps[] = {
      {vk::kDown, 2, 1},  {vk::kUp, 1, 1},     {vk::kUp, 1, 1},   {vk::kNext, 6, 2},
      {vk::kNext, 11, 7}, {vk::kEnd, 20, 16},  {vk::kDown, 20, 16}, {vk::kPrior, 15, 15},
      {vk::kHome, 1, 1},  {vk::kPrior, 1, 1},
  };
  // The top row starts at 1 because header row 0 never scrolls. Next moves five rows (1 to 6, then
  // 6 to 11) and scrolls only far enough to show the row at the bottom, giving tops of 2 and 7.
  // End sets top 16, showing rows 16 to 20, and Prior from 20 reaches 15 and shows it at the top.
  for (const auto& s : steps) {
    EXPECT_TRUE(f.grid->OnKeyDown(s.key, {}));
    EXPECT_EQ(f.grid->Row(), s.row) << "key " << s.key;
    EXPECT_EQ(f.grid->TopRow(), s.top) << "key " << s.key;
  }
  // The row changes to 2, 1, 6, 11, 20, 15 and 1 are seven changes; the Up at 1, the Down at 20
  // and the Prior at 1 change nothing.
  EXPECT_EQ(f.selects, 7) << "once per change of row, not per key";
  // The wheel scrolls without moving the selection; the header stays put.
  f.grid->OnWheel(-2);
  EXPECT_EQ(f.grid->TopRow(), 7);
  EXPECT_EQ(f.grid->Row(), 1);
  // The first 17 pixels below the border always belong to header row 0, and the band below it is
  // the current top row, 7.
  EXPECT_EQ(f.grid->RowAt(StringGrid::kBorder + 3), 0);
  EXPECT_EQ(f.grid->RowAt(StringGrid::kBorder + 17 + 3), 7);
  f.grid->SetTopRow(100);
  // 16 = 20 - 5 + 1 is the last top row that still fills all five visible rows.
  EXPECT_EQ(f.grid->TopRow(), 16);
}

TEST(StringGridMouse, ClicksSelectRowsAndDoubleClicksReport) {
  GridForm f(10);
  // x 200 lies past column 0's 136 pixels and inside column 1, which ends near kBorder + 216.
  f.d.MouseDown(200, f.RowY(3), 1);
  f.d.MouseUp(200, f.RowY(3), 1);
  EXPECT_EQ(f.grid->Row(), 3) << "a click in the second column selects the whole row";
  EXPECT_EQ(f.d.Focus(), f.grid);
  f.d.MouseDown(50, StringGrid::kBorder + 5, 1);
  f.d.MouseUp(50, StringGrid::kBorder + 5, 1);
  EXPECT_EQ(f.grid->Row(), 3) << "the header row is never selected";
  // x 240 is right of both columns, so the press leaves the selection on row 3.
  f.d.MouseDown(240, f.RowY(4), 1);
  EXPECT_EQ(f.grid->Row(), 3) << "right of the last column";
  f.d.MouseUp(240, f.RowY(4), 1);
  EXPECT_EQ(f.double_clicks, 0);
  // The fourth argument is the click count; a double click also selects its row before it is
  // reported.
  f.d.MouseDown(20, f.RowY(5), 1, 2);
  f.d.MouseUp(20, f.RowY(5), 1);
  EXPECT_EQ(f.grid->Row(), 5);
  EXPECT_EQ(f.double_clicks, 1);

  // The scroll bar's lower arrow scrolls one row.
  const Rect bar = f.grid->ScrollBarRect();
  // The point is 5 pixels above the bar's bottom, on its lower arrow; the top row moves from 1 to
  // 2 and the selection stays on 5.
  f.d.MouseDown(bar.x + 5, bar.y + bar.h - 5, 1);
  f.d.MouseUp(bar.x + 5, bar.y + bar.h - 5, 1);
  EXPECT_EQ(f.grid->TopRow(), 2);
  EXPECT_EQ(f.grid->Row(), 5);
}

TEST(StringGridMouse, DraggingAHeaderBorderResizesItsColumn) {
  GridForm f(3);
  // This x is column 0's right edge, and y 8 is inside the header row, where the drag starts.
  const int border = StringGrid::kBorder + 136;
  f.d.MouseDown(border, 8, 1);
  f.d.MouseMove(border + 30, 8);
  EXPECT_EQ(f.grid->ColWidth(0), 166);
  // Once the drag has started it keeps following the mouse even below the header, and the width
  // clamps to kMinColWidth instead of going negative.
  f.d.MouseMove(border - 500, 40);
  EXPECT_EQ(f.grid->ColWidth(0), StringGrid::kMinColWidth);
  f.d.MouseUp(border - 500, 40, 1);
  // After MouseUp, a move over the same edge changes nothing.
  f.d.MouseMove(border + 30, 8);
  EXPECT_EQ(f.grid->ColWidth(0), StringGrid::kMinColWidth) << "the drag ended";
  EXPECT_EQ(f.grid->Row(), 1);

  f.grid->resizable_columns = false;
  // After the first drag, column 0's edge sits at kBorder + kMinColWidth.
  const int left = StringGrid::kBorder + StringGrid::kMinColWidth;
  f.d.MouseDown(left, 8, 1);
  f.d.MouseMove(left + 50, 8);
  f.d.MouseUp(left + 50, 8, 1);
  EXPECT_EQ(f.grid->ColWidth(0), StringGrid::kMinColWidth);
}

TEST(StringGridPainting, HeaderSelectedRowAndScrollBarShow) {
  GridForm f(21);
  f.grid->SetRow(3);
  f.d.SetFocus(f.grid);
  const RDialogPicture shot = uitest::PaintedDialog(f.d);
  ASSERT_EQ(shot.width, 260);
  const Rect header = f.grid->CellRect(0, 0);
  // The header's cell is more than half face colour and carries some text pixels.
  EXPECT_GT(uitest::CountColor(shot, header, colors::kFace), header.w * header.h / 2);
  EXPECT_GT(uitest::CountColor(shot, header, colors::kText), 10) << "its text";
  for (int col = 0; col < 2; ++col) {
    const Rect cell = f.grid->CellRect(col, 3);
    // Both columns of row 3 are highlighted because selection covers the whole row.
    EXPECT_GT(uitest::CountColor(shot, cell, colors::kHighlight), cell.w * cell.h / 2) << col;
  }
  const Rect plain = f.grid->CellRect(0, 2);
  EXPECT_GT(uitest::CountColor(shot, plain, colors::kWindow), plain.w * plain.h / 2);
  EXPECT_GT(uitest::CountColor(shot, plain, colors::kText), 10) << "row 2's text";
  // Cell (1, 2) was never set, so no text colour appears in it.
  EXPECT_EQ(uitest::CountColor(shot, f.grid->CellRect(1, 2), colors::kText), 0) << "an empty cell";
  const Rect bar = f.grid->ScrollBarRect();
  // More than bar.h pixels of the track grey means the track covers more than a single column of
  // the bar.
  EXPECT_GT(uitest::CountColor(shot, bar, Color{230, 230, 230}), bar.h) << "the scroll bar's track";
}
