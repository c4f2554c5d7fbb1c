// A dialog painted into a picture in memory instead of a window of its own,
// for showing it inside the game window (a splash, the game information):
// plain RGBA pixels that the draw device takes like any other picture.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

class Dialog;

struct RDialogPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row by row, top first: R, G, B, A per pixel
};

// Paints the dialog at its client size; false (and an empty picture) when the
// size is not positive or no painting surface could be made.
bool PaintDialogToPicture(const Dialog& dialog, RDialogPicture& picture);

}  // namespace ui
