// The reference of the built-in functions, printed by
// `build_game --functions-reference` from the runner's own function table:
// each family in registration order, each function with its arguments by
// name in order (from the function table), what it returns and one line of
// what it does (function_lines.inc).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One function's line of what it does, as function_lines.inc holds it, and
// what it returns ("nothing" when its result is always 0). The variables'
// lines share the form and leave returns unset.
struct RFunctionLine {
  const char* name;
  const char* what;
  const char* returns = nullptr;
};
// Every line, in function id order.
const std::vector<RFunctionLine>& FunctionLines();
// The line of the entry with that id, from lines kept in id order: the id is
// tried first, and a line out of place is still found by its name;
// "(not described)" when there is none.
const char* LineFor(const std::vector<RFunctionLine>& lines, int32_t id, const std::string& name);
// A function's arguments as the reference shows them: the registered names,
// or "none"; "0 to 16" for a function that takes any number and names none.
std::string ArgumentsCell(const char* arguments, int32_t count);
// The reference as Markdown; the functions must be registered.
std::string FunctionsReferenceMarkdown();
