/*
 * Routes SDL's events to the game window's input sink. Keys and mouse buttons become virtual-key
 * calls, typed text becomes CP-1252 characters, and a window close asks the sink once.
 * PumpInputEvents drains SDL's queue: each event goes first to the other-windows handler, then to
 * DispatchInputEvent, then to joystick device handling, and last to window-change handling; after
 * the queue is empty it runs the tick and the sink's queued input. All state lives in one global
 * routing record, and an event watch on SDL's queue records presses so that QueryVirtualKeyDirect
 * can report a key that went down and up between two queries.
 */
#include "platform/input_sdl.h"

#include <SDL.h>

#include <atomic>

#include "platform/cp1252.h"
#include "platform/joystick.h"
#include "platform/sdl_events.h"
#include "platform/virtual_keys.h"
#include "platform/window_event.h"

namespace platform {
namespace {

// Where the window's input goes, and what the pump hands the other windows.
struct InputRouting {
  // While this is null, DispatchInputEvent returns false for every event, so events fall through
  // to joystick and window-change handling.
  InputSink* sink = nullptr;
  // 0 accepts events from every window (see OursWindow).
  uint32_t window_id = 0;
  // SDL follows the close of the last window with SDL_QUIT; that second event
  // belongs to the same click and must not ask again.
  bool close_just_handled = false;
  TWindowChangeHandler window_change_handler = nullptr;
  TOtherWindowsHandler other_windows_handler = nullptr;
  TOtherWindowsTick other_windows_tick = nullptr;
  // Only WatchKeyDowns(false) looks at this; SetInputSink re-adds the watch regardless.
  bool key_watch_added = false;
  // Keys pressed since the previous direct query of each, set by the watch on
  // SDL's queue (which may run on the thread that queues an event).
  std::atomic<bool> pressed_since_query[256] = {};
};
InputRouting g_routing;

// Keys are masked to 0..255, so an out-of-range code shares a slot: 0x141 uses the slot of 0x41.
std::atomic<bool>& PressedSinceQuery(int32_t key) { return g_routing.pressed_since_query[key & 0xFF]; }

// Keys whose code does not depend on the layout or on Num Lock.
int FixedKeyOf(int32_t keycode) {
  // SDL's letter keycodes are lowercase and map to the uppercase virtual code, so SDLK_c gives
  // 'C'. A result of 0 means no match, and VirtualKeyFromSdl then falls back to the scancode.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return vk::kF1 + (keycode - SDLK_F1);
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return vk::kF13 + (keycode - SDLK_F13);
  switch (keycode) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_CLEAR: return vk::kClear;
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return vk::kReturn;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::kShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return vk::kControl;
    case SDLK_LALT: case SDLK_RALT: return vk::kMenu;
    case SDLK_PAUSE: return vk::kPause;
    case SDLK_CAPSLOCK: return vk::kCapital;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_PAGEUP: return vk::kPrior;
    case SDLK_PAGEDOWN: return vk::kNext;
    case SDLK_END: return vk::kEnd;
    case SDLK_HOME: return vk::kHome;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_UP: return vk::kUp;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_SELECT: return vk::kSelect;
    case SDLK_EXECUTE: return vk::kExecute;
    case SDLK_PRINTSCREEN: return vk::kSnapshot;
    case SDLK_INSERT: return vk::kInsert;
    case SDLK_DELETE: return vk::kDelete;
    case SDLK_HELP: return vk::kHelp;
    case SDLK_LGUI: return vk::kLWin;
    case SDLK_RGUI: return vk::kRWin;
    case SDLK_APPLICATION: case SDLK_MENU: return vk::kApps;
    case SDLK_SLEEP: return vk::kSleep;
    case SDLK_KP_MULTIPLY: return vk::kMultiply;
    case SDLK_KP_PLUS: return vk::kAdd;
    case SDLK_KP_COMMA: return vk::kSeparator;
    case SDLK_KP_MINUS: return vk::kSubtract;
    case SDLK_KP_DIVIDE: return vk::kDivide;
    case SDLK_NUMLOCKCLEAR: return vk::kNumLock;
    case SDLK_SCROLLLOCK: return vk::kScroll;
    case SDLK_SEMICOLON: return vk::kOem1;
    case SDLK_EQUALS: return vk::kOemPlus;
    case SDLK_COMMA: return vk::kOemComma;
    case SDLK_MINUS: return vk::kOemMinus;
    case SDLK_PERIOD: return vk::kOemPeriod;
    case SDLK_SLASH: return vk::kOem2;
    case SDLK_BACKQUOTE: return vk::kOem3;
    case SDLK_LEFTBRACKET: return vk::kOem4;
    case SDLK_BACKSLASH: return vk::kOem5;
    case SDLK_RIGHTBRACKET: return vk::kOem6;
    case SDLK_QUOTE: return vk::kOem7;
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
      {SDLK_KP_0, vk::kNumpad0 + 0, vk::kInsert}, {SDLK_KP_1, vk::kNumpad0 + 1, vk::kEnd},
      {SDLK_KP_2, vk::kNumpad0 + 2, vk::kDown},   {SDLK_KP_3, vk::kNumpad0 + 3, vk::kNext},
      {SDLK_KP_4, vk::kNumpad0 + 4, vk::kLeft},   {SDLK_KP_5, vk::kNumpad0 + 5, vk::kClear},
      {SDLK_KP_6, vk::kNumpad0 + 6, vk::kRight},  {SDLK_KP_7, vk::kNumpad0 + 7, vk::kHome},
      {SDLK_KP_8, vk::kNumpad0 + 8, vk::kUp},     {SDLK_KP_9, vk::kNumpad0 + 9, vk::kPrior},
      {SDLK_KP_PERIOD, vk::kDecimal, vk::kDelete},
  };
  // Returns 0 for any key not in the table, so VirtualKeyFromSdl moves on to FixedKeyOf.
  for (const Pad& p : kPad) {
    if (p.keycode == keycode) return num_lock ? p.on : p.off;
  }
  return 0;
}

// The key at this position on a US keyboard, for key codes of other layouts
// (letters with accents, shifted digits of some layouts) that the tables lack.
int UsPositionKeyOf(int32_t scancode) {
  // The range covers only 1 to 9, so the 0 scancode has its own case below.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return vk::kOem1;
    case SDL_SCANCODE_EQUALS: return vk::kOemPlus;
    case SDL_SCANCODE_COMMA: return vk::kOemComma;
    case SDL_SCANCODE_MINUS: return vk::kOemMinus;
    case SDL_SCANCODE_PERIOD: return vk::kOemPeriod;
    case SDL_SCANCODE_SLASH: return vk::kOem2;
    case SDL_SCANCODE_GRAVE: return vk::kOem3;
    case SDL_SCANCODE_LEFTBRACKET: return vk::kOem4;
    case SDL_SCANCODE_BACKSLASH: return vk::kOem5;
    case SDL_SCANCODE_RIGHTBRACKET: return vk::kOem6;
    case SDL_SCANCODE_APOSTROPHE: return vk::kOem7;
    case SDL_SCANCODE_NONUSBACKSLASH: return vk::kOem102;
    default: return 0;
  }
}

