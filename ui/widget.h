// Widgets of the runner's window toolkit. Each widget is a plain model: its
// place, its state and how it answers keys and the mouse. Drawing lives in
// painter.cpp, so tests can drive widgets without a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_cache.h"

namespace ui {

// The toolkit's text goes through the platform's font service.
using platform::Font;
using platform::FontSpec;
using platform::GetFont;
using platform::GlyphBitmap;
using platform::WrapText;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
  // From a Windows colour 0x00BBGGRR.
  static Color FromBgr(uint32_t bgr) {
    return {static_cast<uint8_t>(bgr), static_cast<uint8_t>(bgr >> 8), static_cast<uint8_t>(bgr >> 16), 255};
  }
};

namespace colors {
constexpr Color kFace{240, 240, 240};
constexpr Color kWindow{255, 255, 255};
constexpr Color kText{0, 0, 0};
constexpr Color kGrayText{109, 109, 109};
constexpr Color kHighlight{0, 120, 215};
constexpr Color kHighlightText{255, 255, 255};
constexpr Color kShadow{160, 160, 160};
constexpr Color kDarkShadow{105, 105, 105};
constexpr Color kLight{255, 255, 255};
constexpr Color kInfoBack{255, 255, 225};
}  // namespace colors

// A picture: pixels 0xAARRGGBB, rows from the top.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

struct Mods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Key codes as the game sees them (Windows virtual keys).
namespace vk {
constexpr int kBack = 8, kTab = 9, kReturn = 13, kShift = 16, kControl = 17, kMenu = 18, kEscape = 27,
              kSpace = 32, kPrior = 33, kNext = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38,
              kRight = 39, kDown = 40, kInsert = 45, kDelete = 46;
}

// Modal results, numbered as the desktop's dialogs number them.
constexpr int kMrNone = 0, kMrOk = 1, kMrCancel = 2, kMrAbort = 3, kMrRetry = 4, kMrIgnore = 5, kMrYes = 6,
              kMrNo = 7;

enum class Align { Left, Center, Right };

// The character after the first single '&' ("&&" is a literal '&'),
// upper-cased; 0 when there is none.
unsigned char MnemonicOf(std::string_view caption);
// The caption as shown: '&' prefixes removed; underline_at receives the index
// (in the shown text) of the underlined character, or -1.
std::string StripMnemonic(std::string_view caption, int* underline_at);

class Dialog;
class Canvas;

// Mouse buttons are numbered 1 left, 2 right, 3 middle.
inline bool IsLeft(int button) { return button == 1; }

// How the dialog around a widget wants it drawn.
struct PaintState {
  bool focused = false;
  bool is_default = false;  // the button that Return presses
};

class Widget {
 public:
  explicit Widget(std::string widget_name) : name(std::move(widget_name)) {}
  virtual ~Widget() = default;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  std::string name;
  Rect rect;  // in the parent's coordinates (the dialog's client area or a scroll view's content)
  bool visible = true;
  bool enabled = true;
  std::string hint;
  bool show_hint = true;
  FontSpec font;
  Color text_color = colors::kText;

  Widget* Parent() const { return parent_; }
  Dialog* Owner() const { return owner_; }

  virtual bool Focusable() const { return false; }
  // Typed characters belong to the widget rather than to button mnemonics.
  virtual bool WantsChars() const { return false; }
  // The Return key belongs to the widget rather than to the default button.
  virtual bool WantsReturn() const { return false; }
  // Key and mouse handlers; mouse positions are relative to the widget's top-left.
  virtual bool OnKeyDown(int /*key*/, Mods /*mods*/) { return false; }
  virtual bool OnChar(unsigned char /*ch*/) { return false; }
  virtual void OnMouseDown(int /*x*/, int /*y*/, int /*button*/, int /*clicks*/) {}
  virtual void OnMouseUp(int /*x*/, int /*y*/, int /*button*/, bool /*inside*/) {}
  virtual void OnMouseMove(int /*x*/, int /*y*/, bool /*captured*/) {}
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  virtual bool OnWheel(int /*steps*/) { return false; }
  // Draws the widget into r, its place in the window; the canvas is clipped
  // to what of it shows.
  virtual void Paint(Canvas& /*cv*/, const Rect& /*r*/, const PaintState& /*state*/) const {}

