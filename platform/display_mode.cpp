/*
 * Game-facing display functions that forward to the platform::Display layer. A static object's
 * destructor resets any mode the game set when the program ends.
 */
#include "platform/display_mode.h"

#include "platform/display_modes.h"

namespace {

// Restores the desktop's mode when the program ends.
struct DisplayFinalizer {
  ~DisplayFinalizer() { platform::DisplayResetMode(); }
} g_display_finalizer;

}  // namespace

int32_t GetDisplayWidth() { return platform::DisplayCurrentMode().width; }
int32_t GetDisplayHeight() { return platform::DisplayCurrentMode().height; }
int32_t GetDisplayFrequency() { return platform::DisplayCurrentMode().frequency; }
int32_t GetDisplayColorDepth() { return platform::DisplayCurrentMode().depth; }

bool TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth) {
  return platform::DisplayTestMode({width, height, frequency, depth});
}

bool SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth) {
  // Values below 1 are left as they are.
  const platform::RDisplayMode cur = platform::DisplayCurrentMode();
  // Values below 1 are filled from the current mode, except frequency, which becomes 0. For
  // example, SetDisplaySize(800, 600) requests {800, 600, 0, current depth}.
  platform::RDisplayMode req{width >= 1 ? width : cur.width, height >= 1 ? height : cur.height,
                             frequency >= 1 ? frequency : 0, depth >= 1 ? depth : cur.depth};
  return platform::DisplaySetMode(req);
}

bool SetDisplaySize(int32_t width, int32_t height) { return SetDisplayMode(width, height, 0, 0); }
bool SetDisplayFrequency(int32_t frequency) { return SetDisplayMode(0, 0, frequency, 0); }
bool SetDisplayColorDepth(int32_t depth) { return SetDisplayMode(0, 0, 0, depth); }
void ResetDisplayMode() { platform::DisplayResetMode(); }

// Each getter asks for the whole position anew and keeps one coordinate.
int32_t GetDisplayMouseX() {
  int32_t x, y;
  platform::DisplayMousePosition(x, y);
  return x;
}

int32_t GetDisplayMouseY() {
  int32_t x, y;
  platform::DisplayMousePosition(x, y);
  return y;
}

void SetDisplayMouse(int32_t x, int32_t y) { platform::DisplaySetMousePosition(x, y); }
