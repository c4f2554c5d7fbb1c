/*
 * A push button's input handling and drawing. A left press sets it pressed and hot, and pointer
 * moves update hot; a left release clicks only if the press started on the button and ends over
 * it. Space and the dialog's keyboard and mnemonic handling also call Click, which runs on_click
 * and then, if modal_result is set, ends the owning dialog. Paint draws either the skin pictures
 * or a framed face, then the caption wrapped and centred with its mnemonic underlined.
 */
#include "ui/button.h"

#include "ui/canvas.h"
#include "ui/dialog.h"

namespace ui {

unsigned char Button::Mnemonic() const {
  // With last_mnemonic_wins the accelerator is written through the pointer by LastMnemonicAt; 0 is
  // what is returned when nothing is written.
  if (!last_mnemonic_wins) return MnemonicOf(caption);
  unsigned char mnemonic = 0;
  LastMnemonicAt(caption, &mnemonic);
  return mnemonic;
}

void Button::Click() {
  // A disabled button ignores clicks from every route, including Return, Escape and mnemonics in
  // the dialog.
  if (!enabled) return;
  if (on_click) on_click();
  // on_click runs before EndModal, and EndModal only records the result and sets the done flag, so
  // the handler still sees a live dialog.
  if (modal_result != kMrNone && Owner()) Owner()->EndModal(modal_result);
}

bool Button::OnKeyDown(int key, Mods mods) {
  // Space clicks at once on key down; with Ctrl or Alt held the key is left to the dialog.
  if (key == vk::kSpace && !mods.ctrl && !mods.alt) {
    Click();
    return true;
  }
  return false;
}

void Button::OnMouseDown(int, int, int button, int) {
  if (!IsLeft(button)) return;
  pressed_ = true;
  hot_ = true;
}

void Button::OnMouseMove(int x, int y, bool captured) {
  hot_ = Rect{0, 0, rect.w, rect.h}.Contains(x, y);
  // Without capture the press is over. Pressed() needs both pressed_ and hot_, so dragging off a
  // captured button draws it raised until the pointer returns.
  if (!captured) pressed_ = false;
}

void Button::OnMouseUp(int, int, int button, bool inside) {
  if (!IsLeft(button)) return;
  const bool was_pressed = pressed_;
  pressed_ = false;
  // A click needs the press to have started on this button and the release to land on it.
  if (was_pressed && inside) Click();
}

void Button::Paint(Canvas& cv, const Rect& r, const PaintState& state) const {
  // skin[0] alone decides whether the button is skinned; a missing hover or pressed picture falls
  // back to the normal one.
  const bool skinned = skin[0] != nullptr;
  if (skinned) {
    const int index = Pressed() ? 2 : Hot() ? 1 : 0;
    const Bitmap* pic = skin[index] ? skin[index].get() : skin[0].get();
    cv.Picture(*pic, r);
  } else {
    cv.Fill(r, colors::kFace);
    Rect body = r;
    if (state.is_default || state.focused) {
      cv.Frame(r, colors::kText);
      body = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    }
    if (Pressed()) cv.Frame(body, colors::kShadow);
    else cv.Edge(body, true);
  }
  int underline = -1;
  const std::string shown = StripMnemonic(caption, &underline);
  if (last_mnemonic_wins) underline = LastMnemonicAt(caption, nullptr);
  const Font& f = GetFont(font);
  const auto lines = WrapText(f, shown, 0);
  const int block = static_cast<int>(lines.size()) * f.LineHeight();
  // An unskinned pressed button shifts its caption one pixel right and down to match the sunken
  // frame.
  const int shift = (!skinned && Pressed()) ? 1 : 0;
  Color color = !enabled ? colors::kGrayText : (skinned && Hot()) ? hover_text_color : text_color;
  int y = r.y + (r.h - block) / 2 + shift;
  for (const auto& line : lines) {
    const int x = r.x + (r.w - f.TextWidth(line)) / 2 + shift;
    cv.Text(f, x, y, line, color);
    if (underline >= 0 && underline < static_cast<int>(line.size())) {
      const int ux = x + f.TextWidth(std::string_view(line).substr(0, underline));
      cv.HLine(ux, ux + f.CharWidth(static_cast<unsigned char>(line[underline])), y + f.Ascent() + 1, color);
    }
    // underline counts across all wrapped lines, so each line's length is subtracted. Example: 5
    // over lines of 4 and 3 characters misses the first line, becomes 1 and marks the second
    // line's second character.
    underline -= static_cast<int>(line.size());
    y += f.LineHeight();
  }
  // The focus rectangle is inset 4 pixels and is drawn only without a skin.
  if (state.focused && !skinned) cv.DottedFrame({r.x + 4, r.y + 4, r.w - 8, r.h - 8}, colors::kText);
}

}  // namespace ui
