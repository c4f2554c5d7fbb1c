#include "tools/common/compile_error.h"

#include <cctype>
#include <cstdlib>

namespace {

int32_t NumberAfter(const std::string& text, const std::string& key) {
  const size_t p = text.find(key);
  return p == std::string::npos ? 0 : std::atoi(text.c_str() + p + key.size());
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text of line (from 1) of source; lines end with CR LF, LF or CR.
std::string LineOf(const std::string& source, int32_t line) {
  size_t start = 0;
  for (int32_t l = 1; l < line && start < source.size(); ++l) {
    const size_t end = source.find_first_of("\r\n", start);
    if (end == std::string::npos) return std::string();
    start = end + (source.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  const size_t end = source.find_first_of("\r\n", start);
  return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether line (from 1) of source, as the engine's error text counts lines (a
// CR, or an LF that does not follow one, starts a line), begins with the LF of
// a CR LF: the engine then counts that LF as the line's first column.
bool LineStartsWithLineFeed(const std::string& source, int32_t line) {
  int32_t at = 1;
  for (size_t i = 0; i < source.size() && at < line; ++i) {
    const bool lone_line_feed = source[i] == '\n' && (i == 0 || source[i - 1] != '\r');
    if (source[i] != '\r' && !lone_line_feed) continue;
    if (++at == line) return source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n';
  }
  return false;
}

}  // namespace

RCompileErrorPlace ParseCodeErrorText(const std::string& text, bool expression, const std::string& source) {
  RCompileErrorPlace place;
  place.line = expression ? 1 : NumberAfter(text, "at line ");
  // The column and the message are on the text's last line: the source line
  // shown before it may hold the same words.
  const size_t last_line = text.rfind('\r');
  const std::string tail = last_line == std::string::npos ? text : text.substr(last_line + 1);
  place.column = NumberAfter(tail, "position ");
  // The column counts the characters of the line, never its line end.
  if (!expression && place.column > 1 && LineStartsWithLineFeed(source, place.line)) --place.column;
  // An error at the very end of code that ends with a line end falls on the
  // line end itself, column 0 of the empty line after it: that line's first
  // column.
  if (place.column < 1) place.column = 1;
  const size_t at = tail.find("position ");
  const size_t colon = at == std::string::npos ? std::string::npos : tail.find(": ", at);
  place.message = colon == std::string::npos ? text : tail.substr(colon + 2);
  return place;
}

std::string MessageWithCallName(const std::string& source, const RCompileErrorPlace& place) {
  static const std::string kCount = "Wrong number of arguments to function or script.";
  if (place.message != kCount) return place.message;
  // The call's name is the last name before the first "(" at or before the
  // column on the error's line.
  const std::string line = LineOf(source, place.line);
  size_t paren = line.rfind('(', size_t(place.column < 0 ? 0 : place.column) + 1);
  if (paren == std::string::npos) paren = line.find('(');
  if (paren == std::string::npos) return place.message;
  size_t end = paren;
  while (end > 0 && line[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && IsNameChar(line[start - 1])) --start;
  if (start == end) return place.message;
  return place.message + " (" + line.substr(start, end - start) + ")";
}
