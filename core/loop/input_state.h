// The input state: every key and mouse-button change that reaches the game
// window is recorded here by the handlers below, and the step passes, the
// special keys and the built-ins read it. The handlers are plain functions,
// called by the game's road for the desktop's events
// (core/loop/desktop_events.h) and by the synthesised input's playback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kKeyCount = 256;
constexpr int32_t kMouseButtonCount = 3;
// keyboard_string keeps at most this many characters before a new one is added.
constexpr size_t kKeyboardStringLimit = 1024;

// A button pressed (down) or released while a page or a splash covers the
// game window.
struct RCoveredButton {
  int32_t button;  // 1 left, 2 right, 3 middle
  bool down;
};
// The covered window's clicks kept at most; later ones are dropped.
constexpr size_t kCoveredButtonLimit = 64;

struct InputState {
  char keyboard_lastchar = 0;
  std::string keyboard_string;
  int32_t keyboard_lastkey = 0;
  int32_t keyboard_key = 0;
  bool key_down[kKeyCount] = {};
  bool key_released[kKeyCount] = {};
  bool key_pressed[kKeyCount] = {};
  int32_t mouse_lastbutton = 0;
  int32_t mouse_button = 0;
  bool button_down[kMouseButtonCount] = {};      // index = button - 1
  bool button_released[kMouseButtonCount] = {};
  bool button_pressed[kMouseButtonCount] = {};
  bool wheel_up = false;
  bool wheel_down = false;
  int32_t key_map[kKeyCount];  // the identity until the game changes it
  // While the game window is covered its buttons do not reach the game:
  // they wait here, in order, for the covering window.
  std::vector<RCoveredButton> covered_buttons;

  InputState();
};

// The process-wide input state. Built-ins that must write a field the setters
// refuse (mouse_wait clears mouse_lastbutton to 0) write it here directly.
extern InputState g_input;

// --- Installing and clearing -------------------------------------------------

// Start-up state: a fresh input record (the key map the identity) and no
// synthesised input queued or held.
void ResetInputState();

// Readies the input state for a game: ClearInput and ResetKeyMap.
void InstallInputHandlers();

// lastbutton, button, the three button tables, both wheel flags and the
// buttons kept for a covering window.
void ClearMouseState();
// All three above; the key map stays.
void ClearInput();
// End of a step: pressed and released flags of keys and buttons and the wheel
// flags. What is held stays held.
void ResetStepInput();

// --- Access for the built-ins and the step passes ----------------------------

char GetKeyboardLastChar();
void SetKeyboardLastChar(char c);
const std::string& GetKeyboardString();
void SetKeyboardString(const std::string& text);  // stored unchanged

int32_t GetKeyboardLastKey();
int32_t GetKeyboardKey();
void SetKeyboardLastKey(int32_t key);  // ignored outside 0..255
void SetKeyboardKey(int32_t key);      // ignored outside 0..255

bool IsKeyDown(int32_t key);  // false outside 0..255
bool IsKeyPressed(int32_t key);
bool IsKeyReleased(int32_t key);
void ClearKey(int32_t key);  // its three flags; ignored outside 0..255

int32_t GetMouseLastButton();
int32_t GetMouseButton();
void SetMouseLastButton(int32_t button);  // ignored outside 1..3
void SetMouseButton(int32_t button);      // ignored outside 1..3

bool IsMouseButtonDown(int32_t button);  // false outside 1..3
bool IsMouseButtonPressed(int32_t button);
bool IsMouseButtonReleased(int32_t button);
void ClearMouseButton(int32_t button);  // its three flags; ignored outside 1..3

bool IsWheelUp();
bool IsWheelDown();

// The code an incoming key is read as: the map entry for 0..255, else the key.
int32_t GetKeyMap(int32_t key);
// For key1 in 0..255 the entry becomes key2, stored even outside 0..255 (such
// a key is then not recorded at all).
void SetKeyMap(int32_t key1, int32_t key2);
void ResetKeyMap();

// --- The game window's handlers ----------------------------------------------
// While a page or a splash covers the game window (IsSplashInWindow, the game
// information page) these record nothing for the game; only the buttons
// are kept, for the covering window to take.
std::vector<RCoveredButton> TakeCoveredButtons();

void InputKeyDown(int32_t key);
// A typed character (Windows-1252 byte): backspace deletes, control
// characters only set keyboard_lastchar.
void InputKeyPress(char c);
void InputKeyUp(int32_t key);
// Buttons 1 left, 2 right, 3 middle; any other value counts as 1.
void InputMouseDown(int32_t button);
void InputMouseUp(int32_t button);
// True when the wheel event was handled.
bool InputMouseWheelUp();
bool InputMouseWheelDown();
// The player asks to close the game window. Always false: the window never
// closes by this request; it counts as Escape or runs the close-button event
// (other event 30) of every instance in the current room, as the
// close-button-acts-as-Escape setting says.
bool InputCloseQuery();

// --- Synthesised input ---------------------------------------------------------
// Key strokes made by the game (keyboard_key_press and the like) go into this
// queue only, never to the desktop; the event pump hands them to the handlers
// as if typed, so they pass the key map like real keys.

// KeyCharacter: the character the key `code` types, worked out when handled.
enum class SyntheticInputKind : int32_t { KeyDown, KeyUp, Character, KeyCharacter };
struct RSyntheticInput {
  SyntheticInputKind kind;
  int32_t code;  // key code, or the character byte for Character
};
constexpr size_t kSyntheticInputLimit = 4096;

// False (and nothing queued) when the queue is full.
bool QueueSyntheticInput(SyntheticInputKind kind, int32_t code);
// A key-down of the key (low 8 bits, as the system takes it) followed by the
// character that key types, when it types one.
bool QueueSyntheticKeyPress(int32_t key);
bool QueueSyntheticKeyRelease(int32_t key);
size_t CountSyntheticInput();
void ClearSyntheticInput();
// Hands every queued entry to the handlers, in order.
void ProcessSyntheticInput();
// Whether a synthesised key-down of the key has not been followed by its key-up.
bool IsSyntheticKeyHeld(int32_t key);
// The keyboard as a direct query sees it (platform::QueryVirtualKeyDirect),
// a synthesised key-down without its key-up counting as held.
bool QueryKeyDirect(int32_t key);
