// Synthetic SDL input for driving dialogs in tests. Events carry window 0,
// which every dialog window accepts as its own.
#pragma once

#include <SDL.h>

#include <cstring>
#include <string>

namespace uitest {

// One call queues a press and then a release; the same event is reused, so both carry the same sym
// and mod, and windowID stays 0 from the value-initialisation.
inline void PushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

inline void PushText(const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copying at most size - 1 bytes leaves the last byte as the zero from e{}, so a long string is
  // cut but still terminated; the cut may split a UTF-8 sequence.
  std::strncpy(e.text.text, utf8.c_str(), sizeof(e.text.text) - 1);
  SDL_PushEvent(&e);
}

inline void PushButton(Uint32 type, int x, int y, Uint8 clicks = 1) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  // The state comes from the type, so any type other than a button press is queued as released.
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

inline void PushClick(int x, int y) {
  PushButton(SDL_MOUSEBUTTONDOWN, x, y);
  PushButton(SDL_MOUSEBUTTONUP, x, y);
}

inline void PushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

inline void PushWindowClose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
}

inline void StartVideo() {
  // Video is started only once per process; the flush drops events left over from earlier tests,
  // so only the events a test pushes are seen.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace uitest
