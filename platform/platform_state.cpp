/*
 * Drops the frame capture target and the game's display mode for a fresh start.
 */
#include "platform/platform_state.h"

#include "platform/desktop/display_modes.h"
#include "platform/gl/gl_device.h"

namespace platform {

void ResetPlatformState() {
  GlCaptureNextPresent(nullptr);
  DisplayResetMode();
}

}  // namespace platform
