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

struct RToken1 {
  int32_t kind = -1;
  int32_t position = 0;
  std::string text;
};

using RTokenList1 = std::vector<RToken1>;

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

// The phase entry: false after recording "Unexpected symbol." at the first
// character that starts no token.
bool Tokenize(const CCode* code, RTokenList1& tokens);
// Same on a plain source text (kind only matters for the error text).
bool TokenizeSource(const CCode* code, const std::string& source, RTokenList1& tokens);
// The same as spans of a text that already carries the three padding
// spaces (what the compiler uses: no text is copied per token).
bool TokenizeSpans(const CCode* code, const std::string& text, RTokenSpanList& tokens);
// Reads one token at the position (1-based) and leaves the position after it.
// The text must carry the three padding spaces Tokenize appends.
void NextToken(const std::string& text, int32_t& position, RToken1& token);
