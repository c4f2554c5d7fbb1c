/*
 * Holds the keyboard and mouse state the game reads, in g_input, and fills it from the window's
 * key, character, button and wheel handlers. Keys pass through key_map first, so the tables are
 * indexed by mapped codes. The down tables persist, while the pressed and released tables and the
 * wheel flags last until ResetStepInput clears them. While a game information page or splash
 * covers the window, key and wheel input is dropped, a key-up goes to that page, and mouse buttons
 * are kept aside for TakeCoveredButtons. Key strokes the game makes are queued and replayed
 * through the same handlers by ProcessSyntheticInput, which records the held synthetic keys for
 * QueryKeyDirect.
 */
#include "core/loop/input_state.h"

#include <utility>

#include <deque>

#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/loading/game_settings.h"
#include "core/loop/player_windows.h"
#include "platform/events/key_codes.h"
#include "platform/events/virtual_keys.h"

static char CharacterOfKey(int32_t key, bool shift);

InputState g_input;

// Starts with the identity key map, in which each code maps to itself.
InputState::InputState() {
  for (int32_t k = 0; k < kKeyCount; ++k) key_map[k] = k;
}

namespace {

// Key strokes the game made, waiting for the event pump, and the keys whose
// synthesised key-down has not yet been followed by its key-up.
struct RSyntheticInputState {
  std::deque<RSyntheticInput> queue;
  // Set by a replayed synthetic key-down and cleared by its key-up; QueryKeyDirect and the shift
  // test for typed characters read it.
  bool held[kKeyCount] = {};
};

RSyntheticInputState g_synthetic;

constexpr int32_t kKeyEscape = platform::vk::kEscape;
constexpr char kBackspace = platform::vk::kBack;

// Key tables are indexed from 0 to kKeyCount - 1; buttons are numbered from 1 and stored at button
// - 1.
bool IsKeyCode(int32_t key) { return key >= 0 && key < kKeyCount; }
bool IsButton(int32_t button) { return button >= 1 && button <= kMouseButtonCount; }

template <size_t N>
void ClearTable(bool (&table)[N]) {
  for (bool& b : table) b = false;
}

}  // namespace

// --- Installing and clearing -------------------------------------------------

void ResetInputState() {
  // Replacing the whole record also restores the identity key map; the synthetic queue and held
  // keys are emptied as well.
  g_input = InputState();
  ClearSyntheticInput();
}

// Clears all input and restores the identity map, but leaves the synthetic queue and held keys as
// they are, unlike ResetInputState.
void InstallInputHandlers() {
  ClearInput();
  ResetKeyMap();
}

static void ClearKeyboardString() { g_input.keyboard_string.clear(); }

// lastkey, key, lastchar and the down, pressed and released tables.
static void ClearKeyboardState() {
  g_input.keyboard_lastkey = 0;
  g_input.keyboard_key = 0;
  g_input.keyboard_lastchar = 0;
  ClearTable(g_input.key_down);
  ClearTable(g_input.key_released);
  ClearTable(g_input.key_pressed);
}

// Also drops the buttons kept aside while the window was covered.
void ClearMouseState() {
  g_input.mouse_lastbutton = 0;
  g_input.mouse_button = 0;
  ClearTable(g_input.button_down);
  ClearTable(g_input.button_released);
  ClearTable(g_input.button_pressed);
  g_input.wheel_up = false;
  g_input.wheel_down = false;
  g_input.covered_buttons.clear();
}

void ClearInput() {
  ClearKeyboardString();
  ClearKeyboardState();
  ClearMouseState();
}

// Clears only the one-step edges: pressed, released and the wheel. The down tables and the last
// key, button and character stay.
void ResetStepInput() {
  ClearTable(g_input.key_pressed);
  ClearTable(g_input.key_released);
  ClearTable(g_input.button_pressed);
  ClearTable(g_input.button_released);
  g_input.wheel_up = false;
  g_input.wheel_down = false;
}

// --- Access --------------------------------------------------------------------

char GetKeyboardLastChar() { return g_input.keyboard_lastchar; }
void SetKeyboardLastChar(char c) { g_input.keyboard_lastchar = c; }
const std::string& GetKeyboardString() { return g_input.keyboard_string; }
void SetKeyboardString(const std::string& text) { g_input.keyboard_string = text; }

