// The video system that windows, the clipboard and the desktop's events
// need: started in one place, by whoever needs it first.
#pragma once

namespace platform {

// Starts the video system when it is not running (and puts the guard of
// platform/desktop/display_errors.h in place); true when it runs. Cheap when it runs
// already. started_now, when given, tells whether this call started it, so
// its caller may stop it again (StopVideo) when done.
bool StartVideo(bool* started_now = nullptr);
// Stops the video system that StartVideo started.
void StopVideo();
bool VideoRunning();

// Whether the video driver in use has this name ("x11", "offscreen", ...).
bool VideoDriverIs(const char* name);
// The driver draws into memory only (offscreen or dummy): nobody sees the
// windows and nobody types into them.
bool VideoHasNoScreen();

}  // namespace platform
