/*
 * A dialog owns its top-level widgets and routes keyboard, text and mouse input to them.
 * AllWidgets lists each top-level widget and then its children depth first, and that order serves
 * as tab order, search order for default, cancel and mnemonic buttons, and stacking order for hit
 * testing. Focus, capture and hover are pointers into that tree, and a widget is usable only when
 * it and every ancestor are visible and enabled. A modal run starts with BeginModal, which resets
 * state, and ends when EndModal stores the result and sets done.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cctype>

#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/scroll_view.h"

namespace ui {
namespace {

void Collect(Widget* w, std::vector<Widget*>& out) {
  out.push_back(w);
  for (size_t i = 0; i < w->ChildCount(); ++i) Collect(w->Child(i), out);
}

unsigned char Upper(unsigned char c) {
  // Raises a-z and the range 0xE0..0xFE except 0xF7 by subtracting 32; anything else, including 0,
  // is returned unchanged.
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

}  // namespace

void Dialog::AddWidget(std::unique_ptr<Widget> widget) {
  widget->Attach(nullptr, this);
  widgets_.push_back(std::move(widget));
}

std::vector<Widget*> Dialog::AllWidgets() const {
  std::vector<Widget*> all;
  for (const auto& w : widgets_) Collect(w.get(), all);
  return all;
}

Widget* Dialog::Find(std::string_view name) const {
  for (Widget* w : AllWidgets())
    if (w->name == name) return w;
  return nullptr;
}

// Adds each ancestor's origin and vertical content offset, so a child of a scrolled view moves
// with its content.
Rect Dialog::ClientRect(const Widget& w) const {
  Rect r = w.rect;
  for (const Widget* p = w.Parent(); p; p = p->Parent()) {
    r.x += p->rect.x;
    r.y += p->rect.y + p->ContentOffsetY();
  }
  return r;
}

bool Dialog::Showing(const Widget& w) const {
  for (const Widget* p = &w; p; p = p->Parent())
    if (!p->visible) return false;
  return true;
}

bool Dialog::Usable(const Widget& w) const {
  if (!Showing(w)) return false;
  for (const Widget* p = &w; p; p = p->Parent())
    if (!p->enabled) return false;
  return true;
}

void Dialog::SetFocus(Widget* w) {
  // SetFocus(nullptr) clears focus; an unfocusable or unusable widget is ignored and the old focus
  // kept.
  if (w && (!w->Focusable() || !Usable(*w))) return;
  focus_ = w;
}

void Dialog::FocusNext(bool backward) {
  std::vector<Widget*> order;
  for (Widget* w : AllWidgets())
    if (w->Focusable() && Usable(*w)) order.push_back(w);
  // If the focus is not a candidate, Tab goes to the first one and Shift+Tab to the last;
  // otherwise it wraps, e.g. backward from 0 among 3 gives (0+3-1)%3 = 2.
  if (order.empty()) return;
  size_t at = order.size();
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == focus_) at = i;
  if (at == order.size()) {
    focus_ = backward ? order.back() : order.front();
    return;
  }
  const size_t n = order.size();
  focus_ = order[backward ? (at + n - 1) % n : (at + 1) % n];
}

Button* Dialog::DefaultButton() const {
  for (Widget* w : AllWidgets()) {
    auto* b = dynamic_cast<Button*>(w);
    if (b && b->is_default && Usable(*b)) return b;
  }
  return nullptr;
}

Button* Dialog::CancelButton() const {
  for (Widget* w : AllWidgets()) {
    auto* b = dynamic_cast<Button*>(w);
    if (b && b->is_cancel && Usable(*b)) return b;
  }
  return nullptr;
}

void Dialog::BeginModal() {
  done_ = false;
  result_ = kMrNone;
  capture_ = nullptr;
  // A focus that is no longer focusable or usable is dropped before the first candidate is picked.
  if (focus_ && (!focus_->Focusable() || !Usable(*focus_))) focus_ = nullptr;
  if (!focus_) FocusNext(false);
}

void Dialog::EndModal(int result) {
  result_ = result;
  done_ = true;
}

bool Dialog::ClickMnemonic(unsigned char ch) {
  const unsigned char want = Upper(ch);
  // A 0 character is rejected so it cannot match a button whose Mnemonic() is 0. The first usable
  // match is focused if it can be, then clicked.
  if (want == 0) return false;
  for (Widget* w : AllWidgets()) {
    auto* b = dynamic_cast<Button*>(w);
    if (b && Usable(*b) && b->Mnemonic() == want) {
      if (b->Focusable()) focus_ = b;
      b->Click();
      return true;
    }
  }
  return false;
}

void Dialog::KeyDown(int key, Mods mods) {
  // The order is the on_key_down hook, Alt mnemonics, the focused widget, then Tab, Return, Escape
  // and Backspace. Alt combinations stop here even when nothing matches.
  if (on_key_down && on_key_down(key, mods)) return;
  // Alt with a letter or digit: the button with that mnemonic.
  if (mods.alt && !mods.ctrl) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) ClickMnemonic(static_cast<unsigned char>(key));
    return;
  }
  if (focus_ && Usable(*focus_) && focus_->OnKeyDown(key, mods)) return;
  auto* focused_button = dynamic_cast<Button*>(focus_);
  switch (key) {
    case vk::kTab:
      if (!mods.ctrl) {
        FocusNext(mods.shift);
        return;
      }
      break;
    case vk::kReturn:
      if (!(focus_ && focus_->WantsReturn())) {
        // A focused button takes the default role while it has the focus.
        Button* target = focused_button ? focused_button : DefaultButton();
        if (target) {
          target->Click();
          return;
        }
      }
      // Reached when the focused widget wants Return or no button takes it; Return then goes on as
      // character 13.
      KeyPress(13);
      return;
    case vk::kEscape:
      // Escape tries the cancel button, then RequestClose if escape_closes, else character 27.
      if (Button* cancel = CancelButton()) {
        cancel->Click();
        return;
      }
      if (escape_closes) {
        RequestClose();
        return;
      }
      KeyPress(27);
      return;
    case vk::kBack:
      KeyPress(8);
      return;
    default: break;
  }
}

void Dialog::KeyPress(unsigned char ch) {
  // The on_key_press hook goes first, then a focused widget that wants characters; ch > 32 keeps
  // control characters and space out of mnemonics.
  if (on_key_press && on_key_press(ch)) return;
  if (focus_ && Usable(*focus_) && focus_->WantsChars()) {
    focus_->OnChar(ch);
    return;
  }
  // Without a widget that takes typing, a plain letter works as a mnemonic.
  if (ch > 32) ClickMnemonic(ch);
}

void Dialog::TextInput(std::string_view cp1252) {
  for (unsigned char ch : cp1252) {
    // Once a character ends the modal run, the rest of the text is not delivered.
    if (done_) return;
    KeyPress(ch);
  }
}

// Keeps the last showing widget that contains the point and whose ancestors' areas contain it too,
// so a child scrolled outside its parent is not hit; a scroll view's bar strip is left out of its
// children's area.
Widget* Dialog::WidgetAt(int x, int y) const {
  Widget* found = nullptr;
  // Later widgets lie on top; children lie on top of their parent.
  for (Widget* w : AllWidgets()) {
    if (!Showing(*w)) continue;
    bool inside = ClientRect(*w).Contains(x, y);
    for (const Widget* p = w->Parent(); inside && p; p = p->Parent()) {
      Rect area = ClientRect(*p);
      auto* view = dynamic_cast<const ScrollView*>(p);
      if (view && view->HasScrollBar()) area.w -= ScrollBar::kWidth;  // the bar is the view's own
      inside = area.Contains(x, y);
    }
    if (inside) found = w;
  }
  return found;
}

void Dialog::SetHover(Widget* w) {
  if (w == hover_) return;
  if (hover_) hover_->OnMouseLeave();
  hover_ = w;
  if (hover_) hover_->OnMouseEnter();
}

void Dialog::MouseDown(int x, int y, int button, int clicks) {
  mouse_x_ = x;
  mouse_y_ = y;
  if (on_mouse_down && on_mouse_down(x, y, button)) return;
  Widget* w = WidgetAt(x, y);
  SetHover(w);
  if (!w || !Usable(*w)) return;
  if (w->Focusable()) focus_ = w;
  // The captured widget gets the moves and the release even after the pointer leaves it.
  capture_ = w;
  capture_button_ = button;
  const Rect r = ClientRect(*w);
  w->OnMouseDown(x - r.x, y - r.y, button, clicks);
}

void Dialog::MouseUp(int x, int y, int button) {
  mouse_x_ = x;
  mouse_y_ = y;
  Widget* w = capture_;
  // Only releasing the button that started the capture ends it; other releases still go to the
  // captured widget.
  if (button == capture_button_) capture_ = nullptr;
  if (!w) return;
  const Rect r = ClientRect(*w);
  w->OnMouseUp(x - r.x, y - r.y, button, WidgetAt(x, y) == w);
  SetHover(WidgetAt(x, y));
}

void Dialog::MouseMove(int x, int y) {
  mouse_x_ = x;
  mouse_y_ = y;
  if (capture_) {
    const Rect r = ClientRect(*capture_);
    capture_->OnMouseMove(x - r.x, y - r.y, true);
    return;
  }
  Widget* w = WidgetAt(x, y);
  SetHover(w);
  if (w) {
    const Rect r = ClientRect(*w);
    w->OnMouseMove(x - r.x, y - r.y, false);
  }
}

void Dialog::MouseWheel(int steps) {
  // The wheel goes to the widget under the last known pointer, then up through its parents until
  // one handles it.
  for (Widget* w = WidgetAt(mouse_x_, mouse_y_); w; w = w->Parent())
    if (Usable(*w) && w->OnWheel(steps)) return;
}

void Dialog::Resize(int width, int height) {
  // Each size is clamped to its minimum and never below 1.
  client_width = std::max(width, std::max(min_client_width, 1));
  client_height = std::max(height, std::max(min_client_height, 1));
  if (on_resize) on_resize();
}

void Dialog::MouseLeave() {
  // -1 marks the pointer as outside; hover is kept during capture so a dragged widget stays hot.
  mouse_x_ = mouse_y_ = -1;
  if (!capture_) SetHover(nullptr);
}

std::string Dialog::HoverHint() const {
  if (!hover_ || capture_ || !Showing(*hover_) || !hover_->show_hint) return {};
  return hover_->hint;
}

}  // namespace ui
