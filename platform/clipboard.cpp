/*
 * Text clipboard for single-byte Windows-1252 strings, converted to and from UTF-8 at SDL; when
 * the video subsystem cannot start, a process-local copy stands in.
 */
#include "platform/clipboard.h"

#include <SDL.h>

#include "platform/cp1252.h"
#include "platform/display_errors.h"

namespace {

std::string g_local_text;
bool g_local_has_text = false;

// The clipboard belongs to SDL's video subsystem; start it on first use.
bool VideoReady() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // The start is attempted only once; after a failure every later call reports false unless video
  // was started elsewhere.
  static bool tried = false;
  static bool ok = false;
  if (!tried) {
    tried = true;
    ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (ok) platform::GuardDisplayErrors();
  }
  return ok;
}

}  // namespace

bool ClipboardSetText(const std::string& text) {
  // The local copy is updated even when SDL takes the text, so falling back to it returns the
  // latest text.
  g_local_text = text;
  g_local_has_text = true;
  if (!VideoReady()) return true;
  return SDL_SetClipboardText(platform::Cp1252ToUtf8(text).c_str()) == 0;
}

std::string ClipboardGetText() {
  if (!VideoReady()) return g_local_has_text ? g_local_text : std::string();
  if (!SDL_HasClipboardText()) return std::string();
  char* utf8 = SDL_GetClipboardText();
  std::string text = utf8 ? platform::Utf8ToCp1252(utf8) : std::string();
  SDL_free(utf8);
  return text;
}

bool ClipboardHasText() {
  if (!VideoReady()) return g_local_has_text && !g_local_text.empty();
  return SDL_HasClipboardText() == SDL_TRUE;
}
