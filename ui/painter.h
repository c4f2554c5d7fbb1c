// Draws a dialog model onto a drawing surface of the platform (a window's or
// a picture's): the widgets in the desktop's classic look, with FreeType text.
#pragma once

#include <map>
#include <string_view>
#include <utility>

#include "platform/desktop/paint_surface.h"

namespace platform {
class Font;
}  // namespace platform

namespace ui {

class Dialog;
using platform::Font;
struct Color;
struct Rect;

class Painter {
 public:
  // The surface must outlive the painter, which keeps textures of it.
  explicit Painter(platform::PaintSurface& surface);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Paints the whole client area (does not present).
  void Paint(const Dialog& dialog);
  // Draws one line of Windows-1252 text with its top-left at x, y.
  void DrawText(const Font& font, int x, int y, std::string_view text, const Color& color);

 private:
  platform::PaintSurface::Texture* GlyphTexture(const Font& font, unsigned char c);
  platform::PaintSurface& surface_;
  std::map<std::pair<const Font*, unsigned char>, platform::PaintSurface::Texture*> glyphs_;
};

}  // namespace ui
