/*
 * Produces the variables and constants references as Markdown tables. The variables table walks
 * the registry's ids from 0, taking the scope from VariableScope, which uses the id's position
 * against kInstanceVariableCount and the hand-kept IndexedVariables list. It takes access from
 * each variable's settable flag and descriptions from variable_lines.inc through LineFor. The
 * constants table follows BuiltinConstants in order, with ConstantValueText formatting each value.
 */
#include "tools/build_game/language_reference.h"

#include <charconv>
#include <cstdio>

#include "core/variables/builtin_variables.h"
#include "script/constants.h"
#include "script/variables.h"

const std::vector<RIndexedVariable>& IndexedVariables() {
  // Built once, on the first call: three fixed entries, then a "background_" entry for each of the
  // 15 layer fields.
  static const std::vector<RIndexedVariable> list = [] {
    std::vector<RIndexedVariable> v = {
        {"alarm", "0 to 11"}, {"argument", "0 to 15"}, {"instance_id", "0 to instance_count - 1"}};
    // Every field of the current room's background layers and views.
    for (const char* field : {"visible", "foreground", "index", "x", "y", "width", "height", "htiled", "vtiled",
                              "xscale", "yscale", "hspeed", "vspeed", "blend", "alpha"})
      v.push_back({"background_" + std::string(field), "0 to 7"});
    // A "view_" entry is added for each of the 15 view fields, 33 entries in all, each of these 30
    // indexed 0 to 7.
    for (const char* field : {"visible", "xview", "yview", "wview", "hview", "xport", "yport", "wport", "hport",
                              "angle", "hborder", "vborder", "hspeed", "vspeed", "object"})
      v.push_back({"view_" + std::string(field), "0 to 7"});
    return v;
  }();
  return list;
}

const std::vector<RFunctionLine>& VariableLines() {
  static const std::vector<RFunctionLine> lines = {
#include "tools/build_game/variable_lines.inc"
  };
  return lines;
}

std::string VariableScope(int32_t id) {
  // Ids below kInstanceVariableCount are per instance; every later id is global.
  std::string scope = id < kInstanceVariableCount ? "instance" : "global";
  const std::string name = GetBuiltinVariableName(id);
  // The list is matched by name, not id, and every matching entry appends its indices.
  for (const RIndexedVariable& v : IndexedVariables())
    if (v.name == name) scope += ", array " + v.indices;
  return scope;
}

std::string VariablesReferenceMarkdown() {
  std::string out =
      "# Built-in variables\n"
      "\n"
      "Every built-in variable of the language, in the order of their ids:\n"
      "\"instance\" ones belong to each instance (`x`, `other.x`, `obj_ball.x`),\n"
      "\"global\" ones to the game as a whole; an array is read and written by\n"
      "index (`alarm[0]`), any index outside its range meaning the first. A\n"
      "read-only variable refuses an assignment with \"Cannot assign to the\n"
      "variable\". Printed by `build_game --variables-reference` from the table\n"
      "the runner registers.\n"
      "\n"
      "| Variable | Scope | Access | What it is |\n"
      "|---|---|---|---|\n";
  // The loop ends at the first id the registry has no variable for, so only ids from 0 without a
  // gap are listed.
  for (int32_t id = 0; const RBuiltinVariable* v = GetBuiltinVariable(id); ++id)
    out += "| `" + v->name + "` | " + VariableScope(id) + " | " + (v->settable ? "read and write" : "read-only") +
           " | " + LineFor(VariableLines(), id, v->name) + " |\n";
  return out;
}

std::string ConstantValueText(const std::string& name, double value) {
  char text[32];
  // Without a format, to_chars writes the shortest decimal that reads back as the same double, so
  // 0.1 prints as "0.1".
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string out(text, end);
  // Any name starting with "c_" is shown as a colour too: 255 prints as "255 ($0000FF)", its value
  // in six hex digits.
  if (name.rfind("c_", 0) == 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, " ($%06X)", unsigned(value));
    out += hex;
  }
  return out;
}

std::string ConstantsReferenceMarkdown() {
  std::string out =
      "# Built-in constants\n"
      "\n"
      "Every built-in constant of the language, in the order of the runner's\n"
      "table, with its value. Colours are numbers 0xBBGGRR, written `$BBGGRR`\n"
      "in code (`$0000FF` is red). Printed by `build_game --constants-reference`\n"
      "from the table the runner registers.\n"
      "\n"
      "| Constant | Value |\n"
      "|---|---|\n";
  // Rows follow the runner's table order, one per entry.
  for (const RNamedConstant& c : BuiltinConstants())
    out += "| `" + std::string(c.name) + "` | " + ConstantValueText(c.name, c.value) + " |\n";
  return out;
}
