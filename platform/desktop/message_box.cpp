#include "platform/desktop/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Drivers with no screen to show a box on.
bool HeadlessOnly() {
  if (MessagesOnStandardError()) return true;
  const char* drv = getenv("SDL_VIDEODRIVER");
  if (drv && (strcmp(drv, "dummy") == 0 || strcmp(drv, "offscreen") == 0)) return true;
  return !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY");
}

// The title of boxes that name none, and where ShowMessage sends its text.
struct MessageBoxState {
  std::string default_title = "Vantrel";
  TMessageSink sink = nullptr;
};
MessageBoxState g_message_box;

const std::string& TitleOr(const std::string& title) { return title.empty() ? g_message_box.default_title : title; }

void ToStandardError(const std::string& title, const std::string& text) {
  fprintf(stderr, "%s: %s\n", TitleOr(title).c_str(), text.c_str());
  fflush(stderr);
}

}  // namespace

bool MessagesOnStandardError() {
  const char* to = getenv("VANTREL_MESSAGES");
  return to && strcmp(to, "stderr") == 0;
}

void WriteMessageToStandardError(const std::string& title, const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  ToStandardError(title, lines);
}

void SetDefaultMessageTitle(const std::string& title) { g_message_box.default_title = title; }

// The box's text goes to standard error as well: a failed start is seen
// by whoever started the program, on a screen or in a script.
void ShowPlainMessage(const std::string& title, const std::string& text) {
  ToStandardError(title, text);
  if (!HeadlessOnly()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, TitleOr(title).c_str(), text.c_str(), nullptr);
}

bool AskYesNo(const std::string& title, const std::string& text) {
  if (HeadlessOnly()) {
    ToStandardError(title, text + " [No]");
    return false;
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_WARNING;
  data.title = TitleOr(title).c_str();
  data.message = text.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int hit = 0;
  if (SDL_ShowMessageBox(&data, &hit) != 0) {
    ToStandardError(title, text + " [No]");
    return false;
  }
  return hit == 1;
}

}  // namespace platform

void ShowMessage(const std::string& text) {
  if (platform::g_message_box.sink)
    platform::g_message_box.sink(text);
  else
    platform::ShowPlainMessage("", text);
}

void SetMessageSink(TMessageSink sink) { platform::g_message_box.sink = sink; }
