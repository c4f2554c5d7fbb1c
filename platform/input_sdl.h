// Keyboard and mouse of the game window on SDL: key events become Windows
// virtual-key codes, typed text becomes Windows-1252 characters, buttons 1
// left, 2 right, 3 middle, the window's close button a close query; each is
// handed to the input sink that the game registers.
#pragma once

#include <cstdint>

union SDL_Event;

namespace platform {

struct WindowEvent;

// The virtual-key code of a key (SDL key code, scan code and modifier state),
// 0 when it has none. Both Shift, Ctrl and Alt keys give 16, 17 and 18; the
// keypad gives 96..111 with Num Lock on and the navigation keys with it off.
// A key code the table lacks (a letter of another layout) falls back to the
// key's position on a US keyboard.
int VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint16_t mod);

// The button number of an SDL button, for the game window and the toolkit's
// windows alike: 1 left, 2 right, 3 middle, and 1 for any other button.
int MouseButtonFromSdl(uint8_t sdl_button);

// Where the window's input goes. The game implements it and registers it
// once its handlers are ready, so this layer needs nothing of the game.
class InputSink {
 public:
  virtual void KeyDown(int32_t key) = 0;
  virtual void KeyUp(int32_t key) = 0;
  // A typed character, as a Windows-1252 byte.
  virtual void KeyPress(char c) = 0;
  // Buttons 1 left, 2 right, 3 middle.
  virtual void MouseDown(int32_t button) = 0;
  virtual void MouseUp(int32_t button) = 0;
  virtual void MouseWheelUp() = 0;
  virtual void MouseWheelDown() = 0;
  // The player asks to close the window.
  virtual void CloseQuery() = 0;
  // Input the game made itself (synthesised key strokes), handed over after
  // the window's own events of each pump.
  virtual void ProcessQueuedInput() = 0;
  // Whether input the game made holds the key down.
  virtual bool IsQueuedKeyHeld(int32_t key) const = 0;

 protected:
  ~InputSink() = default;
};

// The sink stays registered until replaced; nullptr, the default, leaves
// window input unrecorded.
void SetInputSink(InputSink* sink);

// Only events of this window (or of no window, as synthetic ones) feed the
// input state; 0, the default, takes the events of every window.
void SetInputWindowId(uint32_t window_id);
// Called when a window of the program's own that had the keyboard has just
// closed: the keyboard goes to the window `preferred_window_id` when it is
// still shown, else to the input window. A display without a window manager
// would otherwise leave it with no window at all, and the game would get no
// key until the player clicked into it.
void GiveKeyboardFocusBack(uint32_t preferred_window_id);

// Hands one SDL event to the input sink. True when it was an input event of
// the game window (keys, text, buttons, wheel, close); always false while no
// sink is registered.
bool DispatchInputEvent(const SDL_Event& event);

// Changes of the game window that its own handlers answer: the client area
// got a new size, or was uncovered and must be painted again.
enum WindowChange : int32_t { kWindowResized = 1, kWindowExposed = 2 };
using TWindowChangeHandler = void (*)(int32_t change);
// Where PumpInputEvents sends those changes (none by default: dropped).
void SetWindowChangeHandler(TWindowChangeHandler handler);

// The program's other windows (the toolkit's modeless windows): offered each
// event first (translated, platform/window_event.h), they take those of their
// own windows (true). nullptr, the default, offers none.
using TOtherWindowsHandler = bool (*)(const WindowEvent& event);
void SetOtherWindowsHandler(TOtherWindowsHandler handler);
// Called once on every pass of PumpInputEvents, after the events: the other
// windows advance what changes by itself (nullptr, the default: nothing).
using TOtherWindowsTick = void (*)();
void SetOtherWindowsTick(TOtherWindowsTick tick);

// Drains the one event queue (platform/event_pump.h): events of the other
// windows to their handler, input events to the input sink, joysticks
// attached or removed to the joysticks, size and paint changes of the game
// window to the change handler; then lets the other windows tick and the
// sink process the input the game queued itself.
void PumpInputEvents();

// The system keyboard now: whether the key is held (a synthesised key-down
// without its key-up counts as held), and the Num Lock state.
bool IsVirtualKeyHeldNow(int32_t key);
// The system keyboard as a direct query sees it: the key is held now, or was
// pressed (in any of the program's windows, or synthesised) since the
// previous direct query of that key. Each query starts the key's count anew.
bool QueryVirtualKeyDirect(int32_t key);
// Marks a key as pressed for the next direct query; key-downs of SDL's queue
// are marked by the platform itself, synthesised ones by whoever makes them.
void NoteVirtualKeyPressed(int32_t key);
bool IsNumLockOn();
void SetNumLock(bool on);

}  // namespace platform
