/*
 * Translates SDL events for one window into calls on a Dialog model. Each event kind first checks
 * its window: events of other windows return false so the caller can route them elsewhere, while
 * events of this window are consumed even when they lead to no call, such as key releases and
 * unmapped keys. Keys, mouse buttons and text go through the platform's mappings to virtual keys,
 * button numbers and Windows-1252.
 */
#include "ui/sdl_input.h"

#include <SDL.h>

#include "platform/cp1252.h"
#include "platform/input_sdl.h"
#include "ui/dialog.h"

namespace ui {
namespace {

Mods ModsOf(uint16_t mod) {
  Mods m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  // Only the left Alt: the right one is AltGr on many layouts, used to type.
  m.alt = (mod & KMOD_LALT) != 0;
  return m;
}

// Window 0 is accepted as well, for events that name no window.
bool Ours(uint32_t event_window, uint32_t window_id) { return event_window == 0 || event_window == window_id; }

}  // namespace

bool DispatchSdlEvent(Dialog& dialog, const SDL_Event& e, uint32_t window_id) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      if (!Ours(e.key.windowID, window_id)) return false;
      const int key = platform::VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
      // A key with no virtual-key code is still reported as taken.
      if (key != 0) dialog.KeyDown(key, ModsOf(e.key.keysym.mod));
      return true;
    }
    case SDL_KEYUP:
      return Ours(e.key.windowID, window_id);
    case SDL_TEXTINPUT: {
      if (!Ours(e.text.windowID, window_id)) return false;
      // Ctrl and Alt chords are commands and mnemonics, never typing.
      if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) return true;
      dialog.TextInput(platform::Utf8ToCp1252(e.text.text));
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!Ours(e.button.windowID, window_id)) return false;
      const int button = platform::MouseButtonFromSdl(e.button.button);
      if (e.type == SDL_MOUSEBUTTONDOWN) dialog.MouseDown(e.button.x, e.button.y, button, e.button.clicks);
      else dialog.MouseUp(e.button.x, e.button.y, button);
      return true;
    }
    case SDL_MOUSEMOTION:
      if (!Ours(e.motion.windowID, window_id)) return false;
      dialog.MouseMove(e.motion.x, e.motion.y);
      return true;
    case SDL_MOUSEWHEEL:
      if (!Ours(e.wheel.windowID, window_id)) return false;
      // Flipped wheels are negated so a given direction always gives the same sign.
      dialog.MouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      return true;
    case SDL_WINDOWEVENT:
      if (!Ours(e.window.windowID, window_id)) return false;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) dialog.RequestClose();
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) dialog.MouseLeave();
      // on_deactivate is optional and called only when set.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && dialog.on_deactivate) dialog.on_deactivate();
      return true;
    // A quit event names no window, so it always closes the dialog.
    case SDL_QUIT:
      dialog.RequestClose();
      return true;
    default:
      return false;
  }
}

}  // namespace ui
