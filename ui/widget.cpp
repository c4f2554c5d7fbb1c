/*
 * Reads '&' mnemonic markers in captions, by the first or by the last marker, and attaches widget
 * subtrees to their parent and dialog.
 */
#include "ui/widget.h"

namespace ui {
namespace {

unsigned char UpperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Bytes 0xE0 to 0xFE other than 0xF7 drop by 32, as a to z do; every other byte passes
  // unchanged.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

}  // namespace

unsigned char MnemonicOf(std::string_view caption) {
  // Stops one short of the end, so a trailing '&' marks nothing; for "Save && &Quit" the pair is
  // skipped and 'Q' is returned.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return UpperByte(static_cast<unsigned char>(caption[i + 1]));
  }
  return 0;
}

std::string StripMnemonic(std::string_view caption, int* underline_at) {
  std::string shown;
  int underline = -1;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      // "&&" emits one '&' and underlines nothing; only the first marker is recorded.
      if (caption[i] != '&' && underline < 0) underline = static_cast<int>(shown.size());
    }
    shown += caption[i];
  }
  if (underline_at) *underline_at = underline;
  return shown;
}

int LastMnemonicAt(std::string_view caption, unsigned char* mnemonic) {
  if (mnemonic) *mnemonic = 0;
  size_t last = std::string_view::npos;
  for (size_t i = 0; i + 1 < caption.size(); ++i)
    if (caption[i] == '&') last = i;
  if (last == std::string_view::npos) return -1;
  // Where each character of the caption lands in the shown text: a prefix
  // and the character it marks land together.
  const size_t target = last + 1;
  // For "a&b&c" the last marker is at 3, so target is 4; the loop reaches shown 2 and breaks at
  // the '&' before 'c', which is index 2 of "abc".
  int shown = 0;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      if (i == target || i + 1 == target) break;
      ++i;
    } else if (i == target) {
      break;
    }
    ++shown;
  }
  if (mnemonic) *mnemonic = UpperByte(static_cast<unsigned char>(caption[target]));
  return shown;
}

void Widget::Attach(Widget* parent, Dialog* owner) {
  parent_ = parent;
  owner_ = owner;
  // Each descendant gets the same owner, and each gets its own direct parent.
  for (size_t i = 0; i < ChildCount(); ++i) Child(i)->Attach(this, owner);
}

}  // namespace ui