int32_t GetKeyboardLastKey() { return g_input.keyboard_lastkey; }
int32_t GetKeyboardKey() { return g_input.keyboard_key; }
void SetKeyboardLastKey(int32_t key) {
  if (IsKeyCode(key)) g_input.keyboard_lastkey = key;
}
void SetKeyboardKey(int32_t key) {
  if (IsKeyCode(key)) g_input.keyboard_key = key;
}

bool IsKeyDown(int32_t key) { return IsKeyCode(key) && g_input.key_down[key]; }
bool IsKeyPressed(int32_t key) { return IsKeyCode(key) && g_input.key_pressed[key]; }
bool IsKeyReleased(int32_t key) { return IsKeyCode(key) && g_input.key_released[key]; }
// Clears all three tables for the key, but leaves keyboard_key and keyboard_lastkey.
void ClearKey(int32_t key) {
  if (!IsKeyCode(key)) return;
  g_input.key_down[key] = false;
  g_input.key_pressed[key] = false;
  g_input.key_released[key] = false;
}

int32_t GetMouseLastButton() { return g_input.mouse_lastbutton; }
int32_t GetMouseButton() { return g_input.mouse_button; }
void SetMouseLastButton(int32_t button) {
  if (IsButton(button)) g_input.mouse_lastbutton = button;
}
void SetMouseButton(int32_t button) {
  if (IsButton(button)) g_input.mouse_button = button;
}

bool IsMouseButtonDown(int32_t button) { return IsButton(button) && g_input.button_down[button - 1]; }
bool IsMouseButtonPressed(int32_t button) { return IsButton(button) && g_input.button_pressed[button - 1]; }
bool IsMouseButtonReleased(int32_t button) { return IsButton(button) && g_input.button_released[button - 1]; }
void ClearMouseButton(int32_t button) {
  if (!IsButton(button)) return;
  g_input.button_down[button - 1] = false;
  g_input.button_pressed[button - 1] = false;
  g_input.button_released[button - 1] = false;
}

bool IsWheelUp() { return g_input.wheel_up; }
bool IsWheelDown() { return g_input.wheel_down; }

// A code out of range maps to itself. The target stored by SetKeyMap is not range-checked, so the
// handlers check the mapped code.
int32_t GetKeyMap(int32_t key) { return IsKeyCode(key) ? g_input.key_map[key] : key; }
void SetKeyMap(int32_t key1, int32_t key2) {
  if (IsKeyCode(key1)) g_input.key_map[key1] = key2;
}
void ResetKeyMap() {
  for (int32_t k = 0; k < kKeyCount; ++k) g_input.key_map[k] = k;
}

// --- Handlers ------------------------------------------------------------------

// A page or a splash inside the game window takes the window's input.
static bool WindowCovered() { return IsGameInformationInWindow() || IsSplashInWindow(); }

// The mapped code becomes both the last key and the current key, e.g. with 65 mapped to 66,
// pressing 65 sets key_down[66].
void InputKeyDown(int32_t key) {
  if (WindowCovered()) return;
  const int32_t m = GetKeyMap(key);
  if (!IsKeyCode(m)) return;
  g_input.keyboard_lastkey = m;
  g_input.keyboard_key = m;
  // An auto-repeat of a held key does not press it again.
  if (!g_input.key_down[m]) g_input.key_pressed[m] = true;
  g_input.key_down[m] = true;
}

void InputKeyPress(char c) {
  if (WindowCovered()) return;
  g_input.keyboard_lastchar = c;
  std::string& text = g_input.keyboard_string;
  // The cut comes before the new character, so the text may reach one more.
  if (text.size() > kKeyboardStringLimit) text.erase(0, text.size() - kKeyboardStringLimit);
  // Backspace removes the last character; other characters below 32 are recorded in lastchar but
  // not appended.
  if (c == kBackspace) {
    if (!text.empty()) text.pop_back();
  } else if (static_cast<unsigned char>(c) >= 32) {
    text += c;
  }
}

