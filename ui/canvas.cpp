#include "ui/canvas.h"

#include <SDL.h>

#include <algorithm>

#include "ui/painter.h"
#include "ui/scroll_bar.h"

namespace ui {
namespace {

SDL_Rect ToSdl(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

int AlignedX(const Rect& box, int width, Align align) {
  switch (align) {
    case Align::Center: return box.x + (box.w - width) / 2;
    case Align::Right: return box.x + box.w - width;
    default: return box.x;
  }
}

void Canvas::SetClip(const Rect& clip) {
  clip_ = clip;
  SDL_Rect c = ToSdl(clip);
  SDL_RenderSetClipRect(r_, &c);
}

void Canvas::Fill(const Rect& rect, const Color& c) {
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_Rect s = ToSdl(rect);
  SDL_RenderFillRect(r_, &s);
}

void Canvas::Frame(const Rect& r, const Color& c) {
  HLine(r.x, r.x + r.w, r.y, c);
  HLine(r.x, r.x + r.w, r.y + r.h - 1, c);
  VLine(r.x, r.y, r.y + r.h, c);
  VLine(r.x + r.w - 1, r.y, r.y + r.h, c);
}

void Canvas::Edge(const Rect& r, bool raised) {
  const Color outer_tl = raised ? colors::kLight : colors::kShadow;
  const Color outer_br = raised ? colors::kDarkShadow : colors::kLight;
  const Color inner_tl = raised ? colors::kFace : colors::kDarkShadow;
  const Color inner_br = raised ? colors::kShadow : colors::kFace;
  HLine(r.x, r.x + r.w - 1, r.y, outer_tl);
  VLine(r.x, r.y, r.y + r.h - 1, outer_tl);
  HLine(r.x, r.x + r.w, r.y + r.h - 1, outer_br);
  VLine(r.x + r.w - 1, r.y, r.y + r.h, outer_br);
  HLine(r.x + 1, r.x + r.w - 2, r.y + 1, inner_tl);
  VLine(r.x + 1, r.y + 1, r.y + r.h - 2, inner_tl);
  HLine(r.x + 1, r.x + r.w - 1, r.y + r.h - 2, inner_br);
  VLine(r.x + r.w - 2, r.y + 1, r.y + r.h - 1, inner_br);
}

void Canvas::DottedFrame(const Rect& r, const Color& c) {
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  for (int x = r.x; x < r.x + r.w; x += 2) {
    SDL_RenderDrawPoint(r_, x, r.y);
    SDL_RenderDrawPoint(r_, x, r.y + r.h - 1);
  }
  for (int y = r.y; y < r.y + r.h; y += 2) {
    SDL_RenderDrawPoint(r_, r.x, y);
    SDL_RenderDrawPoint(r_, r.x + r.w - 1, y);
  }
}

void Canvas::Text(const Font& f, int x, int y, std::string_view s, const Color& c) { p_.DrawText(f, x, y, s, c); }

void Canvas::Underline(const Font& f, int x, int y, std::string_view s, int at, const Color& c) {
  if (at < 0 || at >= static_cast<int>(s.size())) return;
  const int ux = x + f.TextWidth(s.substr(0, at));
  HLine(ux, ux + f.CharWidth(static_cast<unsigned char>(s[at])), y + f.Ascent() + 1, c);
}

void Canvas::Picture(const Bitmap& bm, const Rect& dst) {
  if (bm.width <= 0 || bm.height <= 0 ||
      bm.pixels.size() < static_cast<size_t>(bm.width) * static_cast<size_t>(bm.height))
    return;
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, bm.width, bm.height);
  if (!t) return;
  SDL_UpdateTexture(t, nullptr, bm.pixels.data(), bm.width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_Rect d = ToSdl(dst);
  SDL_RenderCopy(r_, t, nullptr, &d);
  SDL_DestroyTexture(t);
}

void Canvas::Arrow(const Rect& box, bool up, const Color& c) {
  const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  for (int i = 0; i < 4; ++i) {
    const int y = up ? cy - 2 + i : cy + 1 - i;
    HLine(cx - i, cx + i + 1, y, c);
  }
}

void PaintScrollBar(Canvas& cv, const ScrollBar& bar, const Rect& r) {
  cv.Fill(r, Color{230, 230, 230});
  const Color arrow = bar.Scrollable() ? colors::kText : colors::kShadow;
  for (const Rect& box : {bar.UpArrow(r), bar.DownArrow(r)}) {
    cv.Fill(box, colors::kFace);
    cv.Edge(box, true);
  }
  cv.Arrow(bar.UpArrow(r), true, arrow);
  cv.Arrow(bar.DownArrow(r), false, arrow);
  const Rect thumb = bar.Thumb(r);
  if (thumb.h > 0) {
    cv.Fill(thumb, colors::kFace);
    cv.Edge(thumb, true);
  }
}

}  // namespace ui
