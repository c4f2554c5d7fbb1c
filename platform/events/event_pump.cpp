#include "platform/events/event_pump.h"

#include <SDL.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text/cp1252.h"
#include "platform/events/key_codes.h"
#include "platform/events/joystick.h"
#include "platform/events/sdl_events.h"
#include "platform/events/virtual_keys.h"
#include "platform/events/window_event.h"

namespace platform {
namespace {

struct EventPumpState {
  uint32_t input_window_id = 0;
  // The display server's time of a key or button, told by the window-system
  // event translated last, for the key or button event that follows it.
  DisplayInputTime display_time;
};
EventPumpState g_event_pump;

// The key a button-down counts as for the direct query: SDL's left, middle,
// right, X1, X2.
int32_t ButtonKeyOf(uint8_t sdl_button) {
  static constexpr int32_t kButtonKeys[] = {0, vk::kLButton, vk::kMButton, vk::kRButton, vk::kXButton1, vk::kXButton2};
  return sdl_button < sizeof kButtonKeys / sizeof kButtonKeys[0] ? kButtonKeys[sdl_button] : 0;
}

uint16_t ModsOf(uint16_t sdl_mod) {
  uint16_t m = 0;
  if (sdl_mod & KMOD_SHIFT) m |= kModShift;
  if (sdl_mod & KMOD_CTRL) m |= kModCtrl;
  if (sdl_mod & KMOD_LALT) m |= kModLeftAlt;
  if (sdl_mod & KMOD_RALT) m |= kModRightAlt;
  if (sdl_mod & KMOD_NUM) m |= kModNumLock;
  return m;
}

void TranslateWindowChange(const SDL_WindowEvent& w, WindowEvent& out) {
  out.window_id = w.windowID;
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: out.kind = WindowEventKind::kClose; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out.kind = WindowEventKind::kResized;
      out.width = w.data1;
      out.height = w.data2;
      break;
    case SDL_WINDOWEVENT_EXPOSED: out.kind = WindowEventKind::kExposed; break;
    case SDL_WINDOWEVENT_LEAVE: out.kind = WindowEventKind::kMouseLeave; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = WindowEventKind::kFocusLost; break;
    default: out.kind = WindowEventKind::kWindowOther; break;
  }
}

// The server's time that the window-system event just before this key or
// button event told of it; 0 when that event told of another kind (or of
// nothing: SDL made this event itself, as the keys it lets go when the
// window loses the keyboard). Taken once, by the first key or button event.
uint32_t TakeDisplayTime(WindowEventKind kind, uint8_t sdl_button) {
  const DisplayInputTime told = std::exchange(g_event_pump.display_time, DisplayInputTime{});
  const bool button = kind == WindowEventKind::kMouseDown || kind == WindowEventKind::kMouseUp;
  return told.kind == kind && (!button || told.sdl_button == sdl_button) ? told.time_ms : 0;
}

}  // namespace

int32_t TranslateSdlEvent(const SDL_Event& e, WindowEvent& out) {
  out = WindowEvent{};
  out.time_ms = e.common.timestamp;
  int32_t pressed = 0;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.kind = e.type == SDL_KEYDOWN ? WindowEventKind::kKeyDown : WindowEventKind::kKeyUp;
      out.display_time_ms = TakeDisplayTime(out.kind, 0);
      out.window_id = e.key.windowID;
      out.key = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
      out.mods = ModsOf(e.key.keysym.mod);
      out.repeat = e.key.repeat != 0;
      if (e.type == SDL_KEYDOWN) pressed = out.key;
      break;
    case SDL_TEXTINPUT:
      out.kind = WindowEventKind::kText;
      out.window_id = e.text.windowID;
      out.text = Utf8ToCp1252(e.text.text);
      out.mods = ModsOf(static_cast<uint16_t>(SDL_GetModState()));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::kMouseDown : WindowEventKind::kMouseUp;
      out.window_id = e.button.windowID;
      out.x = e.button.x;
      out.y = e.button.y;
      out.button = MouseButtonFromSdl(e.button.button);
      out.clicks = e.button.clicks;
      out.display_time_ms = TakeDisplayTime(out.kind, e.button.button);
      if (e.type == SDL_MOUSEBUTTONDOWN) pressed = ButtonKeyOf(e.button.button);
      break;
    case SDL_MOUSEMOTION:
      out.kind = WindowEventKind::kMouseMove;
      out.window_id = e.motion.windowID;
      out.x = e.motion.x;
      out.y = e.motion.y;
      break;
    case SDL_MOUSEWHEEL:
      out.kind = WindowEventKind::kWheel;
      out.window_id = e.wheel.windowID;
      out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      break;
    case SDL_TEXTEDITING:
      out.kind = WindowEventKind::kOther;
      out.window_id = e.edit.windowID;
      break;
    case SDL_WINDOWEVENT: TranslateWindowChange(e.window, out); break;
    case SDL_QUIT: out.kind = WindowEventKind::kQuit; break;
    case SDL_SYSWMEVENT:
      NoteDestroyNotice(e);
      g_event_pump.display_time = DisplayInputTimeOf(e);
      out.kind = WindowEventKind::kOther;
      break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
      HandleJoystickDeviceEvent(e);
      out.kind = WindowEventKind::kOther;
      break;
    default: out.kind = WindowEventKind::kOther; break;
  }
  return pressed;
}

