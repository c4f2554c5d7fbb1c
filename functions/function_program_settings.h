// The runner's process and the desktop as a game sees them: the game
// window's handle, debug messages, the program's priority and title, and
// text on the clipboard.
#pragma once

#include <span>

#include "script/function_registry.h"

// window_handle, show_debug_message, set_program_priority,
// set_application_title, clipboard_has_text, clipboard_set_text,
// clipboard_get_text, with their argument counts; the miscellaneous family
// registers them in its own order.
std::span<const RFunctionRow> ProgramSettingRows();
