/*
 * Splits one line into items separated by blanks and commas; a quoted item keeps its blanks and
 * commas and turns a doubled quote into one. count goes on past max_items, so the caller learns
 * the full number.
 */
#include "base/comma_text.h"

#include <algorithm>

void SplitCommaText(const std::string& text, std::string* items, int32_t max_items, int32_t& count) {
  count = 0;
  size_t p = 0;
  // The text ends at its first zero byte, as the string it came from did.
  const size_t n = std::min(text.size(), text.find('\0'));
  auto blank = [&](size_t i) { return i < n && text[i] != '\0' && static_cast<unsigned char>(text[i]) <= ' '; };
  while (blank(p)) ++p;
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            item.push_back('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.push_back(text[p++]);
      }
    } else {
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') item.push_back(text[p++]);
    }
    if (count < max_items) items[count] = item;
    ++count;
    while (blank(p)) ++p;
    // One comma ends an item, and a second comma starts an empty one: "a,,b" gives a, an empty
    // item and b, while a trailing comma adds nothing.
    if (p < n && text[p] == ',') {
      do {
        ++p;
      } while (blank(p));
    }
  }
}