// When a page covers the window, the key-up goes to it: Escape closes game information, and any
// key goes to the splash. The game sees none of it.
void InputKeyUp(int32_t key) {
  if (IsGameInformationInWindow()) {
    if (key == kKeyEscape) CloseGameInformationInWindow();
    return;
  }
  if (IsSplashInWindow()) {
    HandleSplashKey(key);
    return;
  }
  const int32_t m = GetKeyMap(key);
  if (!IsKeyCode(m)) return;
  // keyboard_key clears only when the released key is the latest one pressed, so releasing an
  // older key keeps the current one.
  if (m == g_input.keyboard_key) g_input.keyboard_key = 0;
  g_input.key_down[m] = false;
  g_input.key_released[m] = true;
}

namespace {

// Buttons beyond kCoveredButtonLimit are dropped, so a long covered period does not grow the list
// without bound.
void KeepCoveredButton(int32_t button, bool down) {
  if (g_input.covered_buttons.size() < kCoveredButtonLimit) g_input.covered_buttons.push_back({button, down});
}

}  // namespace

// Hands the kept buttons to the caller and leaves the list empty in one step.
std::vector<RCoveredButton> TakeCoveredButtons() { return std::exchange(g_input.covered_buttons, {}); }

// A button outside 1..kMouseButtonCount counts as button 1. Unlike a key, a repeated down sets
// pressed again.
void InputMouseDown(int32_t button) {
  const int32_t b = IsButton(button) ? button : 1;
  if (WindowCovered()) {
    KeepCoveredButton(b, true);
    return;
  }
  g_input.mouse_lastbutton = b;
  g_input.mouse_button = b;
  g_input.button_down[b - 1] = true;
  g_input.button_pressed[b - 1] = true;
}

void InputMouseUp(int32_t button) {
  const int32_t b = IsButton(button) ? button : 1;
  if (WindowCovered()) {
    KeepCoveredButton(b, false);
    return;
  }
  // Any button's release clears mouse_button, whichever button it holds; mouse_lastbutton stays.
  g_input.mouse_button = 0;
  g_input.button_down[b - 1] = false;
  g_input.button_released[b - 1] = true;
}

// Returns whether the wheel was recorded, false when the window is covered.
bool InputMouseWheelUp() {
  if (WindowCovered()) return false;
  g_input.wheel_up = true;
  return true;
}

bool InputMouseWheelDown() {
  if (WindowCovered()) return false;
  g_input.wheel_down = true;
  return true;
}

// Decides, in order, what the close button does: close a game information page, pass key 0 to the
// splash, act as Escape when the settings ask for it, or else run the close-button event for all
// instances. It returns false in every case.
bool InputCloseQuery() {
  if (IsGameInformationInWindow()) {
    CloseGameInformationInWindow();
  } else if (IsSplashInWindow()) {
    HandleSplashKey(0);
  } else if (g_settings.close_as_escape) {
    // Seen by the special keys as Escape; it stays down until a real
    // Escape key-up or a clear of the input.
    g_input.key_down[kKeyEscape] = true;
    g_input.keyboard_key = kKeyEscape;
    g_input.keyboard_lastkey = kKeyEscape;
  } else {
    PerformEventForAll(kEventTypeOther, kOtherCloseButton);
  }
  return false;
}

// --- Synthesised input ---------------------------------------------------------

bool QueueSyntheticInput(SyntheticInputKind kind, int32_t code) {
  // A full queue refuses the entry, and the caller sees false.
  if (g_synthetic.queue.size() >= kSyntheticInputLimit) return false;
  g_synthetic.queue.push_back({kind, code});
  return true;
}

bool QueueSyntheticKeyPress(int32_t key) {
  // Only the low byte of the code is kept, e.g. 0x141 becomes 0x41.
  const int32_t k = key & 0xFF;
  // Room for both entries is checked first, so a key-down is never queued without its character.
  if (g_synthetic.queue.size() + 2 > kSyntheticInputLimit) return false;
  QueueSyntheticInput(SyntheticInputKind::KeyDown, k);
  return QueueSyntheticInput(SyntheticInputKind::KeyCharacter, k);
}

