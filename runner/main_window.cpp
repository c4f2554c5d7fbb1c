#include "runner/main_window.h"

#include <cstdio>
#include <cstdlib>

#include "core/variables/builtin_variables.h"
#include "core/resources/included_files.h"
#include "core/loading/game_settings.h"
#include "core/loop/run_state.h"
#include "core/loading/game_data_loader.h"
#include "core/loop/game_loop.h"
#include "core/loading/secure_mode.h"
#include "core/loop/step_input_events.h"
#include "core/loading/temp_folder.h"
#include "debugger/debugger.h"
#include "graphics/draw_device.h"
#include "platform/desktop/display_errors.h"
#include "platform/desktop/display_modes.h"
#include "core/loop/desktop_events.h"
#include "core/loop/game_window.h"
#include "platform/files/atomic_file.h"
#include "platform/events/event_pump.h"
#include "platform/desktop/message_box.h"
#include "platform/time/mono_clock.h"
#include "platform/process/process_launch.h"
#include "platform/desktop/sdl_window.h"
#include "platform/text/cp1252.h"
#include "platform/files/self_exe.h"
#include "platform/files/writes_underway.h"
#include "platform/process/end_removals.h"
#include "platform/process/termination.h"
#include "core/variables/script_host.h"
#include "functions/function_families.h"
#include "runner/plugs.h"
#include "script/error_report.h"
#include "sound/sound_engine.h"

static bool LoadAndRunGame();
static int GameEndStatus();

TRunnerForm g_runner_form;

namespace {

// From here on the game window's events reach the game through the loop's
// message processing (the loading window's are left alone).
void ConnectGameWindowEvents() { ConnectGameWindow(platform::WindowId(g_runner_form.window)); }

void DisconnectGameWindowEvents() { DisconnectGameWindow(); }

// A test and debug aid: VANTREL_MAX_STEPS=n ends the game after n steps as
// if it had asked to end, so a headless run of a game that never ends by
// itself still finishes. Unset, the game runs until it ends.
void ApplyStepLimitFromEnvironment() {
  const char* text = std::getenv("VANTREL_MAX_STEPS");
  if (!text || !*text) return;
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (end && *end == '\0' && n >= 0) SetStepLimit(n);
}
}  // namespace

// Lets the windows handle pending events.
static void PumpApplicationMessages() { platform::PumpWindowEvents(); }

void TRunnerForm::FormCreate() {
  left = top = width = height = 0;
  if (!window && platform::WindowSystemInit()) window = platform::WindowCreate(g_application.title, 1, 1);
  if (window) platform::WindowSetPosition(window, 0, 0);
}

void TRunnerForm::Hide() {
  visible = false;
  if (window) platform::WindowHide(window);
}

void TRunnerForm::StartTimerTimer() {
  start_timer_enabled = false;
  Hide();
  PumpApplicationMessages();
  if (!LoadAndRunGame()) {
    // The reason was shown (and written to standard error) where it arose.
    g_application.Terminate(1);
    return;
  }
  if (g_run.debug_mode) {
    // The debugger may hold the game paused; the end check ends the run once
    // the game has stopped.
    end_timer_enabled = true;
    return;
  }
  FreeGame();
  Hide();
  g_application.Terminate(GameEndStatus());
}

void TRunnerForm::EndTimerTimer() {
  if (g_run.game_running) return;
  end_timer_enabled = false;
  FreeGame();
  Hide();
  g_application.Terminate(GameEndStatus());
}

// The exit status of a game that ran: 1, with a line on standard error, when
// an error ended it (Abort in the error window, a fatal error), else 0.
static int GameEndStatus() {
  if (!ErrorAbortUnderway()) return 0;
  // A script or a build server must see that the game did not end as it
  // meant to; the error itself went to standard error when it was reported.
  std::fprintf(stderr, "%s: the game was ended by an error\n", platform::Cp1252ToUtf8(g_application.title).c_str());
  std::fflush(stderr);
  return 1;
}

