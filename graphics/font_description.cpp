/*
 * Turns one comma-text line into a font record: size and colour must be whole decimal numbers
 * within 32-bit range, and each style flag is on only for exactly "1".
 */
#include "graphics/font_description.h"

#include <cstdlib>

#include "base/comma_text.h"

namespace {

bool ParseInteger(const std::string& s, int32_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // Text left after the digits, as in "12px", leaves end short of the terminator and fails; an
  // overflow from strtoll also lands outside the range check.
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

}  // namespace

std::unique_ptr<RFontDescription> CreateFontFromText(const std::string& text) {
  std::string items[7];
  int32_t count = 0;
  SplitCommaText(text, items, 7, count);
  if (count < 7) return nullptr;
  auto font = std::make_unique<RFontDescription>();
  font->name = items[0];
  if (!ParseInteger(items[1], font->size) || !ParseInteger(items[2], font->colour)) return nullptr;
  font->bold = items[3] == "1";
  font->italic = items[4] == "1";
  font->underline = items[5] == "1";
  font->strikeout = items[6] == "1";
  return font;
}
