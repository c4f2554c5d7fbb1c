// Draws a dialog model into an SDL renderer: the widgets in the desktop's
// classic look, with FreeType text.
#pragma once

#include <map>
#include <string_view>
#include <utility>

struct SDL_Renderer;
struct SDL_Texture;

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
  explicit Painter(SDL_Renderer* renderer);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Paints the whole client area (does not present).
  void Paint(const Dialog& dialog);
  // Draws one line of Windows-1252 text with its top-left at x, y.
  void DrawText(const Font& font, int x, int y, std::string_view text, const Color& color);

 private:
  SDL_Texture* GlyphTexture(const Font& font, unsigned char c);
  SDL_Renderer* renderer_;
  std::map<std::pair<const Font*, unsigned char>, SDL_Texture*> glyphs_;
};

}  // namespace ui
