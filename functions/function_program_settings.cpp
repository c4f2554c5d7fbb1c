#include "functions/function_program_settings.h"

#include <cstdio>
#include <string>

#include "core/loop/loop_observer.h"
#include "core/loading/application.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "core/loop/game_window.h"
#include "platform/desktop/message_box.h"
#include "platform/process/process_priority.h"
#include "platform/desktop/sdl_window.h"
#include "platform/text/cp1252.h"

namespace {

bool F_window_handle(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, double(platform::WindowNativeId(GetWindowHandle())));
  return true;
}

// In debug mode the message goes to the debugger's message view; otherwise
// it goes to standard error as one line, where whoever runs the game from a
// terminal or a test sees it. Texts are shown as draw_text shows them
// (integers in full, other reals with two decimals and the user's decimal
// separator).
bool F_show_debug_message(CInstance*, CInstance*, int, RValue* args, RValue&) {
  std::string text = DrawTextArgument(args[0]);
  if (SendDebugMessage(text)) return true;
  text = platform::Cp1252ToUtf8(text) + "\n";  // a terminal reads UTF-8
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  return true;
}

bool F_set_program_priority(CInstance*, CInstance*, int, RValue* args, RValue&) {
  platform::SetProgramPriority(ArgInt(args, 0));
  return true;
}

// The application's title names the program in its messages; the game
// window's caption stays the room's.
bool F_set_application_title(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (!args[0].IsString()) return true;
  g_application.title = ArgString(args, 0);
  platform::SetDefaultMessageTitle(g_application.title);
  return true;
}

constexpr RFunctionRow kRows[] = {
    {"window_handle", F_window_handle, 0, ""},
    {"show_debug_message", F_show_debug_message, 1, "value"},
    {"set_program_priority", F_set_program_priority, 1, "priority"},
    {"set_application_title", F_set_application_title, 1, "title"},
};

}  // namespace

std::span<const RFunctionRow> ProgramSettingRows() { return kRows; }
