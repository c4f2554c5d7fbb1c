// The keyboard and mouse on SDL, in the program's terms: the one table of
// key codes (SDL keys become Windows virtual-key codes), the one mapping of
// mouse buttons, and the keyboard as a direct query sees it.
#pragma once

#include <cstdint>

namespace platform {

// The virtual-key code of a key (SDL key code, scan code and modifier state),
// 0 when it has none. Both Shift, Ctrl and Alt keys give 16, 17 and 18; the
// keypad gives 96..111 with Num Lock on and the navigation keys with it off.
// A key code the table lacks (a letter of another layout) falls back to the
// key's position on a US keyboard.
int VirtualKeyFromSdl(int32_t keycode, int32_t scancode, uint16_t mod);

// The button number of an SDL button, for the game window and the toolkit's
// windows alike: 1 left, 2 right, 3 middle, and 1 for any other button.
int MouseButtonFromSdl(uint8_t sdl_button);

// The system keyboard as a direct query sees it: the key is held now, or was
// pressed (in any of the program's windows, or synthesised) since the
// previous direct query of that key. Each query starts the key's count anew.
bool QueryVirtualKeyDirect(int32_t key);
// Marks a key as pressed for the next direct query (0 and codes above 255:
// nothing); the event queue marks every key-down and button-down it takes
// out (platform/events/event_pump.h), synthesised ones are marked by whoever makes
// them.
void NoteVirtualKeyPressed(int32_t key);
bool IsNumLockOn();
void SetNumLock(bool on);

}  // namespace platform
