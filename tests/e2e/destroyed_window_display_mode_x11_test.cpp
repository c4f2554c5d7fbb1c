// A game window that holds a display mode, destroyed by another program on a
// real X server (a private Xvfb): neither setting a mode nor giving the
// desktop's back sends the X server a request about the dead window. The
// test starts itself again as a child with that server as its display; it
// skips when the X programs are not installed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/desktop/display_errors.h"
#include "platform/desktop/display_modes.h"
#include "platform/desktop/sdl_window.h"
#include "platform/events/event_pump.h"
#include "platform/events/window_event.h"
#include "platform/process/process_capture.h"
#include "tests/support/x11_screen.h"

namespace {

constexpr const char* kChildFlag = "RUNNER_DESTROYED_MODE_X11_CHILD";

// Waits until the X server has answered every request SDL's connection sent,
// so each error about them has been counted.
void SyncWithServer(platform::WindowHandle w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(platform::WindowNative(w)), &info));
  auto sync = reinterpret_cast<int (*)(void*, int)>(platform::LoadedXlibFunction("XSync"));
  ASSERT_NE(sync, nullptr);
  sync(info.info.x11.display, 0);
}

void RunInsideXvfb() {
  ASSERT_TRUE(platform::WindowSystemInit()) << platform::WindowLastError();
  platform::GuardDisplayErrors();
  platform::WindowHandle w = platform::WindowCreate("Doomed", 64, 48);
  ASSERT_NE(w, nullptr) << platform::WindowLastError();
  platform::WindowShow(w);
  platform::DisplaySetGameWindow(w);
  const platform::RDisplayMode desktop = platform::DisplayCurrentMode();
  ASSERT_TRUE(SetDisplayMode(desktop.width, desktop.height, 0, 0));
  ASSERT_TRUE(platform::DisplayModeHeldBy(w));

  const platform::RChildResult close = platform::RunAndCapture(
      {FindProgram("xdotool"), "windowclose", std::to_string(platform::WindowNativeId(w))}, {}, {}, ".", 30000);
  ASSERT_EQ(close.exit_status, 0) << close.err;
  for (int i = 0; i < 400 && !platform::WindowDestroyedFromOutsideNow(w); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The destroy asks the program to end within a grace time; this test ends
  // by itself.
  alarm(0);
  ASSERT_TRUE(platform::WindowDestroyedFromOutside(w));
  // What SDL itself answered to the destroy is over before the count starts.
  platform::WindowEvent e;
  while (platform::PollWindowEvent(e)) {
  }
  SyncWithServer(w);
  const uint64_t before = platform::DisplayErrorsCaught();

  ResetDisplayMode();
  EXPECT_TRUE(SetDisplayMode(desktop.width, desktop.height, 0, 0));
  ResetDisplayMode();
  SyncWithServer(w);
  EXPECT_EQ(platform::DisplayErrorsCaught(), before) << "requests about the destroyed window";

  platform::DisplaySetGameWindow(nullptr);
  platform::WindowDestroy(w);
}

}  // namespace

TEST(DestroyedWindowDisplayMode, NoRequestReachesTheDeadWindow) {
  if (std::getenv(kChildFlag) != nullptr) {
    RunInsideXvfb();
    return;
  }
  if (FindProgram("xdotool").empty()) SKIP_FOR_WANT_OF("xdotool is needed to destroy a window from outside");
  ExpectPassInsideXvfb("DestroyedWindowDisplayMode.NoRequestReachesTheDeadWindow", kChildFlag,
                       std::string(TEST_BUILD_DIR) + "/destroyed_window_mode_x11");
}
