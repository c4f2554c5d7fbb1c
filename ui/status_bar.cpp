/*
 * Keeps panel widths and texts and paints each panel as a sunken box, left to right, with one line
 * of text clipped inside its frame.
 */
#include "ui/status_bar.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {

void StatusBar::AddPanel(int width, std::string text) { panels.push_back({width, std::move(text)}); }

void StatusBar::SetText(size_t panel, std::string text) {
  if (panel < panels.size()) panels[panel].text = std::move(text);
}

const std::string& StatusBar::Text(size_t panel) const {
  // A static empty string gives out-of-range reads something to refer to.
  static const std::string kNone;
  return panel < panels.size() ? panels[panel].text : kNone;
}

Rect StatusBar::PanelRect(size_t panel) const {
  int x = 0;
  // Each earlier panel adds its width, negative taken as 0, plus the gap: widths 50 and 80 put
  // panel 2 at 134.
  for (size_t i = 0; i < panel && i < panels.size(); ++i) x += std::max(0, panels[i].width) + kGap;
  const int width = panel < panels.size() ? std::max(0, panels[panel].width) : 0;
  return {x, kGap, width, std::max(0, rect.h - kGap)};
}

void StatusBar::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, colors::kFace);
  const Font& f = GetFont(font);
  const Rect saved = cv.Clip();
  for (size_t i = 0; i < panels.size(); ++i) {
    const Rect local = PanelRect(i);
    const Rect box{r.x + local.x, r.y + local.y, local.w, local.h};
    // A thin sunken frame: shadow above and left, light below and right.
    cv.HLine(box.x, box.x + box.w, box.y, colors::kShadow);
    cv.VLine(box.x, box.y, box.y + box.h, colors::kShadow);
    cv.HLine(box.x, box.x + box.w, box.y + box.h - 1, colors::kLight);
    cv.VLine(box.x + box.w - 1, box.y, box.y + box.h, colors::kLight);
    // Text is clipped inside the frame and within the caller's clip, which is restored after each
    // panel.
    cv.SetClip(Intersect(saved, {box.x + 1, box.y + 1, box.w - 2, box.h - 2}));
    // Vertically centred, 3 pixels in from the frame.
    cv.Text(f, box.x + 3, box.y + (box.h - f.LineHeight()) / 2, panels[i].text, text_color);
    cv.SetClip(saved);
  }
}

}  // namespace ui
