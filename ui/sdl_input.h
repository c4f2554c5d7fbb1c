// Feeds SDL events to a dialog model: keys become virtual-key codes (by the
// platform's one key table, as for the game window), text
// becomes Windows-1252 characters, mouse buttons 1 left, 2 right, 3 middle.
#pragma once

#include <cstdint>

union SDL_Event;

namespace ui {

class Dialog;

// Hands the event to the dialog when it belongs to the window window_id (or
// carries no window, as synthetic events may). True when the dialog took it.
bool DispatchSdlEvent(Dialog& dialog, const SDL_Event& event, uint32_t window_id);

}  // namespace ui
