/*
 * Paints a dialog with the ordinary Painter onto an in-memory surface of its client size, presents
 * it and copies the pixels out as RGBA; the painter's scope closes first, freeing its glyph
 * textures.
 */
#include "ui/offscreen_picture.h"

#include "platform/desktop/paint_surface.h"
#include "ui/dialog.h"
#include "ui/painter.h"

namespace ui {

bool PaintDialogToPicture(const Dialog& dialog, RDialogPicture& picture) {
  picture = RDialogPicture{};
  const int w = dialog.client_width, h = dialog.client_height;
  if (w <= 0 || h <= 0) return false;
  std::unique_ptr<platform::PaintSurface> surface = platform::PaintSurface::InMemory(w, h);
  if (!surface) return false;
  {
    Painter painter(*surface);
    painter.Paint(dialog);
  }
  surface->Present();
  if (!surface->CopyRgba(picture.rgba)) {
    picture = RDialogPicture{};
    return false;
  }
  picture.width = w;
  picture.height = h;
  return true;
}

}  // namespace ui