  // Child widgets (scroll views), placed in content coordinates.
  virtual size_t ChildCount() const { return 0; }
  virtual Widget* Child(size_t) const { return nullptr; }
  virtual int ContentOffsetY() const { return 0; }

 private:
  friend class Dialog;
  friend class ScrollView;
  void Attach(Widget* parent, Dialog* owner);
  Widget* parent_ = nullptr;
  Dialog* owner_ = nullptr;
};

// A vertical scroll bar's state and geometry, shared by the scrolling widgets.
class ScrollBar {
 public:
  static constexpr int kWidth = 17;
  // Positions run from 0 to max_position; page is the visible amount.
  void SetRange(int max_position, int page);
  int Position() const { return position_; }
  int MaxPosition() const { return max_; }
  int Page() const { return page_; }
  bool SetPosition(int position);  // clamped; true when it moved
  bool Scrollable() const { return max_ > 0; }
  // Geometry inside the bar's rectangle.
  Rect UpArrow(const Rect& bar) const;
  Rect DownArrow(const Rect& bar) const;
  Rect Thumb(const Rect& bar) const;
  // Mouse in the bar's coordinates (same space as the bar rectangle).
  void MouseDown(const Rect& bar, int x, int y);
  void MouseDrag(const Rect& bar, int y);
  void MouseUp() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

 private:
  int position_ = 0;
  int max_ = 0;
  int page_ = 1;
  bool dragging_ = false;
  int drag_offset_ = 0;
};

// A multi-line text box with a vertical scroll bar; read-only by default.
class Memo : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  Color back_color = colors::kWindow;
  bool read_only = true;
  bool word_wrap = true;
  bool want_return = false;

  const std::vector<std::string>& Lines() const { return lines_; }
  // All lines joined by CR LF, as the text box holds them.
  std::string Text() const;
  void SetLines(std::vector<std::string> lines);
  void AddLine(std::string line);
  void Clear();
  void SelectAll() { all_selected_ = true; }
  void ClearSelection() { all_selected_ = false; }
  bool AllSelected() const { return all_selected_; }

  // Display lines: the lines wrapped to the text area.
  const std::vector<std::string>& DisplayLines() const;
  int VisibleLineCount() const;
  int TopLine() const;  // first display line shown
  void ScrollToLine(int line);
  void ScrollToBottom();
  Rect TextArea() const;      // local coordinates
  Rect ScrollBarRect() const; // local coordinates
  const ScrollBar& Bar() const;

  bool Focusable() const override { return true; }
  bool WantsChars() const override { return true; }
  bool WantsReturn() const override { return want_return; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;

 private:
  void Relayout() const;
  std::vector<std::string> lines_;
  bool all_selected_ = false;
  mutable std::vector<std::string> display_;
  mutable bool dirty_ = true;
  mutable Rect layout_rect_;
  mutable FontSpec layout_font_;
  mutable ScrollBar bar_;
};

class ListBox : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  Color back_color = colors::kWindow;
  std::vector<std::string> items;
  std::function<void()> on_select;
  std::function<void()> on_activate;  // double click or Return when wanted

  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);  // -1 for none; scrolls it into view
  int ItemHeight() const;
  int VisibleCount() const;
  int TopIndex() const;
  void SetTopIndex(int index);
  bool HasScrollBar() const;
  Rect ScrollBarRect() const;

  bool Focusable() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;

 private:
  void UpdateBar() const;
  int item_index_ = -1;
  mutable ScrollBar bar_;
};

// A panel whose children may be taller than it; scrolls vertically.
class ScrollView : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  Color back_color = colors::kFace;
  int content_height = 0;  // 0: the lowest child's bottom

  template <class W>
  W* Add(std::unique_ptr<W> child) {
    W* raw = child.get();
    AddChild(std::move(child));
    return raw;
  }
  int ContentHeight() const;
  int ScrollY() const;
  void ScrollTo(int y);
  bool HasScrollBar() const;
  Rect ScrollBarRect() const;

  size_t ChildCount() const override { return children_.size(); }
  Widget* Child(size_t i) const override { return children_[i].get(); }
  int ContentOffsetY() const override { return -ScrollY(); }
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;

 private:
  void AddChild(std::unique_ptr<Widget> child);
  void UpdateBar() const;
  std::vector<std::unique_ptr<Widget>> children_;
  mutable ScrollBar bar_;
};

}  // namespace ui

// Widgets moved to files of their own.
#include "ui/label.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/edit_box.h"
