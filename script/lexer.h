// The tokenizer: cuts a code's source into names, numbers, strings, keywords
// and symbols with their kinds and positions.
#pragma once

#include <cstdint>
#include <string>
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

// The phase entry: false after recording "Unexpected symbol." at the first
// character that starts no token.
bool Tokenize(const CCode* code, RTokenList1& tokens);
// Same on a plain source text (kind only matters for the error text).
bool TokenizeSource(const CCode* code, const std::string& source, RTokenList1& tokens);
// Reads one token at the position (1-based) and leaves the position after it.
// The text must carry the three padding spaces Tokenize appends.
void NextToken(const std::string& text, int32_t& position, RToken1& token);
