/*
 * Turns SDL's key events into virtual-key codes and answers the direct query of the keyboard.
 * VirtualKeyFromSdl tries the keypad table first, whose result depends on Num Lock, then the keys
 * that do not depend on the layout, then the key's position on a US keyboard. The direct query
 * joins SDL's live keyboard state with a per-key mark that NoteVirtualKeyPressed sets and each
 * query clears, so a press that came and went between two queries is still seen once. The live
 * check maps held scan codes back through VirtualKeyFromSdl, so the query and the translated
 * events agree on codes.
 */
#include "platform/events/key_codes.h"

#include <SDL.h>

#include "platform/events/virtual_keys.h"

namespace platform {
namespace {

// Keys pressed since the previous direct query of each, marked as the event
// queue takes their key-downs out.
struct DirectQueryState {
  // Indexed by virtual-key code 0..255; a mark stays set until the next direct query of that key
  // reads and clears it.
  bool pressed_since_query[256] = {};
};
DirectQueryState g_direct_query;

// Keys whose code does not depend on the layout or on Num Lock.
int FixedKeyOf(int32_t keycode) {
  // Letters become their upper-case character by offset: SDLK_c - SDLK_a is 2, so the code is 'A'
  // + 2, that is 'C' (67).
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  // F1..F12 and F13..F24 are two separate runs of SDL codes, so each is offset from its own start;
  // F13 gives kF13, 124, which is kF1 + 12.
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return vk::kF1 + (keycode - SDLK_F1);
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return vk::kF13 + (keycode - SDLK_F13);
  switch (keycode) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_CLEAR: return vk::kClear;
    // Both Enter keys and the keypad's give the same code, so the game cannot tell them apart.
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return vk::kReturn;
    // Left and right give the generic codes 16, 17 and 18 here; the sided codes 160..165 are only
    // answered by the direct query.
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
    // 0 makes VirtualKeyFromSdl fall back to the key's US position.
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
  // Each entry holds the code with Num Lock on and off: SDLK_KP_8 gives 96 + 8 = 104 with Num Lock
  // on, kUp (38) with it off.
  static constexpr Pad kPad[] = {
      {SDLK_KP_0, vk::kNumpad0 + 0, vk::kInsert}, {SDLK_KP_1, vk::kNumpad0 + 1, vk::kEnd},
      {SDLK_KP_2, vk::kNumpad0 + 2, vk::kDown},   {SDLK_KP_3, vk::kNumpad0 + 3, vk::kNext},
      {SDLK_KP_4, vk::kNumpad0 + 4, vk::kLeft},   {SDLK_KP_5, vk::kNumpad0 + 5, vk::kClear},
      {SDLK_KP_6, vk::kNumpad0 + 6, vk::kRight},  {SDLK_KP_7, vk::kNumpad0 + 7, vk::kHome},
      {SDLK_KP_8, vk::kNumpad0 + 8, vk::kUp},     {SDLK_KP_9, vk::kNumpad0 + 9, vk::kPrior},
      {SDLK_KP_PERIOD, vk::kDecimal, vk::kDelete},
  };
  for (const Pad& p : kPad) {
    if (p.keycode == keycode) return num_lock ? p.on : p.off;
  }
  // 0 for any key outside the keypad's digits and point, so the caller moves on to FixedKeyOf.
  return 0;
}

// The key at this position on a US keyboard, for key codes of other layouts
// (letters with accents, shifted digits of some layouts) that the tables lack.
int UsPositionKeyOf(int32_t scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  // Scan codes run 1..9 with 0 after 9, so 0 needs its own case below.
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

}  // namespace

// The layout's own key code wins over the key's position, which is only the last resort when both
// tables give 0.
int VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint16_t mod) {
  if (const int pad = KeypadKeyOf(keycode, (mod & KMOD_NUM) != 0)) return pad;
  if (const int fixed = FixedKeyOf(keycode)) return fixed;
  return UsPositionKeyOf(scancode);
}

// Any button other than right and middle, the X buttons included, counts as left.
int MouseButtonFromSdl(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 1;
  }
}

// The system keyboard now: whether the key (or mouse button) is held, and
// the Num Lock state. Keys the game synthesised are the game's to add.
static bool IsVirtualKeyHeldNow(int32_t key) {
  // Mouse buttons come from SDL's mouse state, not from the keyboard array.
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
  // kLShift..kRMenu are 160..165 in the same order as kSided, so key - 160 indexes it; the check
  // against count guards a keyboard array too short for that scan code.
  if (key >= vk::kLShift && key <= vk::kRMenu)
    return kSided[key - vk::kLShift] < count && state[kSided[key - vk::kLShift]] != 0;
  const auto mod = static_cast<uint16_t>(SDL_GetModState());
  // Any other key is found by mapping each held scan code through VirtualKeyFromSdl with the
  // current modifiers: kShift (16) is held when either Shift is, and keypad 8 answers 104 or kUp
  // as Num Lock is now.
  for (int sc = 0; sc < count; ++sc) {
    if (state[sc] == 0) continue;
    const auto scancode = static_cast<SDL_Scancode>(sc);
    if (VirtualKeyFromSdl(SDL_GetKeyFromScancode(scancode), sc, mod) == key) return true;
  }
  return false;
}

bool QueryVirtualKeyDirect(int32_t key) {
  if (key < 0 || key > 255) return false;
  // The mark is read and cleared before the live state is looked at, so a press noted after this
  // call counts for the next query; keys outside 0..255 have no mark and read false.
  bool& pressed = g_direct_query.pressed_since_query[key];
  const bool was_pressed = pressed;
  pressed = false;
  return IsVirtualKeyHeldNow(key) || was_pressed;
}

void NoteVirtualKeyPressed(int32_t key) {
  if (key > 0 && key <= 255) g_direct_query.pressed_since_query[key] = true;
}

bool IsNumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

void SetNumLock(bool on) {
  const SDL_Keymod mod = SDL_GetModState();
  // Only the Num Lock bit of SDL's modifier state changes, so later translations and IsNumLockOn
  // see the new value.
  SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

}  // namespace platform