bool QueueSyntheticKeyRelease(int32_t key) { return QueueSyntheticInput(SyntheticInputKind::KeyUp, key & 0xFF); }

size_t CountSyntheticInput() { return g_synthetic.queue.size(); }

void ClearSyntheticInput() { g_synthetic = RSyntheticInputState{}; }

bool IsSyntheticKeyHeld(int32_t key) { return IsKeyCode(key) && g_synthetic.held[key]; }

bool QueryKeyDirect(int32_t key) {
  // The system's query always runs: it starts the key's count anew.
  const bool system = platform::QueryVirtualKeyDirect(key);
  return system || IsSyntheticKeyHeld(key);
}

void ProcessSyntheticInput() {
  // Handlers may queue more (a built-in run from them); those wait for the
  // next call, so one call always ends.
  size_t count = g_synthetic.queue.size();
  while (count-- > 0 && !g_synthetic.queue.empty()) {
    const RSyntheticInput entry = g_synthetic.queue.front();
    g_synthetic.queue.pop_front();
    switch (entry.kind) {
      case SyntheticInputKind::KeyDown:
        // The key is marked held and noted with the platform before its handler runs; an
        // out-of-range code still reaches the handler, which ignores it.
        if (IsKeyCode(entry.code)) g_synthetic.held[entry.code] = true;
        platform::NoteVirtualKeyPressed(entry.code);
        InputKeyDown(entry.code);
        break;
      case SyntheticInputKind::KeyUp:
        // The held mark clears even when a covering page takes the key-up.
        if (IsKeyCode(entry.code)) g_synthetic.held[entry.code] = false;
        InputKeyUp(entry.code);
        break;
      // A Character entry is typed as it stands, with no key-down or key-up.
      case SyntheticInputKind::Character:
        InputKeyPress(static_cast<char>(entry.code));
        break;
      case SyntheticInputKind::KeyCharacter: {
        // Shift is read when the key is handled, as the system translates a
        // typed key with the keyboard's state of that moment.
        const bool shift = g_input.key_down[platform::vk::kShift] || g_synthetic.held[platform::vk::kShift];
        const char c = CharacterOfKey(entry.code, shift);
        // Keys without a character (0) type nothing.
        if (c != 0) InputKeyPress(c);
        break;
      }
    }
  }
}

// The character a key types on a US layout (0 none): letters lower case
// unless shift, digits, space, keypad digits and operators, OEM punctuation,
// and the control characters of Backspace, Tab, Enter and Escape.
static char CharacterOfKey(int32_t key, bool shift) {
  // Letter keys arrive as upper-case codes; without shift they become lower case, e.g. 'A' (65)
  // gives 'a'.
  if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') {
    // With shift, a digit gives the symbol above it on a US layout, e.g. '2' gives '@'.
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    return shift ? kShiftedDigits[key - '0'] : static_cast<char>(key);
  }
  namespace vk = platform::vk;
  // Keypad digits give their digit whatever the state of shift.
  if (key >= vk::kNumpad0 && key <= vk::kNumpad0 + 9) return static_cast<char>('0' + key - vk::kNumpad0);
  switch (key) {
    case vk::kBack: return 8;
    case vk::kTab: return 9;
    case vk::kReturn: return 13;
    case vk::kEscape: return 27;
    case vk::kSpace: return ' ';
    case vk::kMultiply: return '*';
    case vk::kAdd: return '+';
    case vk::kSubtract: return '-';
    case vk::kDecimal: return '.';
    case vk::kDivide: return '/';
    case vk::kOem1: return shift ? ':' : ';';
    case vk::kOemPlus: return shift ? '+' : '=';
    case vk::kOemComma: return shift ? '<' : ',';
    case vk::kOemMinus: return shift ? '_' : '-';
    case vk::kOemPeriod: return shift ? '>' : '.';
    case vk::kOem2: return shift ? '?' : '/';
    case vk::kOem3: return shift ? '~' : '`';
    case vk::kOem4: return shift ? '{' : '[';
    case vk::kOem5: return shift ? '|' : '\\';
    case vk::kOem6: return shift ? '}' : ']';
    case vk::kOem7: return shift ? '"' : '\'';
    default: return 0;
  }
}
