#include "platform/platform_state.h"

#include "platform/gl_device.h"

namespace platform {

void ResetPlatformState() { GlCaptureNextPresent(nullptr); }

}  // namespace platform
