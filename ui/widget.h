// The window toolkit's base widget and its common types: rectangles, colours,
// pictures, key codes, modal results. A widget is a plain model: its place,
// its state and how it answers keys and the mouse, so tests can drive it
// without a window; it paints itself on a canvas when a window shows it.
// Each widget has a file of its own (ui/label.h, ui/button.h, ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/font_cache.h"
#include "platform/events/virtual_keys.h"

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

// Key codes as the game sees them (Windows virtual keys): the platform's one table.
namespace vk = platform::vk;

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
// The other reading of a caption, where the last '&' wins: the character
// after the last '&' that is not the caption's final character ("&&" counts
// as two), and its index in the text StripMnemonic shows (-1 and 0 when
// there is none).
int LastMnemonicAt(std::string_view caption, unsigned char* mnemonic);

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

}  // namespace ui
