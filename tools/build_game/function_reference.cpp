#include "tools/build_game/function_reference.h"

#include "functions/function_families.h"
#include "script/function_registry.h"

const std::vector<RFunctionLine>& FunctionLines() {
  static const std::vector<RFunctionLine> lines = {
#include "tools/build_game/function_lines.inc"
  };
  return lines;
}

const char* LineFor(const std::vector<RFunctionLine>& lines, int32_t id, const std::string& name) {
  if (size_t(id) < lines.size() && name == lines[size_t(id)].name) return lines[size_t(id)].what;
  for (const RFunctionLine& l : lines)
    if (name == l.name) return l.what;
  return "(not described)";
}

namespace {

std::string ArgumentCount(int32_t count) { return count < 0 ? "0 to 16" : std::to_string(count); }

}  // namespace

std::string FunctionsReferenceMarkdown() {
  std::string out =
      "# Built-in functions\n"
      "\n"
      "Every built-in function a game's code (or an action of `game.json`) may\n"
      "call, by family in the order of their function ids, with the number of\n"
      "arguments it takes (\"0 to 16\": any number up to 16) and what it does.\n"
      "Printed by `build_game --functions-reference` from the table the runner\n"
      "registers.\n";
  for (const RFunctionFamily& family : RegisteredFunctionFamilies()) {
    out += "\n## " + std::string(family.name) + " (" + std::to_string(family.end - family.first) +
           " functions)\n\n| Function | Arguments | What it does |\n|---|---|---|\n";
    for (int32_t id = family.first; id < family.end; ++id) {
      const RBuiltinFunction* f = GetBuiltinFunction(id);
      out += "| `" + f->name + "` | " + ArgumentCount(f->argument_count) + " | " + LineFor(FunctionLines(), id, f->name) + " |\n";
    }
  }
  return out;
}
