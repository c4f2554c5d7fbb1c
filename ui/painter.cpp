/*
 * Paints a dialog widget by widget onto a platform surface, each widget clipped to itself and to
 * its scroll-view ancestors, then draws a hover tooltip on top. Text goes through a per-painter
 * cache of glyph textures made on first use and freed in the destructor, so the surface must stay
 * alive until the painter is gone.
 */
#include "ui/painter.h"

#include <algorithm>
#include <vector>

#include "ui/button.h"
#include "ui/canvas.h"
#include "ui/dialog.h"
#include "ui/scroll_bar.h"
#include "ui/scroll_view.h"

namespace ui {
namespace {

// The box is the widest wrapped line plus 8 wide and lines times line height plus 4 high, placed
// 20 pixels below the mouse and pushed left to stay inside the client; with client width 200, box
// width 108 and mouse x 150, x becomes 92. A box that would run off the bottom goes above the
// mouse instead.
void PaintTooltip(Canvas& cv, const Dialog& d, const std::string& hint) {
  const Font& f = GetFont(FontSpec{});
  const auto lines = WrapText(f, hint, 0);
  int w = 0;
  for (const auto& l : lines) w = std::max(w, f.TextWidth(l));
  const int h = static_cast<int>(lines.size()) * f.LineHeight();
  Rect box{d.MouseX(), d.MouseY() + 20, w + 8, h + 4};
  box.x = std::max(0, std::min(box.x, d.client_width - box.w));
  if (box.y + box.h > d.client_height) box.y = std::max(0, d.MouseY() - box.h - 4);
  cv.Fill(box, colors::kInfoBack);
  cv.Frame(box, colors::kText);
  int y = box.y + 2;
  for (const auto& l : lines) {
    cv.Text(f, box.x + 4, y, l, colors::kText);
    y += f.LineHeight();
  }
}

}  // namespace

Painter::Painter(platform::PaintSurface& surface) : surface_(surface) {}

Painter::~Painter() {
  for (auto& [key, texture] : glyphs_) surface_.FreeTexture(texture);
}

platform::PaintSurface::Texture* Painter::GlyphTexture(const Font& font, unsigned char c) {
  // Keyed by the font's address and the byte, so each Font object has its own glyphs.
  const auto key = std::make_pair(&font, c);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  const GlyphBitmap& g = font.Glyph(c);
  platform::PaintSurface::Texture* texture = nullptr;
  if (g.width > 0 && g.height > 0) {
    std::vector<uint32_t> pixels(g.coverage.size());
    // Coverage becomes the alpha byte over white colour channels; the ink is passed with each
    // draw.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint32_t{g.coverage[i]} << 24) | 0x00FFFFFFu;
    texture = surface_.MakeTexture(pixels.data(), g.width, g.height, g.width * 4, platform::PixelLayout::kArgbWords);
  }
  // Glyphs with no pixels (a space) are cached as null too, so they are not looked up again.
  glyphs_.emplace(key, texture);
  return texture;
}

void Painter::DrawText(const Font& font, int x, int y, std::string_view text, const Color& color) {
  const int baseline = y + font.Ascent();
  const platform::PaintColor ink{color.r, color.g, color.b, color.a};
  int pen = x;
  for (unsigned char c : text) {
    const GlyphBitmap& g = font.Glyph(c);
    if (platform::PaintSurface::Texture* t = GlyphTexture(font, c))
      surface_.Draw(t, nullptr, {pen + g.left, baseline - g.top, g.width, g.height}, ink);
    pen += g.advance;
  }
  // The underline runs one pixel below the baseline, from x to the last pixel the pen reached.
  if (font.Spec().underline) surface_.Line(x, baseline + 1, pen - 1, baseline + 1, ink);
  if (font.Spec().strikeout) {
    // Through the middle of the lower-case letters.
    const int through = baseline - font.Ascent() / 3;
    surface_.Line(x, through, pen - 1, through, ink);
  }
}

void Painter::Paint(const Dialog& d) {
  Canvas cv(surface_, *this);
  const Rect client{0, 0, d.client_width, d.client_height};
  cv.SetClip(client);
  cv.Fill(client, d.back_color);
  const Button* def = d.DefaultButton();
  // A focused button takes the default look; otherwise the dialog's default button has it.
  const auto* focused_button = dynamic_cast<const Button*>(d.Focus());
  for (Widget* w : d.AllWidgets()) {
    if (!d.Showing(*w)) continue;
    // A widget is clipped to itself and to every scroll view around it.
    Rect clip = d.ClientRect(*w);
    for (const Widget* p = w->Parent(); p; p = p->Parent()) {
      Rect inside = d.ClientRect(*p);
      auto* view = dynamic_cast<const ScrollView*>(p);
      // The clip only shrinks: each ancestor can cut it further, so a widget scrolled out of its
      // view gets an empty clip and is skipped.
      if (view && view->HasScrollBar()) inside.w -= ScrollBar::kWidth;  // children stay off the bar
      clip = Intersect(clip, inside);
    }
    clip = Intersect(clip, client);
    if (clip.w <= 0 || clip.h <= 0) continue;
    cv.SetClip(clip);
    const Rect r = d.ClientRect(*w);
    PaintState state;
    state.focused = d.Focus() == w;
    state.is_default = w == (focused_button ? focused_button : def);
    w->Paint(cv, r, state);
  }
  // The tooltip may cover any widget, so it gets the whole client back as its clip.
  cv.SetClip(client);
  const std::string hint = d.HoverHint();
  if (!hint.empty()) PaintTooltip(cv, d, hint);
  surface_.ClearClip();
}

}  // namespace ui
