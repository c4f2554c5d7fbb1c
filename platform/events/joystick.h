// Joysticks 1 and 2: the first two attached devices, read as the game sees
// them. Axes are positions 0..65535 (centre 32767), the first hat is a
// point-of-view direction in hundredths of degrees clockwise from up, the
// first 32 buttons are bits. The system's backend is SDL's joystick API; a
// backend without devices stands in when that cannot start, and tests may
// put either in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

union SDL_Event;

namespace platform {

constexpr int32_t kJoystickCentre = 32767;
// The point of view of a centred hat, or of a device without one.
constexpr int32_t kJoystickPovCentred = 65535;
// The longest product name a read gives.
constexpr size_t kJoystickNameLimit = 32;

// One read of a joystick: where it points now and what it has.
struct RJoystickState {
  // x, y, z, rudder, u and v: the device's first six axes in that order; an
  // axis the device lacks reads centred.
  int32_t x = kJoystickCentre, y = kJoystickCentre, z = kJoystickCentre;
  int32_t r = kJoystickCentre, u = kJoystickCentre, v = kJoystickCentre;
  uint32_t buttons = 0;              // bit k - 1 set while button k is held
  int32_t pov = kJoystickPovCentred;  // hundredths of degrees
  std::string name;                  // product name
  int32_t axis_count = 0;
  int32_t button_count = 0;
  bool has_pov = false;
};

class CJoystickDevices {
 public:
  virtual ~CJoystickDevices() = default;
  // Joystick 1 or 2; false when no device holds that place.
  virtual bool Read(int32_t joystick, RJoystickState& state) = 0;
};

// No device is ever attached.
class CJoystickNone : public CJoystickDevices {
 public:
  bool Read(int32_t, RJoystickState&) override { return false; }
};

// Reads through the current backend: the system's unless one was set.
// Matches the game's joystick reader, so it can be installed as one.
bool ReadJoystick(int32_t joystick, RJoystickState& state);
// Replaces the backend (not owned); nullptr restores the system's.
void SetJoystickDevices(CJoystickDevices* devices);

// A device attached or removed (SDL's device events): the system's backend
// gives a new device the first free place and frees the place of a removed
// one. True when the event was one of those. Reads notice attach and removal
// on their own too, so a device event another loop took is not lost.
bool HandleJoystickDeviceEvent(const SDL_Event& event);

}  // namespace platform
