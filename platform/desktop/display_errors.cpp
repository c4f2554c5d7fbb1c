#include "platform/desktop/display_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace platform {
namespace {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
using XSetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);
using XIOErrorHandlerFn = int (*)(Display*);
using XSetIOErrorHandlerFn = XIOErrorHandlerFn (*)(XIOErrorHandlerFn);

// Only the first errors are logged one by one; a burst (a server that
// answers every request of a dead window) would otherwise flood the log.
constexpr uint64_t kLoggedErrors = 20;

// Room for the program's own windows: those open at once are few (the game
// window, a box, a tool window or two).
constexpr size_t kOwnWindows = 32;

// One own window; id 0 marks a free slot.
struct OwnWindowSlot {
  std::atomic<uint64_t> id{0};
  std::atomic<bool> gone{false};
};

// Counted on whichever thread's connection read the error.
struct DisplayErrorState {
  std::atomic<uint64_t> caught{0};
  std::atomic<uint64_t> written{0};
  std::array<OwnWindowSlot, kOwnWindows> own;
  std::atomic<size_t> next_gone{0};  // where the search for a gone slot to reuse starts
  std::atomic<DisplayLostAction> lost_action{nullptr};
  std::atomic<bool> lost{false};
};
DisplayErrorState g_display_errors;

OwnWindowSlot* SlotOf(uint64_t window) {
  for (OwnWindowSlot& slot : g_display_errors.own) {
    if (slot.id.load(std::memory_order_relaxed) == window) return &slot;
  }
  return nullptr;
}

// A free slot, else one of a gone window (the oldest first, by turns), else
// none: a window then goes untold, and its errors are written.
OwnWindowSlot* SlotForNewWindow() {
  if (OwnWindowSlot* free = SlotOf(0)) return free;
  for (size_t i = 0; i < kOwnWindows; ++i) {
    OwnWindowSlot& slot = g_display_errors.own[g_display_errors.next_gone++ % kOwnWindows];
    if (slot.gone.load(std::memory_order_relaxed)) return &slot;
  }
  return nullptr;
}

// Errors that say a window or drawable does not exist.
bool SaysMissing(const XErrorEvent& e) { return e.error_code == BadWindow || e.error_code == BadDrawable; }

bool IsQuiet(const XErrorEvent& e) {
  if (e.resourceid == 0) return false;
  const OwnWindowSlot* slot = SlotOf(e.resourceid);
  return slot != nullptr && (slot->gone.load(std::memory_order_relaxed) || SaysMissing(e));
}

// Called by Xlib on the thread whose connection read the error. It must not
// send requests to the server or wait on it: it only writes to standard
// error. Returning lets Xlib carry on as if the request had succeeded.
int LogDisplayError(Display*, XErrorEvent* e) {
  ++g_display_errors.caught;
  if (IsQuiet(*e)) return 0;
  const uint64_t n = ++g_display_errors.written;
  if (n <= kLoggedErrors) {
    std::fprintf(stderr,
                 "display: X error %u (request %u.%u, resource 0x%lx, serial %lu) ignored%s\n",
                 unsigned(e->error_code), unsigned(e->request_code), unsigned(e->minor_code),
                 static_cast<unsigned long>(e->resourceid), static_cast<unsigned long>(e->serial),
                 n == kLoggedErrors ? "; further X errors are counted, not logged" : "");
    std::fflush(stderr);
  }
  return 0;
}

// Called by Xlib when the connection is lost; Xlib ends the program if it
// returns, so it never does. Only the first call does the work: the action
// may itself meet the dead connection.
[[noreturn]] void EndWithLostDisplay(Display* display) {
  if (!g_display_errors.lost.exchange(true)) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "display: the connection to the display %s was lost; the game ends\n",
                 name != nullptr && *name != '\0' ? name : "server");
    std::fflush(stderr);
    if (const DisplayLostAction action = g_display_errors.lost_action.load()) action();
  }
  _exit(kDisplayLostStatus);
}

int OnDisplayLost(Display* display) { EndWithLostDisplay(display); }

}  // namespace

void* LoadedXlibFunction(const char* name) {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  void* function = dlsym(xlib, name);
  dlclose(xlib);  // SDL keeps it loaded
  return function;
}

void GuardDisplayErrors() {
  // A process without Xlib loaded talks to no X server.
  if (auto set = reinterpret_cast<XSetErrorHandlerFn>(LoadedXlibFunction("XSetErrorHandler"))) set(LogDisplayError);
  if (auto set = reinterpret_cast<XSetIOErrorHandlerFn>(LoadedXlibFunction("XSetIOErrorHandler"))) set(OnDisplayLost);
}

uint64_t DisplayErrorsCaught() { return g_display_errors.caught.load(); }

void NoteOwnWindow(uint64_t window, OwnWindow state) {
  if (window == 0) return;
  OwnWindowSlot* slot = SlotOf(window);
  switch (state) {
    case OwnWindow::kOpen:
      if (slot == nullptr) slot = SlotForNewWindow();
      if (slot == nullptr) return;
      slot->gone = false;
      slot->id = window;
      break;
    case OwnWindow::kGone:
      if (slot == nullptr) slot = SlotForNewWindow();
      if (slot == nullptr) return;
      slot->id = window;
      slot->gone = true;
      break;
    case OwnWindow::kClosed:
      if (slot != nullptr && !slot->gone) slot->id = 0;
      break;
  }
}

bool IsOwnWindow(uint64_t window) { return window != 0 && SlotOf(window) != nullptr; }

void SetDisplayLostAction(DisplayLostAction action) { g_display_errors.lost_action = action; }

}  // namespace platform
