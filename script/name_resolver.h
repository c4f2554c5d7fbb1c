// Name resolution: every name becomes a function, a constant or a variable;
// number and string literals become constant values.
#pragma once

#include <cstdint>
#include <vector>

#include "script/value.h"
#include "script/lexer.h"

// Phase-2 token kinds besides the keyword and symbol kinds kept from phase 1.
enum : int32_t {
  kTok2Constant = 5,
  kTok2Function = 6,
  kTok2Variable = 7,
};

struct RToken2 {
  int32_t kind = -1;
  int32_t index = 0;
  RValue value;
  int32_t position = 0;
};

using RTokenList2 = std::vector<RToken2>;

// The tokens read from text resolved; false after recording "Unknown
// function or script: " + name.
bool ResolveSpans(const CCode* code, const std::string& text, const RTokenSpanList& tokens, RTokenList2& out);
// The value of a number literal's text (decimal digit by digit, or $hex).
double ConvertNumberText(std::string_view text);
