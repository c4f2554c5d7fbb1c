#include "platform/desktop/destroy_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <vector>

#include "platform/desktop/display_errors.h"
#include "platform/events/sdl_events.h"
#include "platform/process/termination.h"

namespace platform {
namespace {

// The watched windows, and how to make sure the server's events so far have
// arrived: Xlib's XSync, found in the Xlib that SDL loaded (the program has
// no link to it), and the display connection SDL's windows use. Xlib's own
// calls that the program's stand in for (below) are found on their first
// use, from whichever thread makes it.
struct DestroyWatchState {
  std::vector<DestroyWatch*> watched;
  int (*x_sync)(void*, int) = nullptr;
  void* x_display = nullptr;
  std::atomic<void*> xlib_get_window_attributes{nullptr};
  std::atomic<void*> xlib_query_tree{nullptr};
};
// Never destroyed: a window kept by another file's static object stops
// being watched from that object's destructor at exit, and the statics of
// different files are destroyed in no fixed order.
DestroyWatchState& g_destroy_watch = *new DestroyWatchState;

// Takes the X11 window under the SDL window (none on any other video
// driver), the display connection of SDL's X11 windows and XSync.
void TakeX11Window(DestroyWatch& watch, void* sdl_window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  watch.x11_window = uint64_t(info.info.x11.window);
  g_destroy_watch.x_display = info.info.x11.display;
  if (g_destroy_watch.x_sync == nullptr)
    g_destroy_watch.x_sync = reinterpret_cast<int (*)(void*, int)>(LoadedXlibFunction("XSync"));
#else
  (void)watch;
  (void)sdl_window;
#endif
}

// Waits until the X server has handled every request sent so far, so that
// every event it sent before (a destroy notice among them) has arrived.
void RoundTrip() {
  if (g_destroy_watch.x_sync != nullptr) g_destroy_watch.x_sync(g_destroy_watch.x_display, 0);
}

// Reads the destroy notices still waiting in SDL's queue, leaving the queue
// as it is: the loop that takes them later sees them again, which changes
// nothing.
void NoteQueuedDestroyNotices() {
  const int n = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT);
  if (n <= 0) return;
  std::vector<SDL_Event> queued(static_cast<size_t>(n));
  const int got = SDL_PeepEvents(queued.data(), n, SDL_PEEKEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT);
  for (int i = 0; i < got; ++i) NoteDestroyNotice(queued[static_cast<size_t>(i)]);
}

// A window known to be gone: the requests SDL still sends about it (when the
// program destroys its SDL window, say) only bring errors about it, which
// are counted, not written (platform/desktop/display_errors.h). The game
// window's loss ends the program.
void MarkDestroyed(DestroyWatch& watch) {
  watch.destroyed_from_outside = true;
  NoteOwnWindow(watch.x11_window, OwnWindow::kGone);
  if (watch.ends_program) RequestTermination();
}

}  // namespace

// With window-system events on, SDL queues every X event; a destroy notice
// for a watched window marks it.
void NoteDestroyNotice(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return;
  const SDL_SysWMmsg& msg = *event.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != DestroyNotify) return;
  const uint64_t gone = msg.msg.x11.event.xdestroywindow.window;
  for (DestroyWatch* w : g_destroy_watch.watched) {
    if (w->x11_window == gone && !w->destroyed_from_outside) MarkDestroyed(*w);
  }
#else
  (void)event;
#endif
}

