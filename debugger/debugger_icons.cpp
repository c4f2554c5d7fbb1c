/*
 * Draws the tool button icons with fills, lines and frames measured from the centre of the button
 * box. Disabled icons swap every tinted colour for the grey text colour, while the light parts of
 * Save and Print keep kLight in both states.
 */
#include "debugger/debugger_icons.h"

#include <cstdlib>

#include "ui/canvas.h"

namespace {

// A triangle pointing right, its left edge at x, centred on cy.
void RightTriangle(ui::Canvas& cv, int x, int cy, int half, const ui::Color& c) {
  for (int dy = -half; dy <= half; ++dy) {
    // Row length shrinks by one per row away from the centre: with half 6, the middle row has
    // length 7 and the rows at plus or minus 6 have length 1, giving 13 rows.
    const int length = half - std::abs(dy) + 1;
    cv.HLine(x, x + length, cy + dy, c);
  }
}

void Cross(ui::Canvas& cv, int cx, int cy, int half, const ui::Color& c) {
  for (int d = -half; d <= half; ++d) {
    // Two diagonals of 2x2 squares, one falling and one rising; half 5 puts 11 squares on each.
    cv.Fill({cx + d - 1, cy + d - 1, 2, 2}, c);
    cv.Fill({cx + d - 1, cy - d - 1, 2, 2}, c);
  }
}

// Two text lines of a watch list, as the watch icons share them.
void WatchLines(ui::Canvas& cv, int x, int y, const ui::Color& c) {
  // The middle line is shorter, so the three lines read as text.
  cv.HLine(x, x + 8, y, c);
  cv.HLine(x, x + 6, y + 3, c);
  cv.HLine(x, x + 8, y + 6, c);
}

}  // namespace

void DrawDebugActionIcon(EDebugAction action, ui::Canvas& cv, const ui::Rect& box, bool enabled) {
  const ui::Color grey = ui::colors::kGrayText;
  auto tint = [&](ui::Color c) { return enabled ? c : grey; };
  const ui::Color green = tint({0, 150, 0}), red = tint({200, 0, 0}), blue = tint({0, 0, 160}),
                  black = tint(ui::colors::kText);
  // Integer division puts the centre of an odd size half a pixel up and left.
  const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  switch (action) {
    case EDebugAction::kRun:
      RightTriangle(cv, cx - 3, cy, 6, green);
      break;
    case EDebugAction::kPause:
      cv.Fill({cx - 5, cy - 6, 4, 13}, blue);
      cv.Fill({cx + 2, cy - 6, 4, 13}, blue);
      break;
    case EDebugAction::kStep:
      cv.Fill({cx - 6, cy - 6, 3, 13}, blue);
      RightTriangle(cv, cx - 1, cy, 6, green);
      break;
    case EDebugAction::kRestart:
      cv.Fill({cx - 7, cy - 6, 3, 13}, green);
      // A bar, then two triangles side by side.
      RightTriangle(cv, cx - 7, cy, 6, green);
      RightTriangle(cv, cx, cy, 6, green);
      break;
    case EDebugAction::kStop:
      cv.Fill({cx - 6, cy - 6, 12, 12}, red);
      break;
    case EDebugAction::kWatchAdd:
      WatchLines(cv, cx - 7, cy - 4, black);
      cv.Fill({cx + 3, cy - 2, 7, 2}, green);
      cv.Fill({cx + 5, cy - 4, 2, 7}, green);
      break;
    case EDebugAction::kWatchChange:
      WatchLines(cv, cx - 7, cy - 4, black);
      // Seven 2x2 squares rising to the right, forming a pencil stroke next to the lines.
      for (int d = 0; d < 7; ++d) cv.Fill({cx + 2 + d, cy + 4 - d, 2, 2}, blue);
      break;
    case EDebugAction::kWatchDelete:
      WatchLines(cv, cx - 7, cy - 4, black);
      cv.Fill({cx + 3, cy - 2, 7, 2}, red);
      break;
    case EDebugAction::kWatchClear:
      Cross(cv, cx, cy, 5, red);
      break;
    // Actions without an icon of their own get a plain square frame.
    default:
      cv.Frame({cx - 5, cy - 5, 10, 10}, black);
      break;
  }
}

void DrawSaveIcon(ui::Canvas& cv, const ui::Rect& box, bool enabled) {
  const ui::Color body = enabled ? ui::Color{0, 0, 160} : ui::colors::kGrayText;
  const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  cv.Fill({cx - 7, cy - 7, 14, 14}, body);
  // The disk's shutter at the top and its label at the bottom.
  cv.Fill({cx - 4, cy - 7, 8, 5}, ui::colors::kLight);
  cv.Fill({cx - 5, cy + 1, 10, 6}, ui::colors::kLight);
}

void DrawPrintIcon(ui::Canvas& cv, const ui::Rect& box, bool enabled) {
  const ui::Color ink = enabled ? ui::colors::kText : ui::colors::kGrayText;
  const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  cv.Frame({cx - 4, cy - 8, 8, 6}, ink);
  cv.Fill({cx - 8, cy - 2, 16, 7}, ink);
  cv.Fill({cx - 4, cy + 3, 8, 5}, ui::colors::kLight);
  cv.Frame({cx - 4, cy + 3, 8, 5}, ink);
}
