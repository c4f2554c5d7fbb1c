#include "platform/desktop/clipboard.h"

#include <SDL.h>

#include "platform/text/cp1252.h"
#include "platform/desktop/video_start.h"

namespace {

// The text kept by the program itself where no video system runs, and the
// one attempt to start it.
struct ClipboardState {
  std::string local_text;
  bool local_has_text = false;
  bool start_tried = false;
  bool started = false;
};
ClipboardState g_clipboard;

// The clipboard belongs to the video system; start it on first use.
bool VideoReady() {
  if (platform::VideoRunning()) return true;
  if (!g_clipboard.start_tried) {
    g_clipboard.start_tried = true;
    g_clipboard.started = platform::StartVideo();
  }
  return g_clipboard.started;
}

}  // namespace

bool ClipboardSetText(const std::string& text) {
  g_clipboard.local_text = text;
  g_clipboard.local_has_text = true;
  if (!VideoReady()) return true;
  return SDL_SetClipboardText(platform::Cp1252ToUtf8(text).c_str()) == 0;
}

std::string ClipboardGetText() {
  if (!VideoReady()) return g_clipboard.local_has_text ? g_clipboard.local_text : std::string();
  if (!SDL_HasClipboardText()) return std::string();
  char* utf8 = SDL_GetClipboardText();
  std::string text = utf8 ? platform::Utf8ToCp1252(utf8) : std::string();
  SDL_free(utf8);
  return text;
}

bool ClipboardHasText() {
  if (!VideoReady()) return g_clipboard.local_has_text && !g_clipboard.local_text.empty();
  return SDL_HasClipboardText() == SDL_TRUE;
}
