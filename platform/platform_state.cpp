#include "platform/platform_state.h"

#include "platform/display_modes.h"
#include "platform/gl_device.h"

namespace platform {

void ResetPlatformState() {
  GlCaptureNextPresent(nullptr);
  DisplayResetMode();
}

}  // namespace platform
