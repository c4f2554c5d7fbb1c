#include "platform/input_sdl.h"

#include <SDL.h>

#include <atomic>

#include "platform/cp1252.h"
#include "platform/joystick.h"

namespace platform {
namespace {

InputSink* input_sink = nullptr;
uint32_t input_window_id = 0;
// SDL follows the close of the last window with SDL_QUIT; that second event
// belongs to the same click and must not ask again.
bool close_just_handled = false;
TWindowChangeHandler window_change_handler = nullptr;
TOtherWindowsHandler other_windows_handler = nullptr;
TOtherWindowsTick other_windows_tick = nullptr;

// Keys pressed since the previous direct query of each, set by the watch on
// SDL's queue (which may run on the thread that queues an event).
std::atomic<bool>& PressedSinceQuery(int32_t key) {
  static std::atomic<bool> pressed[256];
  return pressed[key & 0xFF];
}
bool key_watch_added = false;

// Keys whose code does not depend on the layout or on Num Lock.
int FixedKeyOf(int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return 112 + (keycode - SDLK_F1);
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return 124 + (keycode - SDLK_F13);
  switch (keycode) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_CLEAR: return 12;
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL: case SDLK_RCTRL: return 17;
    case SDLK_LALT: case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_SELECT: return 41;
    case SDLK_EXECUTE: return 43;
    case SDLK_PRINTSCREEN: return 44;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_HELP: return 47;
    case SDLK_LGUI: return 91;
    case SDLK_RGUI: return 92;
    case SDLK_APPLICATION: case SDLK_MENU: return 93;
    case SDLK_SLEEP: return 95;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_COMMA: return 108;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return 0;
  }
}

// The keypad's digits and point: their own codes with Num Lock on, the
// navigation keys printed on them with it off.
int KeypadKeyOf(int32_t keycode, bool num_lock) {
  struct Pad {
    int32_t keycode;
    int on, off;
  };
  static constexpr Pad kPad[] = {
      {SDLK_KP_0, 96, 45},  {SDLK_KP_1, 97, 35},  {SDLK_KP_2, 98, 40},       {SDLK_KP_3, 99, 34},
      {SDLK_KP_4, 100, 37}, {SDLK_KP_5, 101, 12}, {SDLK_KP_6, 102, 39},      {SDLK_KP_7, 103, 36},
      {SDLK_KP_8, 104, 38}, {SDLK_KP_9, 105, 33}, {SDLK_KP_PERIOD, 110, 46},
  };
  for (const Pad& p : kPad) {
    if (p.keycode == keycode) return num_lock ? p.on : p.off;
  }
  return 0;
}

// The key at this position on a US keyboard, for key codes of other layouts
// (letters with accents, shifted digits of some layouts) that the tables lack.
int UsPositionKeyOf(int32_t scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_GRAVE: return 192;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_BACKSLASH: return 220;
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_APOSTROPHE: return 222;
    case SDL_SCANCODE_NONUSBACKSLASH: return 226;
    default: return 0;
  }
}

bool OursWindow(uint32_t event_window) {
  return input_window_id == 0 || event_window == 0 || event_window == input_window_id;
}

// The control characters the system types for keys that SDL reports only as
// keys: Backspace, Tab, Enter, Escape, and Ctrl with a letter (1..26).
int ControlCharacterOf(int vk, uint16_t mod) {
  switch (vk) {
    case 8: case 9: case 13: case 27: return vk;
    default: break;
  }
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  if (ctrl && !alt && vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
  return 0;
}

// Text typed with Ctrl alone or left Alt alone is a chord (its control
// character comes with the key); Ctrl+Alt and right Alt type characters.
bool IsChord(uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool lalt = (mod & KMOD_LALT) != 0;
  return (ctrl && !alt) || (lalt && !ctrl);
}

void HandleKey(const SDL_KeyboardEvent& key, bool down) {
  const int vk = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  if (vk == 0) return;
  if (!down) {
    input_sink->KeyUp(vk);
    return;
  }
  input_sink->KeyDown(vk);
  // A held key repeats its character, as typing does.
  const int c = ControlCharacterOf(vk, key.keysym.mod);
  if (c != 0) input_sink->KeyPress(static_cast<char>(c));
}

void HandleText(const SDL_TextInputEvent& text) {
  if (IsChord(static_cast<uint16_t>(SDL_GetModState()))) return;
  for (char c : Utf8ToCp1252(text.text)) {
    if (static_cast<unsigned char>(c) >= 32) input_sink->KeyPress(c);
  }
}

void HandleWheel(const SDL_MouseWheelEvent& wheel) {
  const int y = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (y > 0) input_sink->MouseWheelUp();
  if (y < 0) input_sink->MouseWheelDown();
}

// Every key-down and button-down that enters SDL's queue, whichever window
// it is for and whichever loop takes it, counts for the direct query.
int NoteKeyDownsOf(void*, SDL_Event* e) {
  if (e->type == SDL_KEYDOWN) {
    NoteVirtualKeyPressed(VirtualKeyFromSdl(e->key.keysym.sym, e->key.keysym.scancode, e->key.keysym.mod));
  } else if (e->type == SDL_MOUSEBUTTONDOWN) {
    static constexpr int32_t kButtonKeys[] = {0, 1, 4, 2, 5, 6};  // SDL's left, middle, right, X1, X2
    if (e->button.button < sizeof kButtonKeys / sizeof kButtonKeys[0])
      NoteVirtualKeyPressed(kButtonKeys[e->button.button]);
  }
  return 1;
}

// SDL forgets its watches when it shuts down: a new sink adds it again.
void WatchKeyDowns(bool again) {
  if (key_watch_added && !again) return;
  SDL_DelEventWatch(NoteKeyDownsOf, nullptr);
  SDL_AddEventWatch(NoteKeyDownsOf, nullptr);
  key_watch_added = true;
}

void DispatchWindowChange(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT || window_change_handler == nullptr || !OursWindow(e.window.windowID)) return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: window_change_handler(kWindowResized); break;
    case SDL_WINDOWEVENT_EXPOSED: window_change_handler(kWindowExposed); break;
    default: break;
  }
}

}  // namespace

int VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint16_t mod) {
  if (const int pad = KeypadKeyOf(keycode, (mod & KMOD_NUM) != 0)) return pad;
  if (const int fixed = FixedKeyOf(keycode)) return fixed;
  return UsPositionKeyOf(scancode);
}

int MouseButtonFromSdl(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 1;
  }
}

void SetInputSink(InputSink* sink) {
  input_sink = sink;
  if (sink != nullptr) WatchKeyDowns(true);
}

void SetInputWindowId(uint32_t window_id) { input_window_id = window_id; }

namespace {
bool Focusable(SDL_Window* w) {
  if (w == nullptr) return false;
  const Uint32 flags = SDL_GetWindowFlags(w);
  return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}
}  // namespace

void GiveKeyboardFocusBack(uint32_t preferred_window_id) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Window* to = preferred_window_id != 0 ? SDL_GetWindowFromID(preferred_window_id) : nullptr;
  if (!Focusable(to)) to = input_window_id != 0 ? SDL_GetWindowFromID(input_window_id) : nullptr;
  if (!Focusable(to)) return;
  SDL_RaiseWindow(to);
  // Without a window manager only the window itself can take the focus.
  SDL_SetWindowInputFocus(to);
}

bool DispatchInputEvent(const SDL_Event& e) {
  if (input_sink == nullptr) return false;
  const bool was_close = close_just_handled;
  close_just_handled = false;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!OursWindow(e.key.windowID)) return false;
      HandleKey(e.key, e.type == SDL_KEYDOWN);
      return true;
    case SDL_TEXTINPUT:
      if (!OursWindow(e.text.windowID)) return false;
      HandleText(e.text);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!OursWindow(e.button.windowID)) return false;
      if (e.type == SDL_MOUSEBUTTONDOWN) input_sink->MouseDown(MouseButtonFromSdl(e.button.button));
      else input_sink->MouseUp(MouseButtonFromSdl(e.button.button));
      return true;
    case SDL_MOUSEWHEEL:
      if (!OursWindow(e.wheel.windowID)) return false;
      HandleWheel(e.wheel);
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_CLOSE || !OursWindow(e.window.windowID)) return false;
      input_sink->CloseQuery();
      close_just_handled = true;
      return true;
    case SDL_QUIT:
      if (!was_close) input_sink->CloseQuery();
      return true;
    default:
      return false;
  }
}

void SetWindowChangeHandler(TWindowChangeHandler handler) { window_change_handler = handler; }

void SetOtherWindowsHandler(TOtherWindowsHandler handler) { other_windows_handler = handler; }

void SetOtherWindowsTick(TOtherWindowsTick tick) { other_windows_tick = tick; }

void PumpInputEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    WatchKeyDowns(false);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (other_windows_handler != nullptr && other_windows_handler(e)) continue;
      if (!DispatchInputEvent(e) && !HandleJoystickDeviceEvent(e)) DispatchWindowChange(e);
    }
  }
  if (other_windows_tick != nullptr) other_windows_tick();
  if (input_sink != nullptr) input_sink->ProcessQueuedInput();
}

bool IsVirtualKeyHeldNow(int32_t key) {
  if (input_sink != nullptr && input_sink->IsQueuedKeyHeld(key)) return true;
  const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  switch (key) {
    case 1: return (buttons & SDL_BUTTON_LMASK) != 0;
    case 2: return (buttons & SDL_BUTTON_RMASK) != 0;
    case 4: return (buttons & SDL_BUTTON_MMASK) != 0;
    default: break;
  }
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (state == nullptr) return false;
  // The side-specific codes of Shift, Ctrl and Alt.
  static constexpr SDL_Scancode kSided[6] = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
                                             SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT};
  if (key >= 160 && key <= 165) return kSided[key - 160] < count && state[kSided[key - 160]] != 0;
  const auto mod = static_cast<uint16_t>(SDL_GetModState());
  for (int sc = 0; sc < count; ++sc) {
    if (state[sc] == 0) continue;
    const auto scancode = static_cast<SDL_Scancode>(sc);
    if (VirtualKeyFromSdl(SDL_GetKeyFromScancode(scancode), sc, mod) == key) return true;
  }
  return false;
}

bool QueryVirtualKeyDirect(int32_t key) {
  if (key < 0 || key > 255) return false;
  const bool pressed = PressedSinceQuery(key).exchange(false);
  return IsVirtualKeyHeldNow(key) || pressed;
}

void NoteVirtualKeyPressed(int32_t key) {
  if (key > 0 && key <= 255) PressedSinceQuery(key).store(true);
}

bool IsNumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

void SetNumLock(bool on) {
  const SDL_Keymod mod = SDL_GetModState();
  SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

}  // namespace platform
