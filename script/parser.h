// The parser: builds the tree of a code from its phase-2 tokens by recursive
// descent, checking every call's argument count.
#pragma once

#include <cstdint>

#include "script/value.h"
#include "script/name_resolver.h"

// Deepest nesting the parser accepts, in source and in the tree it builds;
// deeper code fails with "Code nested too deeply." instead of overflowing the
// stack when it is compiled or run.
constexpr int32_t kMaxParseDepth = 400;
// Tallest tree the parser builds (long operator chains nest without recursion).
constexpr int32_t kMaxTreeHeight = 2000;

bool ParseProgramEntry(const CCode* code, const RTokenList2& tokens, RToken& root);
bool ParseExpressionEntry(const CCode* code, const RTokenList2& tokens, RToken& root);
