// The debugger as the developer uses it, apart from its windows: the
// watches, the texts of the status bar and of the information views, the
// enabled states of the commands and the commands themselves. The windows
// show what this holds and call its commands with what the user typed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debugger/watch_list.h"

// One information view: a text window made on first use and kept; closing
// it only hides it. The window shows text whenever revision changes.
struct RInfoView {
  std::string caption = "Debug Information";
  std::string text;
  bool made = false;
  bool visible = false;
  uint64_t revision = 0;

  void SetText(std::string value);
  // Makes the view and shows it.
  void Show(const std::string& view_caption);
};

// A view of one instance's variables: it follows an instance id (name
// "##########") or the first instance of an object name (id -1).
struct RLocalView {
  RInfoView view;
  int32_t id = -1;
  std::string name = "##########";
};

// The commands of the debugger, in menu order.
enum class EDebugAction : int32_t {
  kRun,
  kPause,
  kStep,
  kRestart,
  kStop,
  kWatchAdd,
  kWatchChange,
  kWatchDelete,
  kWatchClear,
  kWatchLoad,
  kWatchSave,
  kExecute,
  kSpeed,
  kShowGlobal,
  kShowLocal,
  kShowInstances,
  kShowMessages,
};
constexpr int32_t kDebugActionCount = 17;

// What the menus and tool buttons say about a command; empty for none.
struct RDebugActionText {
  const char* caption;
  const char* hint;
  const char* shortcut;
};
const RDebugActionText& DebugActionText(EDebugAction action);

// At most this many local-variable views are ever made.
constexpr size_t kMaxLocalViews = 100;

class CDebugger {
 public:
  // Refreshes the status texts, the watches and the visible views.
  void UpdateDebugWindows();
  // The status panels and the enabled states, every timer tick.
  void Tick();
  // The messages view (made on first use, not shown) gets the text and an
  // empty line.
  void AppendDebugMessage(const std::string& text);
  bool IsEnabled(EDebugAction action) const;

  // The game commands. Those that must run the loop (resume, step, stop
  // while paused) wait until CarryOutLoopCommand, which the program calls
  // where no window is handling an event; the others act at once.
  void Run();
  void Pause();
  void Step();
  void Restart();
  void Stop();
  // The debugger window's close box: while the game is paused it ends the
  // game; true when the window is only to be hidden.
  bool Close();
  // Carries out the loop command that waits; false when none did.
  bool CarryOutLoopCommand();
  bool LoopCommandWaits() const { return loop_command_ != ELoopCommand::kNone; }

  // The watch commands, row being the grid's row below the header (the
  // empty last row is watches.count()). Empty text adds nothing; Change at
  // the empty row adds.
  void AddWatch(const std::string& expression);
  void ChangeWatch(int32_t row, const std::string& expression);
  void DeleteWatch(int32_t row);
  void ClearWatches();
  // Appends every line of the file as a watch; false (nothing changed)
  // when it cannot be read.
  bool LoadWatches(const std::string& path);
  // Writes the watch file in place of path; false when it cannot be written.
  bool SaveWatches(const std::string& path) const;

  // Runs the code as a program with a temporary instance as self and other;
  // false when it does not compile (its run-time errors stay silent). The
  // text is kept for the next time.
  bool ExecuteCode(const std::string& code);
  const std::string& last_code() const { return last_code_; }
  // The current room's speed as the Set Speed box offers it.
  std::string SpeedText() const;
  // An integer becomes the current room's speed; any other text does nothing.
  void SetSpeed(const std::string& text);

  void ShowGlobalVariables();
  void ShowInstances();
  void ShowMessages();
  // Opens (or reuses a closed) view of one instance by id or object name;
  // null when 100 views are open.
  RLocalView* ShowLocalVariables(const std::string& text);

  CWatchList watches;
  std::string fps_text = "0 fps";
  std::string instances_text = "0 inst";
  std::string mouse_text = "mouse id: ";
  RInfoView global_view, instances_view, messages_view;
  std::vector<std::unique_ptr<RLocalView>> local_views;
  // Changes whenever the watches or the status texts may have changed.
  uint64_t revision = 0;

 private:
  enum class ELoopCommand { kNone, kResume, kStep, kStop };
  void UpdateMouseId();
  ELoopCommand loop_command_ = ELoopCommand::kNone;
  std::string last_code_;
};

// Writes a view's text to a file, each line ended with CR LF; false when it
// cannot be written (the file is then unchanged).
bool SaveViewText(const std::string& path, const std::string& text);