// An event with window 0 counts as ours, and so does every event while no window id is set.
bool OursWindow(uint32_t event_window) {
  return g_routing.window_id == 0 || event_window == 0 || event_window == g_routing.window_id;
}

// The control characters the system types for keys that SDL reports only as
// keys: Backspace, Tab, Enter, Escape, and Ctrl with a letter (1..26).
int ControlCharacterOf(int key, uint16_t mod) {
  // These four keys return their virtual code itself as the character. With Ctrl but no Alt, a
  // letter gives 1..26, so Ctrl+C gives 'C' - 'A' + 1 = 3; Ctrl+Alt+C gives 0.
  switch (key) {
    case vk::kBack: case vk::kTab: case vk::kReturn: case vk::kEscape: return key;
    default: break;
  }
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  if (ctrl && !alt && key >= 'A' && key <= 'Z') return key - 'A' + 1;
  return 0;
}

// Text typed with Ctrl alone or left Alt alone is a chord (its control
// character comes with the key); Ctrl+Alt and right Alt type characters.
bool IsChord(uint16_t mod) {
  // Right Alt alone and Ctrl+Alt are not chords, so their text is typed. Left Alt alone or Ctrl
  // alone is a chord, and its text is dropped in HandleText.
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool lalt = (mod & KMOD_LALT) != 0;
  return (ctrl && !alt) || (lalt && !ctrl);
}

// Unmapped keys (code 0) send nothing. A key-up sends only KeyUp. A key-down sends KeyDown and
// then, for keys with a control character, a KeyPress.
void HandleKey(const SDL_KeyboardEvent& key, bool down) {
  const int code = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  if (code == 0) return;
  if (!down) {
    g_routing.sink->KeyUp(code);
    return;
  }
  g_routing.sink->KeyDown(code);
  // A held key repeats its character, as typing does.
  const int c = ControlCharacterOf(code, key.keysym.mod);
  if (c != 0) g_routing.sink->KeyPress(static_cast<char>(c));
}

