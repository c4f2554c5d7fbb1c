/*
 * Models a strip of flat picture buttons laid out left to right, with separators as narrower gaps.
 * The mouse handlers keep two indices: hot_ for the button under the pointer and pressed_ for the
 * one held since a left press. Paint reads both to draw frames and the pressed shift. A release
 * over the pressed button runs its handler through Click, and disabled icons are drawn through
 * GreyedBitmap.
 */
#include "ui/tool_bar.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {

Bitmap GreyedBitmap(const Bitmap& picture) {
  Bitmap grey = picture;
  for (uint32_t& px : grey.pixels) {
    const uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    // Luminance squeezed into the light half, so the shape stays faintly.
    const uint32_t level = 128 + (r * 30 + g * 59 + b * 11) / 200;
    // White gives 128 + 25500 / 200 = 255 and black gives 128, so every grey lies in 128..255; the
    // alpha byte is kept as it was.
    px = (px & 0xFF000000u) | (level << 16) | (level << 8) | level;
  }
  return grey;
}

ToolButton& ToolBar::AddButton(std::shared_ptr<Bitmap> icon, std::string hint, std::function<void()> on_click) {
  ToolButton& b = buttons.emplace_back();
  b.icon = std::move(icon);
  b.hint = std::move(hint);
  b.on_click = std::move(on_click);
  return b;
}

ToolButton& ToolBar::AddSeparator() {
  ToolButton& b = buttons.emplace_back();
  b.separator = true;
  return b;
}

Rect ToolBar::ButtonRect(int index) const {
  if (index < 0 || index >= static_cast<int>(buttons.size())) return {};
  int x = kIndent;
  // The left edge is the sum of the widths of all earlier entries: with the defaults, a button, a
  // separator and then a button puts the third at 2 + 26 + 8 = 36.
  for (int i = 0; i < index; ++i) x += buttons[i].separator ? kSeparatorWidth : button_width;
  // Centred vertically; a bar shorter than a button clamps y to 0 rather than going negative.
  const int y = std::max(0, (rect.h - button_height) / 2);
  return {x, y, buttons[index].separator ? kSeparatorWidth : button_width, button_height};
}

int ToolBar::ButtonAt(int x, int y) const {
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
    if (!buttons[i].separator && ButtonRect(i).Contains(x, y)) return i;
  return -1;
}

bool ToolBar::Click(int index) {
  if (index < 0 || index >= static_cast<int>(buttons.size())) return false;
  const ToolButton& b = buttons[index];
  if (b.separator || !b.enabled || !b.on_click) return false;
  // A copy: the handler may change the bar's buttons.
  const auto handler = b.on_click;
  handler();
  return true;
}

void ToolBar::SetHot(int index) {
  // index must be -1 or a real button, and ButtonAt supplies only those.
  hot_ = index;
  // The dialog shows the hint of the widget under the mouse: the bar's hint
  // follows the button the mouse is on.
  hint = index >= 0 ? buttons[index].hint : std::string();
}

void ToolBar::OnMouseDown(int x, int y, int button, int) {
  if (button != 1) return;
  const int at = ButtonAt(x, y);
  // A press on a disabled button or on a gap records nothing, so its release can never click.
  pressed_ = at >= 0 && buttons[at].enabled ? at : -1;
}

void ToolBar::OnMouseUp(int x, int y, int button, bool inside) {
  if (button != 1) return;
  const int pressed = pressed_;
  // Cleared before Click so the handler already sees no held button; a release away from the
  // pressed button runs nothing.
  pressed_ = -1;
  if (inside && pressed >= 0 && ButtonAt(x, y) == pressed) Click(pressed);
}

void ToolBar::OnMouseMove(int x, int y, bool) { SetHot(ButtonAt(x, y)); }

void ToolBar::OnMouseLeave() { SetHot(-1); }

void ToolBar::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, colors::kFace);
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
    const ToolButton& b = buttons[i];
    const Rect local = ButtonRect(i);
    const Rect box{r.x + local.x, r.y + local.y, local.w, local.h};
    if (b.separator) {
      const int x = box.x + box.w / 2 - 1;
      cv.VLine(x, box.y + 2, box.y + box.h - 2, colors::kShadow);
      cv.VLine(x + 1, box.y + 2, box.y + box.h - 2, colors::kLight);
      continue;
    }
    // Flat buttons: a frame only under the mouse, sunken while held.
    const bool held = i == pressed_ && i == hot_;
    // held needs the pointer still over the pressed button, so once the mouse is dragged off it,
    // that button shows no frame.
    if (b.enabled && (i == hot_ || held)) cv.Edge(box, !held);
    const int shift = held ? 1 : 0;
    // The picture area is inset 3 pixels on each side and moves 1 pixel right and down while held.
    const Rect inner{box.x + 3 + shift, box.y + 3 + shift, box.w - 6, box.h - 6};
    // A draw_icon callback takes precedence over the bitmap.
    if (b.draw_icon) {
      b.draw_icon(cv, inner, b.enabled);
    } else if (b.icon && b.icon->width > 0 && b.icon->height > 0) {
      const Rect place{inner.x + (inner.w - b.icon->width) / 2, inner.y + (inner.h - b.icon->height) / 2,
                       b.icon->width, b.icon->height};
      // A disabled icon is greyed into a fresh copy on every paint.
      if (b.enabled) cv.Picture(*b.icon, place);
      else cv.Picture(GreyedBitmap(*b.icon), place);
    }
  }
}

}  // namespace ui
