// The display: desktop size, colour depth and refresh rate, testing and
// setting modes (a set mode is the game window made full screen at that
// mode, undone by the reset), and the mouse in screen coordinates; below,
// the same as the game's built-ins see it, where a value below 1 keeps the
// mode's own. A mode set by the game is undone when the program ends.
#pragma once

#include <cstdint>

#include "platform/desktop/sdl_window.h"

namespace platform {

struct RDisplayMode {
  int32_t width = 0, height = 0, frequency = 0, depth = 0;
};

// The mode in force: the set mode when one is set, else the desktop's.
// Without a video driver: 1024 x 768, 32 bits, 60 Hz.
RDisplayMode DisplayCurrentMode();
// Back to the desktop's own mode.
void DisplayResetMode();
// The window that a set mode makes full screen.
void DisplaySetGameWindow(WindowHandle window);
// True while a set mode holds this window full screen.
bool DisplayModeHeldBy(WindowHandle window);
// False when the mode of the display that shows the window (or of the
// first display) cannot be read.
bool DisplayModeReadable(WindowHandle window);

void DisplayMousePosition(int32_t& x, int32_t& y);

}  // namespace platform

// The display as the game sees it.
int32_t GetDisplayWidth();
int32_t GetDisplayHeight();
int32_t GetDisplayFrequency();
int32_t GetDisplayColorDepth();
bool TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool SetDisplaySize(int32_t width, int32_t height);
bool SetDisplayFrequency(int32_t frequency);
bool SetDisplayColorDepth(int32_t depth);
void ResetDisplayMode();
int32_t GetDisplayMouseX();
int32_t GetDisplayMouseY();
void SetDisplayMouse(int32_t x, int32_t y);
