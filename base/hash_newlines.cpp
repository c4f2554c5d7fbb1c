/*
 * Turns each "#" into a carriage return; a backslash just before it is dropped and the "#" is
 * kept, so "a\#b" gives "a#b".
 */
#include "base/hash_newlines.h"

std::string ExpandHashNewlines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') {
      if (i > 0 && text[i - 1] == '\\') {
        if (!out.empty()) out.pop_back();
        out.push_back('#');
      } else {
        out.push_back('\r');
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}
