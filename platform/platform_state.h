// The platform's share of a fresh start: the run-time state its modules keep
// for a game, given back its start-up values.
//
// Each module keeps its state in one record of its own .cpp, which says
// whether a fresh start resets it. Reset here: the buffer presented frames
// are copied into (it belongs to whoever asked for it and may be gone by the
// next present) and a display mode the game set (the desktop's own mode
// comes back and the game window leaves the full screen the mode held).
// Kept: live handles (the window, the rendering device, the audio output,
// opened joysticks) belong to whoever made them and the sound engine's reset
// closes the audio output; plugs (a test's clock, session provider, joystick
// or command-channel backend) belong to the fixture that set them; start-up
// settings (the image decoders' limits, the message boxes' title) stay as
// set; caches that check what they answer from (the key store's parses, font
// lookups, the locale), the children still to be collected and the
// clipboard, which is the desktop's and outlives a run, stay too.
#pragma once

namespace platform {

// Takes away the present's copy buffer and the display mode a game set.
void ResetPlatformState();

}  // namespace platform
