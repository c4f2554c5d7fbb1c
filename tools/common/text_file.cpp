/*
 * Skips a leading UTF-8 byte-order mark, returning a view into the same text.
 */
#include "tools/common/text_file.h"

std::string_view WithoutByteOrderMark(std::string_view text) {
  static constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}
