/*
 * Builds the functions reference as Markdown, one table per registered family, by walking each
 * family's id range through the built-in function table. Each function is paired with its line
 * from function_lines.inc through FindLine, which LineFor shares, and CellText escapes bars in the
 * returns and description cells so a row keeps its four columns.
 */
#include "tools/build_game/function_reference.h"

#include "functions/function_families.h"
#include "script/function_registry.h"

namespace {

// A table cell's text with its bars escaped, so that a bar an author types
// (such as the item separator of a menu) shows as itself.
std::string CellText(const char* text) {
  std::string out;
  // A null text counts as empty; each bar gets a backslash before it, so "a|b" becomes "a\|b".
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '|') out += '\\';
    out += *c;
  }
  return out;
}

const RFunctionLine* FindLine(const std::vector<RFunctionLine>& lines, int32_t id, const std::string& name) {
  // The id is tried as an index first, which finds a line kept in id order at once; a negative id
  // turns huge as size_t and fails the bound. Otherwise the first line with the name is found by a
  // linear scan.
  if (size_t(id) < lines.size() && name == lines[size_t(id)].name) return &lines[size_t(id)];
  for (const RFunctionLine& l : lines)
    if (name == l.name) return &l;
  return nullptr;
}

}  // namespace

const std::vector<RFunctionLine>& FunctionLines() {
  // Built once, on the first call.
  static const std::vector<RFunctionLine> lines = {
#include "tools/build_game/function_lines.inc"
  };
  return lines;
}

const char* LineFor(const std::vector<RFunctionLine>& lines, int32_t id, const std::string& name) {
  const RFunctionLine* line = FindLine(lines, id, name);
  return line ? line->what : "(not described)";
}

std::string ArgumentsCell(const char* arguments, int32_t count) {
  if (arguments && *arguments) return arguments;
  // Registered names are shown as written; without any, a negative count means any number of
  // arguments and any other count shows "none".
  return count < 0 ? "0 to 16" : "none";
}

std::string FunctionsReferenceMarkdown() {
  std::string out =
      "# Built-in functions\n"
      "\n"
      "Every built-in function a game's code (or an action of `game.json`) may\n"
      "call, by family in the order of their function ids: its arguments by name\n"
      "in the order a call passes them (\"...\": any number more, up to 16 in\n"
      "all), what it returns (\"true or false\": 1 or 0) and what it does.\n"
      "Printed by `build_game --functions-reference` from the table the runner\n"
      "registers.\n";
  for (const RFunctionFamily& family : RegisteredFunctionFamilies()) {
    // A family's ids run from first up to but not including end, so first 10 and end 25 give "15
    // functions".
    out += "\n## " + std::string(family.name) + " (" + std::to_string(family.end - family.first) +
           " functions)\n\n| Function | Arguments | Returns | What it does |\n|---|---|---|---|\n";
    for (int32_t id = family.first; id < family.end; ++id) {
      const RBuiltinFunction* f = GetBuiltinFunction(id);
      // A function with no line shows "?" as its result and "(not described)" as its description.
      const RFunctionLine* line = FindLine(FunctionLines(), id, f->name);
      out += "| `" + f->name + "` | " + ArgumentsCell(f->arguments, f->argument_count) + " | " +
             CellText(line ? line->returns : "?") + " | " + CellText(line ? line->what : "(not described)") + " |\n";
    }
  }
  return out;
}