void WatchForDestroy(DestroyWatch& watch, void* sdl_window) {
  TakeX11Window(watch, sdl_window);
  NoteOwnWindow(watch.x11_window, OwnWindow::kOpen);
  g_destroy_watch.watched.push_back(&watch);
  if (watch.x11_window != 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

namespace {

// SDL hides a window it counts as shown before it destroys it, and then
// waits for the server's notice that the window was unmapped, which never
// comes for a window destroyed from outside: SDL would wait for ever. A
// notice for it put at the head of Xlib's queue ends that wait. Should SDL
// not wait, its event loop meets the notice later and passes over it, as a
// notice about a window it no longer has.
void ReadyDeadWindowForDestroy(const DestroyWatch& watch) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!watch.destroyed_from_outside || watch.x11_window == 0 || g_destroy_watch.x_display == nullptr) return;
  const auto put_back = reinterpret_cast<int (*)(Display*, XEvent*)>(LoadedXlibFunction("XPutBackEvent"));
  if (put_back == nullptr) return;
  XEvent notice{};
  notice.xunmap.type = UnmapNotify;
  notice.xunmap.display = static_cast<Display*>(g_destroy_watch.x_display);
  notice.xunmap.event = notice.xunmap.window = static_cast<Window>(watch.x11_window);
  put_back(notice.xunmap.display, &notice);
#else
  (void)watch;
#endif
}

}  // namespace

void StopWatchingForDestroy(DestroyWatch& watch) {
  std::erase(g_destroy_watch.watched, &watch);
  NoteOwnWindow(watch.x11_window, OwnWindow::kClosed);
  ReadyDeadWindowForDestroy(watch);
}

bool DestroyedFromOutsideNow(DestroyWatch& watch) {
  // After the round trip, pumping moves what the server sent into SDL's
  // queue, in its order.
  if (watch.x11_window != 0 && !watch.destroyed_from_outside) {
    RoundTrip();
    SDL_PumpEvents();
    NoteQueuedDestroyNotices();
  }
  return watch.destroyed_from_outside;
}

}  // namespace platform

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL asks the server about a window in loops that wait for the window to
// settle after a change (its border taken off or put back for a switch to
// or from full screen, a move), and uses what a question answered without
// looking at whether it was answered. Another program may destroy the
// window while such a loop runs: a wait for the window to show again would
// never end, the game stuck in it with no window, and a window's parent
// never given would be asked about by whatever number it held, an error
// about no window of the program's at all. So the program's own definitions
// of these two calls stand in for Xlib's (libSDL2 links them by name; the
// executable's definitions come first): each asks Xlib, and when a window of
// the program's own no longer exists, the answer still says failure, with
// what it leaves filled in as for a shown top-level window, so that the
// loops end quietly. The destroy notice that follows ends the game as usual.
namespace {
// Xlib's definition of name, kept in cache the first time.
template <class Call>
Call XlibCall(std::atomic<void*>& cache, const char* name) {
  void* found = cache.load();
  if (found == nullptr) cache.store(found = dlsym(RTLD_NEXT, name));
  return reinterpret_cast<Call>(found);
}
}  // namespace

extern "C" Status XGetWindowAttributes(Display* display, Window window, XWindowAttributes* attributes) {
  using Call = Status (*)(Display*, Window, XWindowAttributes*);
  const Call xlib = XlibCall<Call>(platform::g_destroy_watch.xlib_get_window_attributes, "XGetWindowAttributes");
  if (xlib == nullptr) return 0;
  const Status answered = xlib(display, window, attributes);
  if (answered == 0 && attributes != nullptr && platform::IsOwnWindow(window)) {
    *attributes = XWindowAttributes{};
    attributes->map_state = IsViewable;
  }
  return answered;
}

extern "C" Status XQueryTree(Display* display, Window window, Window* root, Window* parent, Window** children,
                             unsigned int* count) {
  using Call = Status (*)(Display*, Window, Window*, Window*, Window**, unsigned int*);
  const Call xlib = XlibCall<Call>(platform::g_destroy_watch.xlib_query_tree, "XQueryTree");
  if (xlib == nullptr) return 0;
  const Status answered = xlib(display, window, root, parent, children, count);
  if (answered == 0 && platform::IsOwnWindow(window) && root != nullptr && parent != nullptr &&
      children != nullptr && count != nullptr) {
    *root = *parent = DefaultRootWindow(display);
    *children = nullptr;
    *count = 0;
  }
  return answered;
}
#endif
