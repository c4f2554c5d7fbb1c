/*
 * Gives scripts three functions that test, write and read the text on the clipboard; each one
 * passes straight to the platform clipboard, and ClipboardRows hands out their table.
 */
#include "functions/function_clipboard.h"

#include "functions/function_frame.h"
#include "platform/desktop/clipboard.h"

namespace {

bool F_clipboard_has_text(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultBool(result, ClipboardHasText());
  return true;
}

bool F_clipboard_set_text(CInstance*, CInstance*, int, RValue* args, RValue&) {
  ClipboardSetText(ArgString(args, 0));
  return true;
}

bool F_clipboard_get_text(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultString(result, ClipboardGetText());
  return true;
}

// Each row gives a script name, its handler, its argument count and its argument text.
constexpr RFunctionRow kRows[] = {
    {"clipboard_has_text", F_clipboard_has_text, 0, ""},
    {"clipboard_set_text", F_clipboard_set_text, 1, "str"},
    {"clipboard_get_text", F_clipboard_get_text, 0, ""},
};

}  // namespace

std::span<const RFunctionRow> ClipboardRows() { return kRows; }
