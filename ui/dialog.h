// A dialog model: its widgets, keyboard focus, key and mouse handling and
// modal result, apart from any window. modal.h runs one in a window;
// tests drive it directly or through pushed window events.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widget.h"

namespace ui {

class Button;

class Dialog {
 public:
  Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  std::string caption;
  int client_width = 0;
  int client_height = 0;
  Color back_color = colors::kFace;
  bool bordered = true;     // a title bar with a close box; false: no border
  int left = -1, top = -1;  // screen position of the window; below 0 centred
  bool sizeable = false;     // the border can be dragged
  // The smallest client area the border can be dragged to.
  int min_client_width = 1, min_client_height = 1;
  bool stay_on_top = false;  // the window stays above others
  double opacity = 1.0;     // window alpha, 0..1
  // See-through colour: where the painted window shows it, the window has
  // holes, on video drivers that have shaped windows.
  bool color_keyed = false;
  Color color_key;
  int close_result = kMrCancel;  // the result when the window is closed
  bool escape_closes = false;    // Escape without a cancel button closes

  // Key preview: seen before the focused widget; true consumes the key.
  std::function<bool(int key, Mods mods)> on_key_down;
  // Characters (typed text, and Return 13, Escape 27, Backspace 8 when
  // nothing took their key); seen before the focused widget.
  std::function<bool(unsigned char ch)> on_key_press;
  // Mouse-button preview, in client coordinates (which may lie outside the
  // client area); true consumes the press.
  std::function<bool(int x, int y, int button)> on_mouse_down;
  // The client area got a new size (client_width and client_height hold it).
  std::function<void()> on_resize;
  // The window lost the keyboard focus to another window (a click elsewhere).
  std::function<void()> on_deactivate;

  template <class W>
  W* Add(std::unique_ptr<W> widget) {
    W* raw = widget.get();
    AddWidget(std::move(widget));
    return raw;
  }
  const std::vector<std::unique_ptr<Widget>>& Widgets() const { return widgets_; }
  // First widget of that name, searching scroll views too.
  Widget* Find(std::string_view name) const;
  // Every widget in tab order (depth first), visible or not.
  std::vector<Widget*> AllWidgets() const;
  // The widget's rectangle in client coordinates, and whether it and all its
  // parents are visible.
  Rect ClientRect(const Widget& w) const;
  bool Showing(const Widget& w) const;

  Widget* Focus() const { return focus_; }
  void SetFocus(Widget* w);
  void FocusNext(bool backward);
  Button* DefaultButton() const;
  Button* CancelButton() const;

  // Starts a modal run: no result, focus on the first focusable widget
  // unless one was chosen.
  void BeginModal();
  void EndModal(int result);
  void RequestClose() { EndModal(close_result); }
  bool Done() const { return done_; }
  int Result() const { return result_; }

  // Input in client coordinates; buttons 1 left, 2 right, 3 middle.
  void KeyDown(int key, Mods mods);
  void KeyPress(unsigned char ch);
  void TextInput(std::string_view cp1252);
  void MouseDown(int x, int y, int button, int clicks = 1);
  void MouseUp(int x, int y, int button);
  void MouseMove(int x, int y);
  void MouseWheel(int steps);
  void MouseLeave();
  // The window's client area now has this size (at least the minimum).
  void Resize(int width, int height);
  // The deepest showing widget under the point, or null.
  Widget* WidgetAt(int x, int y) const;
  // Clicks the first showing, enabled button whose mnemonic is ch.
  bool ClickMnemonic(unsigned char ch);

  // The hint of the widget under the mouse, empty when none is to be shown.
  std::string HoverHint() const;
  int MouseX() const { return mouse_x_; }
  int MouseY() const { return mouse_y_; }

 private:
  void AddWidget(std::unique_ptr<Widget> widget);
  bool Usable(const Widget& w) const;
  void SetHover(Widget* w);
  std::vector<std::unique_ptr<Widget>> widgets_;
  Widget* focus_ = nullptr;
  Widget* capture_ = nullptr;
  Widget* hover_ = nullptr;
  int capture_button_ = 0;
  int mouse_x_ = -1, mouse_y_ = -1;
  bool done_ = false;
  int result_ = kMrNone;
};

}  // namespace ui