void PumpWindowEvents() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
}

// A drop's file name or text is a copy SDL made for whoever takes the event
// out of its queue; nothing here reads it.
static void ReleaseEventText(const SDL_Event& e) {
  if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
}

// Every event leaves SDL's queue here or in DropWindowEventsOf, so each key
// pressed is counted once for the direct query, whichever window it was for
// and whichever loop takes it.
bool PollWindowEvent(WindowEvent& event) {
  SDL_Event e;
  if (!SDL_WasInit(SDL_INIT_EVENTS) || SDL_PollEvent(&e) == 0) return false;
  NoteVirtualKeyPressed(TranslateSdlEvent(e, event));
  ReleaseEventText(e);
  return true;
}

// The queue is polled rather than waited on with SDL's blocking wait: while
// that wait blocks, every event that arrives makes SDL send a wake-up
// message to the window it picked when the wait began (the newest shown
// window: a dialog), on a second connection to the X server. The server is
// free to take that message after the dialog's window is destroyed on the
// first connection, and it then answers with an error about a window that no
// longer exists. Polling sends no such message.
bool WaitWindowEvent(WindowEvent& event, uint32_t timeout_ms) {
  const Uint64 until = SDL_GetTicks64() + timeout_ms;
  for (;;) {
    if (PollWindowEvent(event)) return true;
    const Uint64 now = SDL_GetTicks64();
    if (now >= until) return false;
    SDL_Delay(static_cast<Uint32>(std::min<Uint64>(until - now, 5)));
  }
}

bool WindowEventsPending() {
  PumpWindowEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void DropWindowEventsOf(uint32_t window_id) {
  SDL_PumpEvents();
  std::vector<SDL_Event> queued(256);
  std::vector<SDL_Event> kept;
  WindowEvent translated;
  int n = 0;
  while ((n = SDL_PeepEvents(queued.data(), static_cast<int>(queued.size()), SDL_GETEVENT, SDL_FIRSTEVENT,
                             SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = queued[i];
      if (e.type == SDL_POLLSENTINEL) continue;  // a stale end-of-poll mark
      const int32_t pressed = TranslateSdlEvent(e, translated);
      // A window-system event is read in full by its translation; its text
      // lives in SDL's queue only until the next take, so it is not put back.
      if (e.type == SDL_SYSWMEVENT) continue;
      if (translated.window_id != window_id) {
        kept.push_back(e);  // counted when a loop takes it
      } else {
        NoteVirtualKeyPressed(pressed);
        ReleaseEventText(e);
      }
    }
  }
  if (!kept.empty()) SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, 0, 0);
}

bool RequeueWindowEvent(const WindowEvent& event) {
  SDL_Event e{};
  if (event.kind == WindowEventKind::kQuit) {
    e.type = SDL_QUIT;
  } else if (event.kind == WindowEventKind::kClose) {
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = event.window_id;
  } else {
    return false;
  }
  return SDL_PushEvent(&e) == 1;
}

bool StartTextInput() {
  const bool was_on = SDL_IsTextInputActive() == SDL_TRUE;
  SDL_StartTextInput();
  return was_on;
}

void StopTextInput() { SDL_StopTextInput(); }

uint32_t KeyboardFocusWindowId() {
  SDL_Window* focused = SDL_GetKeyboardFocus();
  return focused != nullptr ? SDL_GetWindowID(focused) : 0;
}

void SetInputWindowId(uint32_t window_id) { g_event_pump.input_window_id = window_id; }

uint32_t InputWindowId() { return g_event_pump.input_window_id; }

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
  const uint32_t input_window = g_event_pump.input_window_id;
  if (!Focusable(to)) to = input_window != 0 ? SDL_GetWindowFromID(input_window) : nullptr;
  if (!Focusable(to)) return;
  SDL_RaiseWindow(to);
  // Without a window manager only the window itself can take the focus.
  SDL_SetWindowInputFocus(to);
}

}  // namespace platform
