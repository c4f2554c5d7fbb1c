// The step passes of the keyboard, the joystick and the mouse.
#pragma once

#include <cstdint>

#include "platform/events/joystick.h"

void HandleKeyboardEvents();
void HandleJoystickEvents();
void HandleMouseEvents();

// A joystick read: six axes 0 to 65535 (centre 32767), the held buttons
// (bit k - 1 for button k), the point of view and what the device has.
using RJoystickState = platform::RJoystickState;
// Reads joystick 1 or 2; false when there is none. Without a reader set,
// no joystick is ever read. The start-up installs the platform's.
using TJoystickReader = bool (*)(int32_t joystick, RJoystickState& state);
void SetJoystickReader(TJoystickReader reader);
// One read through the installed reader, for the step pass and the built-ins.
bool ReadJoystickState(int32_t joystick, RJoystickState& state);

// Where the mouse is in the room; by default the game window's mapping.
using TMousePositionSource = void (*)(int32_t& x, int32_t& y);
void SetMousePositionSource(TMousePositionSource source);
// Start-up state of the step passes: clears the room mouse position of this
// step and of the one before. The joystick reader and the mouse position
// source are plugs and stay.
void ResetStepInputState();