void HandleText(const SDL_TextInputEvent& text) {
  // The modifiers are read from SDL's current state, not from the event.
  if (IsChord(static_cast<uint16_t>(SDL_GetModState()))) return;
  // Characters below 32 are dropped, because control characters already arrive from HandleKey.
  for (char c : Utf8ToCp1252(text.text)) {
    if (static_cast<unsigned char>(c) >= 32) g_routing.sink->KeyPress(c);
  }
}

void HandleWheel(const SDL_MouseWheelEvent& wheel) {
  // Flipped direction is negated, so positive y always means wheel up; a y of 0 sends nothing.
  const int y = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (y > 0) g_routing.sink->MouseWheelUp();
  if (y < 0) g_routing.sink->MouseWheelDown();
}

// Every key-down and button-down that enters SDL's queue, whichever window
// it is for and whichever loop takes it, counts for the direct query.
int NoteKeyDownsOf(void*, SDL_Event* e) {
  // Key-downs are noted whichever window they belong to. A key that maps to 0 is ignored by
  // NoteVirtualKeyPressed.
  if (e->type == SDL_KEYDOWN) {
    NoteVirtualKeyPressed(VirtualKeyFromSdl(e->key.keysym.sym, e->key.keysym.scancode, e->key.keysym.mod));
  } else if (e->type == SDL_MOUSEBUTTONDOWN) {
    // SDL's left, middle, right, X1, X2.
    static constexpr int32_t kButtonKeys[] = {0, vk::kLButton, vk::kMButton, vk::kRButton, vk::kXButton1, vk::kXButton2};
    // Buttons past X2 fall outside the table and are skipped; index 0 maps to 0, which is ignored.
    if (e->button.button < sizeof kButtonKeys / sizeof kButtonKeys[0])
      NoteVirtualKeyPressed(kButtonKeys[e->button.button]);
  }
  return 1;
}

// SDL forgets its watches when it shuts down: a new sink adds it again.
void WatchKeyDowns(bool again) {
  // Deleting before adding keeps the watch from ever being registered twice.
  if (g_routing.key_watch_added && !again) return;
  SDL_DelEventWatch(NoteKeyDownsOf, nullptr);
  SDL_AddEventWatch(NoteKeyDownsOf, nullptr);
  g_routing.key_watch_added = true;
}

void DispatchWindowChange(const SDL_Event& e) {
  // Only size changes and exposures reach the handler, and only for our window.
  if (e.type != SDL_WINDOWEVENT || g_routing.window_change_handler == nullptr || !OursWindow(e.window.windowID)) return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: g_routing.window_change_handler(kWindowResized); break;
    case SDL_WINDOWEVENT_EXPOSED: g_routing.window_change_handler(kWindowExposed); break;
    default: break;
  }
}

}  // namespace

int VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint16_t mod) {
  // Keypad keys are tried first (Num Lock chooses their code), then layout-independent keycodes,
  // then the US-position fallback; the result is 0 when none match.
  if (const int pad = KeypadKeyOf(keycode, (mod & KMOD_NUM) != 0)) return pad;
  if (const int fixed = FixedKeyOf(keycode)) return fixed;
  return UsPositionKeyOf(scancode);
}

int MouseButtonFromSdl(uint8_t sdl_button) {
  // Left, X1, X2 and any other button all report 1.
  switch (sdl_button) {
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 1;
  }
}

void SetInputSink(InputSink* sink) {
  g_routing.sink = sink;
  // Re-adding the watch covers an SDL restart since the last sink, which would have dropped it.
  if (sink != nullptr) WatchKeyDowns(true);
}

void SetInputWindowId(uint32_t window_id) { g_routing.window_id = window_id; }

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
  // Falls back to the game window when the preferred id is 0, unknown, hidden or minimised; with
  // neither window focusable, nothing changes.
  if (!Focusable(to)) to = g_routing.window_id != 0 ? SDL_GetWindowFromID(g_routing.window_id) : nullptr;
  if (!Focusable(to)) return;
  SDL_RaiseWindow(to);
  // Without a window manager only the window itself can take the focus.
  SDL_SetWindowInputFocus(to);
}

