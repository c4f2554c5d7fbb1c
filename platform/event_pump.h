// Lets the windows of the process handle their pending events.
#pragma once

namespace platform {

// Processes pending window events when a video subsystem is running.
void PumpWindowEvents();

}  // namespace platform
