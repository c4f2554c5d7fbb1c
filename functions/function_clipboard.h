// Text on the desktop's clipboard as a game reaches it.
#pragma once

#include <span>

#include "script/function_registry.h"

// clipboard_has_text, clipboard_set_text, clipboard_get_text, with their
// argument counts; the miscellaneous family registers them in its own order.
std::span<const RFunctionRow> ClipboardRows();
