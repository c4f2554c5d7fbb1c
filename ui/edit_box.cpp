/*
 * Keeps the box's text with a caret index and an anchor index; the selection is the range between
 * them, so equal indices mean nothing is selected. Typing, paste, Cut, Backspace and Delete all
 * remove the selection through DeleteSelection and then set caret and anchor. After that,
 * KeepCaretVisible recomputes the horizontal pixel offset and Changed fires on_change. Caret keys
 * go through MoveCaret. Paint and IndexAt both place the text at 3 pixels in, less the offset, so
 * clicks and drawing agree.
 */
#include "ui/edit_box.h"

#include <algorithm>

#include "platform/desktop/clipboard.h"
#include "ui/canvas.h"

namespace ui {

// Caret and anchor go to the end, so nothing is selected. The offset is reset before
// KeepCaretVisible, so a long text scrolls to show its end. For example, with max_length 5,
// "abcdefg" becomes "abcde" with the caret at 5.
void EditBox::SetText(std::string text) {
  if (max_length > 0 && text.size() > max_length) text.resize(max_length);
  text_ = std::move(text);
  caret_ = anchor_ = text_.size();
  scroll_x_ = 0;
  KeepCaretVisible();
  Changed();
}

// The offset is reset first, so KeepCaretVisible measures afresh and then scrolls to the caret at
// the end.
void EditBox::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  scroll_x_ = 0;
  KeepCaretVisible();
}

int EditBox::FitHeight() const { return GetFont(font).LineHeight() + 7; }

size_t EditBox::SelStart() const { return std::min(caret_, anchor_); }
// Caret and anchor may lie either way round. With caret 2 and anchor 6, the selection starts at 2
// and is 4 long.
size_t EditBox::SelLength() const { return std::max(caret_, anchor_) - SelStart(); }

void EditBox::Changed() {
  if (on_change) on_change();
}

// The caret collapses to where the selection started. Scrolling and on_change are left to the
// caller.
void EditBox::DeleteSelection() {
  if (SelLength() == 0) return;
  const size_t start = SelStart();
  text_.erase(start, SelLength());
  caret_ = anchor_ = start;
}

// The selection is removed before the room is measured, so replaced text frees space. The ternary
// keeps the room at 0 instead of wrapping the unsigned subtraction. For example, with max_length
// 10 and 8 characters left, pasting "abcd" inserts "ab".
void EditBox::Insert(std::string_view s) {
  if (read_only) return;
  DeleteSelection();
  std::string piece(s);
  if (max_length > 0) piece.resize(std::min(piece.size(), max_length > text_.size() ? max_length - text_.size() : 0));
  text_.insert(caret_, piece);
  caret_ = anchor_ = caret_ + piece.size();
  KeepCaretVisible();
  Changed();
}

// The caret is clamped to the text length, so Right at the end stays put. Without extend, the
// anchor follows and any selection collapses.
void EditBox::MoveCaret(size_t to, bool extend) {
  caret_ = std::min(to, text_.size());
  if (!extend) anchor_ = caret_;
  KeepCaretVisible();
}

// The caret's pixel position is counted from the text's start. Scrolling left shows it at the left
// edge; scrolling right puts it on the last column. For example, with area 100 and caret_x 250
// from offset 0, the offset becomes 151.
void EditBox::KeepCaretVisible() {
  const Font& f = GetFont(font);
  const int caret_x = f.TextWidth(std::string_view(text_).substr(0, caret_));
  const int area = std::max(1, TextAreaWidth());
  if (caret_x < scroll_x_) scroll_x_ = caret_x;
  if (caret_x > scroll_x_ + area - 1) scroll_x_ = caret_x - area + 1;
  scroll_x_ = std::max(0, scroll_x_);
}

// This returns the index before the first character whose midpoint lies right of x, so a click on
// a character's left half puts the caret before it. A click past the last character gives the text
// length.
size_t EditBox::IndexAt(int x) const {
  const Font& f = GetFont(font);
  int pen = 3 - scroll_x_;
  for (size_t i = 0; i < text_.size(); ++i) {
    const int w = f.CharWidth(static_cast<unsigned char>(text_[i]));
    if (x < pen + w / 2) return i;
    pen += w;
  }
  return text_.size();
}

