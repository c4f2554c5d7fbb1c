// The application's state as the game sees it: its title, the command line
// and whether it has been told to end. The program's start-up fills it in;
// the game and its built-ins read it and may end the application.
#pragma once

#include <string>
#include <vector>

struct TApplication {
  std::string title = "Vantrel";
  std::vector<std::string> arguments;  // argv, program name first
  bool terminated = false;
  int exit_code = 0;
  void Terminate(int code) {
    terminated = true;
    exit_code = code;
  }
};
extern TApplication g_application;

// The process-wide effects of the game settings, applied while the game is
// prepared: the process priority the settings ask for, and whether the screen
// saver may start.
void SetProcessPriority();
void ApplyScreenSaverSetting();
