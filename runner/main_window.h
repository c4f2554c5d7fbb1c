// The main window and the program's road from start to exit. The
// application's state (core/loading/application.h) is filled in here.
#pragma once

#include <cstdint>

#include "core/loading/application.h"

// The main window. It is hidden for the whole load and becomes the game
// window once the graphics are prepared.
namespace platform {
struct SdlWindow;
}

class TRunnerForm {
 public:
  // The hidden SDL window that becomes the game window; null when no video
  // driver could make one (the form then stays a model).
  platform::SdlWindow* window = nullptr;
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool start_timer_enabled = true;
  bool end_timer_enabled = false;

  void FormCreate();
  // Runs the whole game once; afterwards the application is told to end,
  // or, in debug mode, the end check takes over.
  void StartTimerTimer();
  // Ends the application once the game no longer runs.
  void EndTimerTimer();
  void Hide();
};
extern TRunnerForm g_runner_form;

void FreeGame();

// The program entry's sequence after argument capture; the exit status.
int RunApplication(int argc, char** argv);