// Alt keys are refused. Ctrl keys handled here return true even when there is nothing to copy or
// cut. Other Ctrl keys fall through, so Ctrl+Left moves like Left.
bool EditBox::OnKeyDown(int key, Mods mods) {
  if (mods.alt) return false;
  if (mods.ctrl) {
    switch (key) {
      case 'A': SelectAll(); return true;
      case 'C': case vk::kInsert:
        if (SelLength() > 0) ClipboardSetText(text_.substr(SelStart(), SelLength()));
        return true;
      case 'X':
        if (SelLength() > 0 && !read_only) {
          ClipboardSetText(text_.substr(SelStart(), SelLength()));
          DeleteSelection();
          KeepCaretVisible();
          Changed();
        }
        return true;
      case 'V': {
        // Only the first line of what is pasted fits a one-line box.
        std::string pasted = ClipboardGetText();
        // If there is no line break, npos keeps the whole string. Insert still applies read_only
        // and max_length.
        pasted = pasted.substr(0, pasted.find_first_of("\r\n"));
        Insert(pasted);
        return true;
      }
      default: break;
    }
  }
  switch (key) {
    // The guard keeps the unsigned caret from wrapping below 0.
    case vk::kLeft: MoveCaret(caret_ > 0 ? caret_ - 1 : 0, mods.shift); return true;
    case vk::kRight: MoveCaret(caret_ + 1, mods.shift); return true;
    case vk::kHome: MoveCaret(0, mods.shift); return true;
    case vk::kEnd: MoveCaret(text_.size(), mods.shift); return true;
    case vk::kBack:
      if (read_only) return true;
      // With no selection, the character before the caret is selected so the one deletion path
      // removes it. At index 0 nothing happens.
      if (SelLength() == 0 && caret_ > 0) anchor_ = caret_ - 1;
      if (SelLength() > 0) {
        DeleteSelection();
        KeepCaretVisible();
        Changed();
      }
      return true;
    case vk::kDelete:
      if (read_only) return true;
      // Likewise, the character after the caret is selected. At the end nothing happens.
      if (SelLength() == 0 && caret_ < text_.size()) anchor_ = caret_ + 1;
      if (SelLength() > 0) {
        DeleteSelection();
        KeepCaretVisible();
        Changed();
      }
      return true;
    default: return false;
  }
}

bool EditBox::OnChar(unsigned char ch) {
  // Control characters and DEL return false so they pass on to the dialog. Bytes of 128 and up
  // insert as single characters.
  if (ch < 32 || ch == 127) return false;
  const char c = static_cast<char>(ch);
  Insert(std::string_view(&c, 1));
  return true;
}

void EditBox::OnMouseDown(int x, int, int button, int clicks) {
  if (!IsLeft(button)) return;
  // A double click selects everything rather than a word.
  if (clicks >= 2) {
    SelectAll();
    return;
  }
  MoveCaret(IndexAt(x), false);
}

void EditBox::Paint(Canvas& cv, const Rect& r, const PaintState& state) const {
  cv.Fill(r, back_color);
  cv.Edge(r, false);
  const Font& f = GetFont(font);
  const Rect inner{r.x + 2, r.y + 2, r.w - 4, r.h - 4};
  const Rect saved = cv.Clip();
  // Clipping to the frame's inside keeps scrolled text off the edge.
  cv.SetClip(Intersect(saved, inner));
  const int x0 = r.x + 3 - ScrollX();
  const int y = r.y + (r.h - f.LineHeight()) / 2;
  const std::string& t = Text();
  const Color color = enabled ? text_color : colors::kGrayText;
  if (state.focused && SelLength() > 0) {
    const int sx = x0 + f.TextWidth(std::string_view(t).substr(0, SelStart()));
    const int sw = f.TextWidth(std::string_view(t).substr(SelStart(), SelLength()));
    cv.Fill({sx, y, sw, f.LineHeight()}, colors::kHighlight);
  }
  cv.Text(f, x0, y, t, color);
  // The selected part is drawn again in highlight colours over the normal text. It shows only
  // while focused, as does the caret.
  if (state.focused && SelLength() > 0) {
    const int sx = x0 + f.TextWidth(std::string_view(t).substr(0, SelStart()));
    cv.Text(f, sx, y, std::string_view(t).substr(SelStart(), SelLength()), colors::kHighlightText);
  }
  if (state.focused) {
    const int cx = x0 + f.TextWidth(std::string_view(t).substr(0, Caret()));
    cv.VLine(cx, y, y + f.LineHeight(), color);
  }
  cv.SetClip(saved);
}

}  // namespace ui
