// The platform's share of a fresh start: the run-time state its modules keep
// for whoever asked for it, given back its start-up values.
//
// Each module keeps its state in one record of its own .cpp. Most of it is
// not reset here: live handles (the window, the rendering device, the audio
// output, opened joysticks) belong to whoever made them; plugs (a test's
// clock, session provider, joystick or command-channel backend) belong to
// the fixture that set them, which keeps them across resets of the game's
// state; start-up settings (the image decoders' limits) stay as set; caches
// that check what they answer from (the key store's parses) and the children
// still to be collected stay too.
#pragma once

namespace platform {

// Stops copying presented frames into the buffer a caller named, since that
// buffer belongs to the caller and may be gone by the next present.
void ResetPlatformState();

}  // namespace platform
