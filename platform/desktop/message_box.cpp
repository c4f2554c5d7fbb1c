#include "platform/desktop/message_box.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/desktop/display_errors.h"
#include "platform/text/cp1252.h"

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

// The title shown, in the desktop's UTF-8.
std::string TitleOr(const std::string& title) {
  return Cp1252ToUtf8(title.empty() ? g_message_box.default_title : title);
}

// A terminal reads UTF-8, as the desktop's boxes do.
void ToStandardError(const std::string& title, const std::string& text) {
  fprintf(stderr, "%s: %s\n", TitleOr(title).c_str(), Cp1252ToUtf8(text).c_str());
  fflush(stderr);
}

// SDL shows its boxes on X11 from a child process, in a window of the
// child's own that it never gives the keyboard: on a display without a
// window manager the box would get no key (Return, Escape) until the player
// clicked it. The program's other windows take the keyboard when they show;
// while a box is up, a thread of this process gives it the keyboard in the
// same way, once it shows, where no window manager does.
class BoxFocus {
 public:
  explicit BoxFocus(const std::string& title) : title_(title) {
    if (Calls().Loaded() && getenv("DISPLAY") != nullptr) thread_ = std::thread([this] { Give(); });
  }
  ~BoxFocus() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  BoxFocus(const BoxFocus&) = delete;
  BoxFocus& operator=(const BoxFocus&) = delete;

 private:
  // The Xlib calls, from the Xlib that SDL loaded.
  struct XlibCalls {
    Display* (*open)(const char*) = nullptr;
    int (*close)(Display*) = nullptr;
    Atom (*intern)(Display*, const char*, Bool) = nullptr;
    Window (*selection_owner)(Display*, Atom) = nullptr;
    Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Status (*fetch_name)(Display*, Window, char**) = nullptr;
    Status (*attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*set_focus)(Display*, Window, int, Time) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*free)(void*) = nullptr;
    bool Loaded() const {
      return open && close && intern && selection_owner && query_tree && fetch_name && attributes && set_focus &&
             sync && free;
    }
  };
  static const XlibCalls& Calls() {
    static const XlibCalls calls = [] {
      XlibCalls c;
      c.open = reinterpret_cast<decltype(c.open)>(LoadedXlibFunction("XOpenDisplay"));
      c.close = reinterpret_cast<decltype(c.close)>(LoadedXlibFunction("XCloseDisplay"));
      c.intern = reinterpret_cast<decltype(c.intern)>(LoadedXlibFunction("XInternAtom"));
      c.selection_owner = reinterpret_cast<decltype(c.selection_owner)>(LoadedXlibFunction("XGetSelectionOwner"));
      c.query_tree = reinterpret_cast<decltype(c.query_tree)>(LoadedXlibFunction("XQueryTree"));
      c.fetch_name = reinterpret_cast<decltype(c.fetch_name)>(LoadedXlibFunction("XFetchName"));
      c.attributes = reinterpret_cast<decltype(c.attributes)>(LoadedXlibFunction("XGetWindowAttributes"));
      c.set_focus = reinterpret_cast<decltype(c.set_focus)>(LoadedXlibFunction("XSetInputFocus"));
      c.sync = reinterpret_cast<decltype(c.sync)>(LoadedXlibFunction("XSync"));
      c.free = reinterpret_cast<decltype(c.free)>(LoadedXlibFunction("XFree"));
      return c;
    }();
    return calls;
  }

  // A shown top-level window of another process named as the box.
  bool IsTheBox(Display* display, Window window) const {
    const XlibCalls& x = Calls();
    if (IsOwnWindow(window)) return false;
    char* name = nullptr;
    if (x.fetch_name(display, window, &name) == 0 || name == nullptr) return false;
    const bool named = title_ == name;
    x.free(name);
    XWindowAttributes attributes{};
    return named && x.attributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  bool FocusTheBox(Display* display) const {
    const XlibCalls& x = Calls();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (x.query_tree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
    bool given = false;
    for (unsigned int i = count; i-- > 0 && !given;) {  // the newest window is last
      if (!IsTheBox(display, children[i])) continue;
      x.set_focus(display, children[i], RevertToParent, CurrentTime);
      x.sync(display, False);
      given = true;
    }
    if (children != nullptr) x.free(children);
    return given;
  }

  // On a connection of its own: nothing to do where a window manager runs
  // (it owns the screen's manager selection) and gives the box the keyboard.
  void Give() {
    const XlibCalls& x = Calls();
    Display* display = x.open(nullptr);
    if (display == nullptr) return;
    const bool managed = x.selection_owner(display, x.intern(display, "WM_S0", False)) != None;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!managed && !done_ && std::chrono::steady_clock::now() < until && !FocusTheBox(display))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    x.close(display);
  }

  std::string title_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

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
  if (HeadlessOnly()) return;
  const std::string shown_title = TitleOr(title);
  const BoxFocus focus(shown_title);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, shown_title.c_str(), Cp1252ToUtf8(text).c_str(), nullptr);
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
  const std::string shown_title = TitleOr(title);
  const std::string shown_text = Cp1252ToUtf8(text);
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_WARNING;
  data.title = shown_title.c_str();
  data.message = shown_text.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int hit = 0;
  const BoxFocus focus(shown_title);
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
