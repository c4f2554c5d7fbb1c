// The main window, the application object and the road from start to exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The application: its title (the executable's name), the command line and
// whether it has been told to end.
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
extern TApplication Application;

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
  // True when the system command is refused (screen saver, monitor power-off
  // while the setting forbids them); false passes it on.
  bool HandleSysCommand(uint32_t command);
  void Hide();
};
extern TRunnerForm RunnerForm;

constexpr uint32_t kScMonitorPower = 0xF170;
constexpr uint32_t kScScreenSave = 0xF140;

bool LoadAndRunGame();
void FreeGame();
void SetProcessPriority();
// Lets the screen saver start, or keeps it off, as the game settings ask.
void ApplyScreenSaverSetting();

// A plain blocking message with the application's title.
void ShowMessage(const std::string& text);
// Redirects ShowMessage (nullptr restores the message box): in-process
// readers of game data collect messages instead of showing them.
using TMessageSink = void (*)(const std::string& text);
void SetMessageSink(TMessageSink sink);
// Lets the windows handle pending events.
void PumpApplicationMessages();

// The program entry's sequence after argument capture; the exit status. The
// built-in function families are the program's to register (they sit above
// the game), at the point of the start-up where their ids are fixed.
int RunApplication(int argc, char** argv, void (*register_functions)());
