#include "platform/events/joystick.h"

#include <SDL.h>

#include <algorithm>

namespace platform {
namespace {

constexpr int kPlaces = 2;
constexpr int kPositionAxes = 6;
constexpr int kButtonBits = 32;

// -32768..32767 onto 0..65535 with 0 at the centre 32767, so a stick at rest
// reads as no deflection.
int32_t AxisPosition(Sint16 value) {
  if (value < 0) return (int32_t(value) + 32768) * 32767 / 32768;
  return kJoystickCentre + int32_t(value) * 32768 / 32767;
}

int32_t HatHundredths(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kJoystickPovCentred;
  }
}

// Places hold instance ids, not devices: an id that SDL no longer knows
// (SDL_Quit closed everything) simply frees its place.
class CJoystickSdl final : public CJoystickDevices {
 public:
  bool Read(int32_t joystick, RJoystickState& state) override {
    if (!Start()) return false;
    SDL_JoystickUpdate();
    Sync();
    SDL_Joystick* device = SDL_JoystickFromInstanceID(places_[joystick == 2 ? 1 : 0]);
    if (device == nullptr) return false;
    Fill(device, state);
    return true;
  }

  // Nothing to do before the first read: the devices are found then.
  void DeviceChanged() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) Sync();
  }

 private:
  // The joystick subsystem is started on first use. The game polls, so the
  // per-input events are switched off (nobody would drain them), and the
  // devices are read while the window is in the background too.
  bool Start() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) return true;
    if (failed_) return false;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      failed_ = true;
      return false;
    }
    for (Uint32 type : {SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
                        SDL_JOYBATTERYUPDATED})
      SDL_EventState(type, SDL_IGNORE);
    return true;
  }

  bool Holds(SDL_JoystickID id) const {
    return std::find(std::begin(places_), std::end(places_), id) != std::end(places_);
  }

  // Frees the places of removed devices, then gives attached devices that
  // hold none the free places, in the system's device order.
  void Sync() {
    for (SDL_JoystickID& id : places_) {
      if (id < 0) continue;
      SDL_Joystick* device = SDL_JoystickFromInstanceID(id);
      if (device != nullptr && SDL_JoystickGetAttached(device)) continue;
      if (device != nullptr) SDL_JoystickClose(device);
      id = kNoDevice;
    }
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
      SDL_JoystickID* free_place = std::find(std::begin(places_), std::end(places_), kNoDevice);
      if (free_place == std::end(places_)) return;
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
      if (id < 0 || Holds(id)) continue;
      if (SDL_JoystickOpen(index) != nullptr) *free_place = id;
    }
  }

  static void Fill(SDL_Joystick* device, RJoystickState& state) {
    state = RJoystickState();
    const int axes = std::max(SDL_JoystickNumAxes(device), 0);
    int32_t* positions[kPositionAxes] = {&state.x, &state.y, &state.z, &state.r, &state.u, &state.v};
    for (int a = 0; a < std::min(axes, kPositionAxes); ++a)
      *positions[a] = AxisPosition(SDL_JoystickGetAxis(device, a));
    const int buttons = std::max(SDL_JoystickNumButtons(device), 0);
    for (int b = 0; b < std::min(buttons, kButtonBits); ++b)
      if (SDL_JoystickGetButton(device, b)) state.buttons |= 1u << b;
    const int hats = SDL_JoystickNumHats(device);
    if (hats > 0) state.pov = HatHundredths(SDL_JoystickGetHat(device, 0));
    const char* name = SDL_JoystickName(device);
    state.name = name ? std::string(name).substr(0, kJoystickNameLimit) : std::string();
    state.axis_count = axes;
    state.button_count = buttons;
    state.has_pov = hats > 0;
  }

  static constexpr SDL_JoystickID kNoDevice = -1;
  SDL_JoystickID places_[kPlaces] = {kNoDevice, kNoDevice};
  bool failed_ = false;
};

// The joystick backends: the system's, which holds the devices it opened in
// their places for the process's life (SDL closes them when it quits), and
// the one a test plugged in its place (null: the system's). Neither is a
// game's run-time state, so nothing resets them.
struct JoystickBackends {
  CJoystickSdl system;
  CJoystickDevices* plugged = nullptr;
};
JoystickBackends g_joystick;

}  // namespace

bool ReadJoystick(int32_t joystick, RJoystickState& state) {
  return (g_joystick.plugged ? g_joystick.plugged : &g_joystick.system)->Read(joystick, state);
}

void SetJoystickDevices(CJoystickDevices* devices) { g_joystick.plugged = devices; }

bool HandleJoystickDeviceEvent(const SDL_Event& event) {
  if (event.type != SDL_JOYDEVICEADDED && event.type != SDL_JOYDEVICEREMOVED) return false;
  g_joystick.system.DeviceChanged();
  return true;
}

}  // namespace platform
