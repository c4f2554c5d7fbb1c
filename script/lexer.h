// The tokenizer: cuts a code's source into names, numbers, strings, keywords
// and symbols with their kinds and positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCode;

// Token kinds besides keywords and symbols (which share the operator codes).
enum : int32_t {
  kTokEnd = -2,
  kTokBad = -1,
  kTokName = 0,
  kTokNumber = 1,
  kTokString = 2,
};

// A token as the place of its text in the tokenized text (0-based start):
// a name's, number's or symbol's characters, a string's contents.
struct RTokenSpan {
  int32_t kind = -1;
  int32_t position = 0;
  uint32_t start = 0;
  uint32_t length = 0;
};

using RTokenSpanList = std::vector<RTokenSpan>;

inline std::string_view SpanText(const std::string& text, const RTokenSpan& token) {
  return std::string_view(text).substr(token.start, token.length);
}

// The spaces a source is followed by when it is tokenized: the scanners
// read past the last token.
constexpr int32_t kSourcePadding = 3;

// The phase entry, on a source text followed by kSourcePadding spaces: no
// text is copied per token. A string never closed ends with the source. False
// after recording "Unexpected symbol." at the first character that starts
// no token (code only names the code in that error's text).
bool TokenizeSpans(const CCode* code, const std::string& text, RTokenSpanList& tokens);

// Text that runs to the end of the code because it is never closed, by the
// 1-based position where it opens (0 when there is none): a string's quote,
// or a comment's "/*". The language takes both as they stand; an author's
// tool points them out, since the author almost always forgot to close them.
struct RUnclosedText {
  int32_t string = 0;
  int32_t comment = 0;
};
RUnclosedText FindUnclosedText(const std::string& source);