bool DispatchInputEvent(const SDL_Event& e) {
  if (g_routing.sink == nullptr) return false;
  // The flag is cleared by whatever event is dispatched next, so only an SDL_QUIT arriving
  // directly after a close is absorbed.
  const bool was_close = g_routing.close_just_handled;
  g_routing.close_just_handled = false;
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
      if (e.type == SDL_MOUSEBUTTONDOWN) g_routing.sink->MouseDown(MouseButtonFromSdl(e.button.button));
      else g_routing.sink->MouseUp(MouseButtonFromSdl(e.button.button));
      return true;
    case SDL_MOUSEWHEEL:
      if (!OursWindow(e.wheel.windowID)) return false;
      HandleWheel(e.wheel);
      return true;
    case SDL_WINDOWEVENT:
      // Other window events return false so that DispatchWindowChange can still see them.
      if (e.window.event != SDL_WINDOWEVENT_CLOSE || !OursWindow(e.window.windowID)) return false;
      g_routing.sink->CloseQuery();
      g_routing.close_just_handled = true;
      return true;
    case SDL_QUIT:
      // For example, closing the last window gives a close event (CloseQuery, flag set) followed
      // by SDL_QUIT, which sees was_close and asks nothing.
      if (!was_close) g_routing.sink->CloseQuery();
      return true;
    default:
      return false;
  }
}

void SetWindowChangeHandler(TWindowChangeHandler handler) { g_routing.window_change_handler = handler; }

void SetOtherWindowsHandler(TOtherWindowsHandler handler) { g_routing.other_windows_handler = handler; }

void SetOtherWindowsTick(TOtherWindowsTick tick) { g_routing.other_windows_tick = tick; }

void PumpInputEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    WatchKeyDowns(false);
    SDL_Event e;
    WindowEvent translated;
    while (PollSdlEvent(e)) {
      // A handler that returns true consumes the event, and the game window never sees it.
      if (g_routing.other_windows_handler != nullptr) {
        TranslateSdlEvent(e, translated);
        if (g_routing.other_windows_handler(translated)) continue;
      }
      // Each event reaches at most one of these three handlers, in this order.
      if (!DispatchInputEvent(e) && !HandleJoystickDeviceEvent(e)) DispatchWindowChange(e);
    }
  }
  // The tick and the sink's queued input run even when SDL's event subsystem is not initialised.
  if (g_routing.other_windows_tick != nullptr) g_routing.other_windows_tick();
  if (g_routing.sink != nullptr) g_routing.sink->ProcessQueuedInput();
}

bool IsVirtualKeyHeldNow(int32_t key) {
  // Input the sink has queued but not yet processed counts as held before SDL's live state is
  // read.
  if (g_routing.sink != nullptr && g_routing.sink->IsQueuedKeyHeld(key)) return true;
  const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  switch (key) {
    case vk::kLButton: return (buttons & SDL_BUTTON_LMASK) != 0;
    case vk::kRButton: return (buttons & SDL_BUTTON_RMASK) != 0;
    case vk::kMButton: return (buttons & SDL_BUTTON_MMASK) != 0;
    default: break;
  }
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (state == nullptr) return false;
  // The side-specific codes of Shift, Ctrl and Alt.
  static constexpr SDL_Scancode kSided[6] = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
                                             SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT};
  // The six side-specific codes from vk::kLShift index kSided in order; a scancode past the state
  // array's length counts as not held.
  if (key >= vk::kLShift && key <= vk::kRMenu)
    return kSided[key - vk::kLShift] < count && state[kSided[key - vk::kLShift]] != 0;
  const auto mod = static_cast<uint16_t>(SDL_GetModState());
  // Otherwise each pressed scancode is mapped through the current layout and modifiers; the key is
  // held if any of them maps to it.
  for (int sc = 0; sc < count; ++sc) {
    if (state[sc] == 0) continue;
    const auto scancode = static_cast<SDL_Scancode>(sc);
    if (VirtualKeyFromSdl(SDL_GetKeyFromScancode(scancode), sc, mod) == key) return true;
  }
  return false;
}

bool QueryVirtualKeyDirect(int32_t key) {
  if (key < 0 || key > 255) return false;
  // The exchange clears the flag, so one press is reported by only one query even after the key is
  // released.
  const bool pressed = PressedSinceQuery(key).exchange(false);
  return IsVirtualKeyHeldNow(key) || pressed;
}

void NoteVirtualKeyPressed(int32_t key) {
  // 0 and codes above 255 are ignored, so unmapped keys and button 0 record nothing.
  if (key > 0 && key <= 255) PressedSinceQuery(key).store(true);
}

bool IsNumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

void SetNumLock(bool on) {
  const SDL_Keymod mod = SDL_GetModState();
  // Only the Num Lock bit changes; every other modifier keeps its current state.
  SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

}  // namespace platform
