#include "tools/common/compile_error.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "script/error_report.h"
#include "script/value.h"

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

namespace {

// The symbol that starts at the column (from 1) of the line: a name or
// number, a string's opening quote, or one or two characters of an operator;
// empty past the line's end.
std::string SymbolAt(const std::string& line, int32_t column) {
  if (column < 1 || size_t(column) > line.size()) return "";
  const size_t start = size_t(column) - 1;
  size_t end = start;
  while (end < line.size() && IsNameChar(line[end])) ++end;
  if (end > start) return line.substr(start, end - start);
  static const std::string kPairs[] = {":=", "+=", "-=", "*=", "/=", "&&", "||", "<=", "==", "!=",
                                       "<>", ">=", "|=", "&=", "^=", "<<", ">>", "^^"};
  for (const std::string& pair : kPairs)
    if (line.compare(start, 2, pair) == 0) return pair;
  return line.substr(start, 1);
}

// The name of the call a wrong argument count was about: the last name before
// the first "(" at or before the column on the error's line.
std::string CallNameAt(const std::string& line, int32_t column) {
  size_t paren = line.rfind('(', size_t(column < 0 ? 0 : column) + 1);
  if (paren == std::string::npos) paren = line.find('(');
  if (paren == std::string::npos) return "";
  size_t end = paren;
  while (end > 0 && line[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && IsNameChar(line[start - 1])) --start;
  return line.substr(start, end - start);
}

// Whether the compile error of source lies at the end of the code: the error
// text places an error at the end on the code's last character, so the same
// code with two spaces more reports it further on (at least a column, even
// when the last character is a line end).
bool ErrorIsAtTheEnd(const std::string& source, bool expression, const RCompileErrorPlace& place) {
  const std::string pending = g_errors.code_error_text;
  const bool latched = g_errors.code_error_latched;
  g_errors.code_error_latched = false;
  const std::string longer_source = source + "  ";
  CCode longer(longer_source, expression);
  const bool compiled = longer.Compile();
  const RCompileErrorPlace moved = ParseCodeErrorText(g_errors.code_error_text, expression, longer_source);
  g_errors.code_error_text = pending;
  g_errors.code_error_latched = latched;
  return !compiled && (moved.line != place.line || moved.column != place.column);
}

}  // namespace

std::string MessageWithItsSubject(const std::string& source, bool expression, const RCompileErrorPlace& place) {
  static const std::string kCount = "Wrong number of arguments to function or script.";
  static const std::string kSymbol = "Unexpected symbol in expression.", kCharacter = "Unexpected symbol.";
  if (place.message == kSymbol && ErrorIsAtTheEnd(source, expression, place))
    return place.message + " (the end of the code)";
  if (place.message == kSymbol || place.message == kCharacter) {
    const std::string symbol = SymbolAt(LineOf(source, place.line), place.column);
    const bool printable = std::all_of(symbol.begin(), symbol.end(), [](char c) { return c > ' ' && c < 127; });
    return symbol.empty() || !printable ? place.message : place.message + " (the symbol \"" + symbol + "\")";
  }
  if (place.message != kCount) return place.message;
  const std::string name = CallNameAt(LineOf(source, place.line), place.column);
  return name.empty() ? place.message : place.message + " (" + name + ")";
}

RCompileErrorPlace PlaceOfPosition(const std::string& source, bool expression, int32_t position,
                                   const std::string& message) {
  const std::string text = FormatCodeErrorText(source, expression ? 2 : 1, position, message);
  return ParseCodeErrorText(text, expression, source);
}
