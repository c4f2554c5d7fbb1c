// Feeds the platform's window events (platform/events/window_event.h) to a dialog
// model: keys come as virtual-key codes, text as Windows-1252 characters and
// buttons as 1 left, 2 right, 3 middle, by the platform's one mapping of
// each, as for the game window.
#pragma once

#include <cstdint>

namespace platform {
struct ToolWindowSpec;
struct WindowEvent;
}  // namespace platform

namespace ui {

class Dialog;

// Hands the event to the dialog when it belongs to the window window_id (or
// carries no window, as synthetic events may). True when the dialog took it.
bool DispatchWindowEvent(Dialog& dialog, const platform::WindowEvent& event, uint32_t window_id);

// The platform window a dialog asks for: caption, outer position, client
// size, border, sizing and stay-on-top, as the dialog model holds them.
platform::ToolWindowSpec DialogWindowSpec(const Dialog& dialog);

}  // namespace ui
