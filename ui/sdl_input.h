// Feeds SDL events to a dialog model: keys become virtual-key codes, text
// Windows-1252 characters and buttons 1 left, 2 right, 3 middle (any other
// counts as left), by the platform's one mapping of each, as for the game
// window.
#pragma once

#include <cstdint>

union SDL_Event;

namespace ui {

class Dialog;

// Hands the event to the dialog when it belongs to the window window_id (or
// carries no window, as synthetic events may). True when the dialog took it.
bool DispatchSdlEvent(Dialog& dialog, const SDL_Event& event, uint32_t window_id);

}  // namespace ui