static bool LoadAndRunGame() {
  try {
    if (!OpenGameData()) return false;
  } catch (...) {
    ShowMessage("Failed to load the game data. File seems corrupted.");
    return false;
  }
  try {
    if (!PrepareGame(g_runner_form.window)) return false;
    // Window messages reach the input handlers through the loop's message
    // processing.
    ConnectGameWindowEvents();
    ApplyStepLimitFromEnvironment();
    // In debug mode the debugger shows beside the game and watches it.
    if (g_run.debug_mode) StartDebugger();
    RunGame();
    return true;
  } catch (...) {
    ShowMessage("Unexpected error occured when running the game.");
    return false;
  }
}

void FreeGame() {
  platform::MarkExitUnderway();
  if (g_run.debug_mode) StopDebugger();
  DisconnectGameWindowEvents();
  ReleaseDevice();
  ShutdownSoundEngine();
  RemoveIncludedFiles();
}

// What the ordinary exit leaves when it cannot run: the display server is
// gone (it ended, or dropped the program's connection: nothing can be shown
// any more and Xlib lets the program go no further), or the end was forced
// (the exit asked for did not come in time, or was asked for again). Either
// comes in the middle of a step (or of the exit), so the files the game was
// writing are left as they were at the end of the last whole step (or as
// before the game opened them), never with part of a step's writes; the
// included files marked for removal and the temporary folder are removed.
// It reads only the fixed tables those modules keep for it: the game's
// thread stands stopped wherever it was, possibly inside the allocator or
// inside the exit that frees the game's own lists.
static void LeaveWhatTheExitWouldLeave() {
  platform::LeaveWritesWhole();
  platform::RemoveKeptPaths();
}

int RunApplication(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) g_application.arguments.push_back(argv[i]);
  // Messages before the game data is opened already carry the program's name.
  std::string exe = platform::SelfExePath();
  size_t slash = exe.rfind('/');
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  if (name.rfind('.') != std::string::npos && name.rfind('.') > 0) name.erase(name.rfind('.'));
  if (!name.empty()) g_application.title = name;
  // Messages of the layers below (the drawing device's) carry it too.
  platform::SetDefaultMessageTitle(g_application.title);
  // Module initialisation: the language's host (the game) and the program's
  // plugs, the secure-mode flag that the file family and the temporary
  // folder read, the temporary folder, the built-in variables (their ids
  // come first), then the built-in function families, whose registration
  // order fixes their ids.
  platform::IgnoreFileSizeSignal();
  platform::InstallTerminationHandlers();
  platform::SetForcedEndAction(LeaveWhatTheExitWouldLeave, g_application.title.c_str());
  platform::SetDisplayLostAction(LeaveWhatTheExitWouldLeave);
  InstallGameScriptHost();
  InstallPlugs();
  SetJoystickReader(platform::ReadJoystick);
  ReadSecureMode();
  CreateTempFolder();
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  // The runner keeps the folder it was started from, except in secure mode:
  // the plain names that mode lets through must land in the game's folder.
  if (g_run.secure_mode && !EnterGameFolder()) {
    ShowMessage("Cannot open the game's folder: in secure mode the game runs only there.");
    g_application.Terminate(1);
  } else if (!platform::WindowSystemInit()) {
    // Without a display the game would run where nobody sees it. The reason
    // goes to standard error only: a box could only be shown on a display
    // that did answer after all, and would hold the failed start open until
    // somebody clicked it.
    // The system's reason is UTF-8; messages are the program's Windows-1252 text.
    platform::WriteMessageToStandardError("", "Cannot open the game window: " +
                                                  platform::Utf8ToCp1252(platform::WindowLastError()));
    g_application.Terminate(1);
  } else {
    g_runner_form.FormCreate();
    // The start: load, prepare and run the game once.
    g_runner_form.StartTimerTimer();
  }
  // Debug mode: while the game is paused the debugger's windows are served
  // here, and what they asked of the loop (resume, one step, end) is carried
  // out outside their event handling; the run ends once the game has stopped.
  while (g_runner_form.end_timer_enabled && !g_application.terminated && !platform::TerminationRequested()) {
    ProcessMessages();
    if (!ServeDebugger()) platform::SleepMicros(10000);
    g_runner_form.EndTimerTimer();
  }
  platform::MarkExitUnderway();
  // A display mode the game set is the desktop's again.
  ResetDisplayMode();
  AttachWindow(nullptr);
  if (g_runner_form.window) platform::WindowDestroy(g_runner_form.window);
  g_runner_form.window = nullptr;
  RemoveTempFolder();
  return g_application.exit_code;
}
