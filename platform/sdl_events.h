// The translation of SDL's events into the program's window events, for the
// platform's own input code and for tests that make SDL events themselves.
#pragma once

union SDL_Event;

namespace platform {

struct WindowEvent;

// Fills event from the SDL event (every field the kind uses, the rest
// cleared): keys through VirtualKeyFromSdl, text through Utf8ToCp1252,
// buttons through MouseButtonFromSdl.
void TranslateSdlEvent(const SDL_Event& sdl, WindowEvent& event);

// Takes the next SDL event out of the queue (the one place that does);
// false when it is empty.
bool PollSdlEvent(SDL_Event& sdl);

}  // namespace platform
