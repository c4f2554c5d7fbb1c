#include "platform/desktop/display_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
using XSetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);

// Only the first errors are logged one by one; a burst (a server that
// answers every request of a dead window) would otherwise flood the log.
constexpr uint64_t kLoggedErrors = 20;

// Counted on whichever thread's connection read the error.
struct DisplayErrorState {
  std::atomic<uint64_t> caught{0};
};
DisplayErrorState g_display_errors;

// Called by Xlib on the thread whose connection read the error. It must not
// send requests to the server or wait on it: it only writes to standard
// error. Returning lets Xlib carry on as if the request had succeeded.
int LogDisplayError(Display*, XErrorEvent* e) {
  const uint64_t n = ++g_display_errors.caught;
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
}

uint64_t DisplayErrorsCaught() { return g_display_errors.caught.load(); }

}  // namespace platform
