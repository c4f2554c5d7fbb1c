#include "tools/build_game/action_reference.h"

#include <cstring>

#include "functions/function_action.h"

const RActionRow* FindActionRow(const std::string& name) {
  for (const RActionRow& row : ActionRows())
    if (name == row.name) return &row;
  return nullptr;
}

std::vector<RActionArgument> ActionArguments(const RActionRow& row) {
  std::vector<RActionArgument> out;
  if (row.arguments == nullptr || *row.arguments == '\0') return out;
  const std::string text = row.arguments;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    RActionArgument a;
    const size_t paren = item.find(" (");
    if (paren != std::string::npos && item.back() == ')') {
      a.note = item.substr(paren + 2, item.size() - paren - 3);
      item.resize(paren);
    }
    const size_t colon = item.find(':');
    a.label = item.substr(0, colon);
    if (colon != std::string::npos) a.type = item.substr(colon + 1);
    out.push_back(a);
    start = end + 2;
  }
  return out;
}

bool IsNumberArgument(const RActionArgument& argument) {
  return argument.type != "text" && argument.type != "value";
}

namespace {

std::string ArgumentCell(const RActionRow& row) {
  if (row.arguments == nullptr) {
    return row.argument_count == 0 ? "does nothing"
                                   : "does nothing; " + std::to_string(row.argument_count) + " argument" +
                                         (row.argument_count == 1 ? "" : "s") + ", not read";
  }
  std::string cell;
  for (const RActionArgument& a : ActionArguments(row)) {
    if (!cell.empty()) cell += ", ";
    cell += "`" + a.label + "`";
    std::string what = a.type == "choice" ? "" : a.type == "value" ? "number or text" : a.type;
    if (!a.note.empty()) what += (what.empty() ? "" : ": ") + a.note;
    if (!what.empty()) cell += " (" + what + ")";
  }
  return cell.empty() ? "none" : cell;
}

}  // namespace

std::string ActionsReferenceMarkdown() {
  std::string out =
      "### Actions reference\n"
      "\n"
      "The actions a game may call by name in `{\"action\": ..., \"args\": [...]}`, in\n"
      "the order of their function ids (0 up), with their arguments in order (this\n"
      "section is printed by `build_game --actions-reference` from the table the\n"
      "runner registers). An argument without a type is a number; a resource\n"
      "argument is the resource's name or index; a choice is one of the numbers\n"
      "its note lists. Each argument is compiled as an expression unless its kind\n"
      "says otherwise (`kinds`, one per argument): kind 0 (the default) compiles\n"
      "it, so a text argument needs quotes inside the JSON string\n"
      "(`\"\\\"Hello\\\"\"`); kind 1 passes the JSON string as the text it is, quotes\n"
      "and all (15 does the same); kind 2 compiles a text that starts with a quote\n"
      "and passes any other as it stands. `build_game` refuses an action given\n"
      "another number of arguments, a number argument whose kind makes it a text,\n"
      "and a plain name in a resource argument that is no resource of that kind,\n"
      "constant or built-in variable (write a variable of the game's own as an\n"
      "expression, such as `(my_sprite)`).\n"
      "\"Relative adds\" says what the action's `relative` choice adds the argument\n"
      "to. A question answers true or false: given `\"question\": true`, the action\n"
      "or block after it runs only when the answer holds (`\"not\": true` turns it).\n"
      "`library_id` and `action_id` say which action of the authoring tool's\n"
      "libraries the action came from; the runner keeps them and never reads them.\n"
      "\n"
      "| Action | Arguments | Relative adds |\n"
      "|---|---|---|\n";
  for (const RActionRow& row : ActionRows()) {
    out += "| `" + std::string(row.name) + "`" + (row.question ? " (question)" : "") + " | " + ArgumentCell(row) +
           " | " + row.relative + " |\n";
  }
  return out;
}
