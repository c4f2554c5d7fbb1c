// The references of the language's built-in variables and constants, printed
// by `build_game --variables-reference` and `build_game --constants-reference`
// from the runner's own tables: the variable registry (scope from the id,
// access from the setter) and the built-in constant table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/build_game/function_reference.h"

// A built-in variable read and written by index, and the indices it has:
// any other index reads and writes the first (instance_id reads -4).
struct RIndexedVariable {
  std::string name;
  std::string indices;
};
// Every indexed built-in variable, in id order; the registry does not record
// which take an index, so this list does, and a test holds it to the names.
const std::vector<RIndexedVariable>& IndexedVariables();

// Each variable's line of what it is (variable_lines.inc), in variable id
// order, in the form of the functions' lines.
const std::vector<RFunctionLine>& VariableLines();

// The scope column of a variable: "instance" or "global", with
// ", array <indices>" for an indexed one.
std::string VariableScope(int32_t id);
// The reference as Markdown, a row per variable with its scope, access and
// line; the built-in variables must be registered.
std::string VariablesReferenceMarkdown();

// A constant's value as the reference prints it: the shortest decimal that
// reads back as the value, and for a colour its $BBGGRR form too.
std::string ConstantValueText(const std::string& name, double value);
std::string ConstantsReferenceMarkdown();
