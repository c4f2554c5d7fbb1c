// The reference of the built-in functions, printed by
// `build_game --functions-reference` from the runner's own function table:
// each family in registration order, each function with its argument count
// and one line of what it does (function_lines.inc).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One function's line of what it does, as function_lines.inc holds it.
struct RFunctionLine {
  const char* name;
  const char* what;
};
// Every line, in function id order.
const std::vector<RFunctionLine>& FunctionLines();
// The line of the entry with that id, from lines kept in id order: the id is
// tried first, and a line out of place is still found by its name;
// "(not described)" when there is none.
const char* LineFor(const std::vector<RFunctionLine>& lines, int32_t id, const std::string& name);
// The reference as Markdown; the functions must be registered.
std::string FunctionsReferenceMarkdown();
