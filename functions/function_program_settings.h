// The runner's process as a game sees it: the game window's handle, debug
// messages, the program's priority and title.
#pragma once

#include <span>

#include "script/function_registry.h"

// window_handle, show_debug_message, set_program_priority,
// set_application_title, with their argument counts; the miscellaneous
// family registers them in its own order.
std::span<const RFunctionRow> ProgramSettingRows();
