/*
 * Reads the runner's action table and turns each row's argument text into labelled, typed
 * arguments, then renders the whole table as the Markdown actions reference. FindActionRow looks a
 * row up by name, and ActionArguments splits a row's argument text into items. ArgumentCell words
 * those items for one table cell, and ActionsReferenceMarkdown writes a fixed introduction
 * followed by one table row per action. No state is kept between calls.
 */
#include "tools/build_game/action_reference.h"

#include <cstring>

#include "functions/function_action.h"

// A linear scan where the first match wins, so a name listed twice resolves to its earlier row;
// comparing std::string with the row's C string compares contents.
const RActionRow* FindActionRow(const std::string& name) {
  for (const RActionRow& row : ActionRows())
    if (name == row.name) return &row;
  return nullptr;
}

// Items are separated by "; " and read as "label", or "label:type", either optionally followed by
// " (note)". For example, "x; c:colour (fill)" gives {x, "", ""} and {c, colour, fill}.
std::vector<RActionArgument> ActionArguments(const RActionRow& row) {
  std::vector<RActionArgument> out;
  // A null text and an empty text both give an empty list, so the row reads as taking no
  // arguments.
  if (row.arguments == nullptr || *row.arguments == '\0') return out;
  const std::string text = row.arguments;
  // The loop runs while start <= size so that the last item, which has no "; " after it, is still
  // read; after that item, start passes the end and the loop stops.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    RActionArgument a;
    const size_t paren = item.find(" (");
    // A note is taken only when " (" appears and the item ends with ')'. The substring drops " ("
    // and the closing ")": for "n (0 or 1)", paren is 1 and size is 10, so the note is substr(3,
    // 6), which is "0 or 1".
    if (paren != std::string::npos && item.back() == ')') {
      a.note = item.substr(paren + 2, item.size() - paren - 3);
      item.resize(paren);
    }
    // Without a colon, substr(0, npos) makes the whole item the label and leaves the type empty,
    // which IsNumberArgument counts as a number.
    const size_t colon = item.find(':');
    a.label = item.substr(0, colon);
    if (colon != std::string::npos) a.type = item.substr(colon + 1);
    out.push_back(a);
    // Skips both characters of the "; " separator.
    start = end + 2;
  }
  return out;
}

// Every type except "text" and "value" counts as a number, including the empty type, "colour",
// "choice" and resource kinds.
bool IsNumberArgument(const RActionArgument& argument) {
  return argument.type != "text" && argument.type != "value";
}

namespace {

// A row with null argument text "does nothing", and any count it still declares is reported as
// unread: a count of 2 gives "does nothing; 2 arguments, not read". Otherwise each argument
// becomes `label` with a parenthesised description, where "choice" drops its type word, "value"
// becomes "number or text", and any note follows after ": ". Non-null but empty text gives "none".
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

// The introduction is fixed text, and the table rows that follow come in ActionRows order.
std::string ActionsReferenceMarkdown() {
  std::string out =
      "### Actions reference\n"
      "\n"
      "The actions a game may call by name in `{\"action\": ..., \"args\": [...]}`, in\n"
      "the order of their function ids (0 up), with their arguments in order (this\n"
      "section is printed by `build_game --actions-reference` from the table the\n"
      "runner registers). An argument without a type is a number; a resource\n"
      "argument is the resource's name or index; a choice is one of the numbers\n"
      "its note lists; a colour is `\"#RRGGBB\"` (as in game.json), a colour\n"
      "constant such as `c_red`, or a number 0xBBGGRR (`$FF0000` is blue). Each\n"
      "argument is compiled as an expression unless its kind says otherwise\n"
      "(`kinds`, one per argument): kind 0 (the default) compiles it, so a text\n"
      "argument needs quotes inside the JSON string (`\"\\\"Hello\\\"\"`); kind 1\n"
      "passes the JSON string as the text it is, quotes and all (15 does the\n"
      "same); kind 2 compiles a text that starts with a quote and passes any\n"
      "other as it stands. `build_game` refuses an action given another number\n"
      "of arguments, a number argument whose kind makes it a text, a plain name\n"
      "in a resource argument that is no resource of that kind, constant or\n"
      "built-in variable (write a variable of the game's own as an expression,\n"
      "such as `(my_sprite)`), and a text argument of kind 0 holding a name that\n"
      "no variable, constant or resource of the game has (a text written without\n"
      "its quotes: `\"Welcome\"` where `\"\\\"Welcome\\\"\"` was meant; every argument of\n"
      "a function the table does not list is checked as such a text), a number\n"
      "argument holding such a name (`\"thirty\"` where `30` was meant), and a colour\n"
      "argument that is a text (`\"\\\"#FF0000\\\"\"`) or a name that no colour constant,\n"
      "variable, constant or resource of the game has (`red`). Its messages count\n"
      "actions, arguments and the entries of every list from 1.\n"
      "\"Relative adds\" says what the action's `relative` choice adds the argument\n"
      "to. A question, marked (question) below, answers true or false, and the\n"
      "action or block after it runs only when the answer holds (`\"not\": true`\n"
      "turns it); the table makes an action a question, so `\"question\"` is left\n"
      "out (a flag that says otherwise is refused; it is read only for scripts\n"
      "and functions the table does not list).\n"
      "`library_id` and `action_id` say which action of the authoring tool's\n"
      "libraries the action came from; the runner keeps them and never reads them.\n"
      "\n"
      "| Action | Arguments | Relative adds |\n"
      "|---|---|---|\n";
  // Each row puts the name in backticks, adds " (question)" when the row is flagged, and inserts
  // the argument cell and the relative text as they stand.
  for (const RActionRow& row : ActionRows()) {
    out += "| `" + std::string(row.name) + "`" + (row.question ? " (question)" : "") + " | " + ArgumentCell(row) +
           " | " + row.relative + " |\n";
  }
  return out;
}
