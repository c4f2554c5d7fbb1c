// The actions as authors use them, read from the table the runner registers
// (functions/function_action.h): what each argument is, and the README's
// reference of them, which `build_game --actions-reference` prints.
#pragma once

#include <string>
#include <vector>

struct RActionRow;

// One argument of an action: its label, its type ("" a number, "text",
// "value", "colour", "choice" or a resource kind such as "sprite") and the
// note that explains it.
struct RActionArgument {
  std::string label;
  std::string type;
  std::string note;
};

// The action registered under name, or null.
const RActionRow* FindActionRow(const std::string& name);
// The arguments of an action row, in order; empty for an action that reads
// none.
std::vector<RActionArgument> ActionArguments(const RActionRow& row);
// Whether an argument of that type is read as a number (resources, choices
// and colours are numbers too).
bool IsNumberArgument(const RActionArgument& argument);
// The README's section "### Actions reference", heading included, up to the
// next heading.
std::string ActionsReferenceMarkdown();
