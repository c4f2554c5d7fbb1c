/*
 * Holds the debugger's state and carries out its commands against the g_run flags. Resume, step
 * and stopping a paused game are only stored in loop_command_; CarryOutLoopCommand performs them
 * later, when the loop may run. Each change of watches or status texts bumps revision, and each
 * view bumps its own, so the windows repaint only on change. UpdateDebugWindows recomputes only
 * the views that are made and visible.
 */
#include "debugger/debugger_model.h"

#include <charconv>

#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/events/event_context.h"
#include "core/world/instance.h"
#include "core/world/instance_commands.h"
#include "core/world/room.h"
#include "debugger/debug_text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/value.h"

namespace {

// Indexed by the EDebugAction value, so entries must stay in enum order, kDebugActionCount of
// them.
constexpr RDebugActionText kActionTexts[kDebugActionCount] = {
    {"&Run", "Run or resume the game", "Ctrl+Alt+R"},
    {"&Pause", "Pause the game", "Ctrl+Alt+P"},
    {"&Step", "Take a single step", "Ctrl+Alt+S"},
    {"R&estart", "Restart the game", "Ctrl+Alt+N"},
    {"Stop", "Ends the game", "Alt+F4"},
    {"&Add", "Add an expression to watch", "Ctrl+A"},
    {"C&hange", "Change the selected watch expression", "Ctrl+H"},
    {"&Delete", "Delete the selected watch expression", "Del"},
    {"&Clear", "Clear all watch expressions", "Ctrl+C"},
    {"&Load ...", "Load the watch expressions from a file", "Ctrl+L"},
    {"Sa&ve ...", "Save the watched expressions to a file", "Ctrl+S"},
    {"&Execute Code ...", "Execute a piece of code", "Ctrl+E"},
    {"&Set Speed ...", "Set the speed of the game", ""},
    {"Show &Global Variables", "Show the most important global variables", ""},
    {"Show &Local Variables", "Show the variables local to an instance", ""},
    {"Show &Instances", "Shows all the instances", ""},
    {"Show &Messages", "", ""},
};

bool Running() { return g_run.game_running; }
bool Paused() { return g_run.game_paused; }

}  // namespace

// No range check: the action must be one of the enum's values.
const RDebugActionText& DebugActionText(EDebugAction action) { return kActionTexts[int32_t(action)]; }

void RInfoView::SetText(std::string value) {
  // Same text leaves revision alone, so the window does not redraw.
  if (value == text) return;
  text = std::move(value);
  ++revision;
}

void RInfoView::Show(const std::string& view_caption) {
  // Show bumps revision even for unchanged text, so a reopened window is refilled.
  made = true;
  visible = true;
  caption = view_caption;
  ++revision;
}

// Reads a whole decimal integer (an optional sign, then digits in the int32
// range); false for any other text.
static bool ParseDebugInteger(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a '-' but not a '+', so a '+' is skipped here. "+12" gives 12, "12a" fails on
  // end, and "" or "+" fails on first == last; an out-of-range number fails on the error code.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return first != last && error == std::errc() && end == last;
}

bool SaveViewText(const std::string& path, const std::string& text) {
  std::string lines = text;
  // Ends the last line unless it already ends in '\n'; empty text is written empty.
  if (!lines.empty() && lines.back() != '\n') lines += "\r\n";
  return platform::WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
}

void CDebugger::UpdateDebugWindows() {
  const CRoom* room = g_loop.current_room;
  fps_text = std::to_string(g_run.fps) + " fps";
  instances_text = std::to_string(room ? room->InstanceCount() : 0) + " inst";
  UpdateMouseId();
  watches.Update();
  // Bumped on every update, so the main window repaints after every step.
  ++revision;
  // Hidden or never-made views are skipped and keep their old text until shown again.
  if (global_view.made && global_view.visible) global_view.SetText(GlobalVariablesText());
  for (auto& local : local_views)
    if (local->view.visible) local->view.SetText(LocalVariablesText(local->id, local->name));
  if (instances_view.made && instances_view.visible) instances_view.SetText(InstancesText());
}

void CDebugger::UpdateMouseId() {
  const int32_t id = InstanceUnderMouse();
  // With no instance under the mouse the label has no number.
  std::string text = id < 0 ? "mouse id: " : "mouse id: " + std::to_string(id);
  if (text == mouse_text) return;
  mouse_text = std::move(text);
  ++revision;
}

void CDebugger::Tick() { UpdateMouseId(); }

void CDebugger::AppendDebugMessage(const std::string& text) {
  // Made with its caption but left hidden, so messages gather before the view is first shown.
  if (!messages_view.made) {
    messages_view.made = true;
    messages_view.caption = "Messages";
  }
  // Only the end grows: the window appends what it has not shown yet.
  messages_view.text += text + "\r\n\r\n";
  ++messages_view.revision;
}

bool CDebugger::IsEnabled(EDebugAction action) const {
  switch (action) {
    case EDebugAction::kRun:
    case EDebugAction::kStep:
      // Run and step only make sense for a running, paused game; actions not listed stay enabled.
      return Running() && Paused();
    case EDebugAction::kPause:
      return Running() && !Paused();
    case EDebugAction::kRestart:
    case EDebugAction::kStop:
      return Running();
    default:
      return true;
  }
}

void CDebugger::Run() {
  // Stored, not done: resuming runs the loop, so it waits for CarryOutLoopCommand.
  if (Running() && Paused()) loop_command_ = ELoopCommand::kResume;
}

void CDebugger::Pause() {
  // Pausing acts at once.
  if (Running() && !Paused()) PauseGame();
}

void CDebugger::Step() {
  if (Running() && Paused()) loop_command_ = ELoopCommand::kStep;
}

void CDebugger::Restart() {
  if (!Running()) return;
  RequestGameRestart();
  // A paused loop must run again to carry the restart out.
  if (Paused()) loop_command_ = ELoopCommand::kResume;
}

void CDebugger::Stop() {
  if (!Running()) return;
  // Ending a paused game runs its end events: that waits for the loop's turn.
  if (Paused())
    loop_command_ = ELoopCommand::kStop;
  else
    StopGame();
}

bool CDebugger::Close() {
  // If the game is not paused, running or not, the window only hides; while paused, a stop is
  // queued instead.
  if (!Paused()) return true;
  loop_command_ = ELoopCommand::kStop;
  return false;
}

bool CDebugger::CarryOutLoopCommand() {
  const ELoopCommand command = loop_command_;
  // Cleared before acting, so each command runs at most once, and a command is dropped if the game
  // has stopped.
  loop_command_ = ELoopCommand::kNone;
  if (command == ELoopCommand::kNone || !Running()) return false;
  // Resume acts only while still paused.
  if (command == ELoopCommand::kResume && Paused())
    RunGame();
  else if (command == ELoopCommand::kStep)
    StepGame();
  else if (command == ELoopCommand::kStop)
    StopGame();
  return true;
}

void CDebugger::AddWatch(const std::string& expression) {
  if (expression.empty()) return;
  watches.Append(expression);
  UpdateDebugWindows();
}

void CDebugger::ChangeWatch(int32_t row, const std::string& expression) {
  // The empty last row has index count, so a change there is an add.
  if (row == watches.count()) {
    AddWatch(expression);
    return;
  }
  watches.Change(row, expression);
  UpdateDebugWindows();
}

void CDebugger::DeleteWatch(int32_t row) {
  watches.Delete(row);
  // No re-evaluation is needed: the revision bump alone repaints the grid.
  ++revision;
}

void CDebugger::ClearWatches() {
  watches.Clear();
  ++revision;
}

bool CDebugger::LoadWatches(const std::string& path) {
  std::vector<uint8_t> bytes;
  // A folder is refused before reading; on failure the watches stay as they were.
  if (platform::IsFolder(path) || !platform::ReadWholeFile(path, bytes)) return false;
  // Appends after the existing watches rather than replacing them.
  for (const std::string& line : CWatchList::FileLines(std::string(bytes.begin(), bytes.end())))
    watches.Append(line);
  UpdateDebugWindows();
  return true;
}

bool CDebugger::SaveWatches(const std::string& path) const {
  const std::string text = watches.FileText();
  return platform::WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool CDebugger::ExecuteCode(const std::string& code) {
  // Kept even when empty or failing, so the dialog offers it again next time.
  last_code_ = code;
  if (code.empty()) return true;
  REventContextKeeper keep_context;
  CCode compiled(code, false);
  if (!compiled.Compile()) {
    // Resetting the latch after a compile failure, and after a failing run below, leaves no error
    // of this code latched.
    g_errors.code_error_latched = false;
    return false;
  }
  CInstance temp(0, 0, 0, 0);
  RValue result;
  if (!TryExecuteCode(&temp, &temp, &compiled, result)) g_errors.code_error_latched = false;
  return true;
}

std::string CDebugger::SpeedText() const {
  // Empty without a room.
  return g_loop.current_room ? std::to_string(g_loop.current_room->speed) : "";
}

void CDebugger::SetSpeed(const std::string& text) {
  int32_t speed = 0;
  // Without a room or with a non-integer text nothing changes.
  if (ParseDebugInteger(text, speed) && g_loop.current_room) g_loop.current_room->speed = speed;
}

void CDebugger::ShowGlobalVariables() {
  global_view.Show("Global Variables");
  UpdateDebugWindows();
}

void CDebugger::ShowInstances() {
  instances_view.Show("All Instances");
  UpdateDebugWindows();
}

void CDebugger::ShowMessages() {
  messages_view.Show("Messages");
  UpdateDebugWindows();
}

RLocalView* CDebugger::ShowLocalVariables(const std::string& text) {
  RLocalView* local = nullptr;
  // The first hidden view in vector order is reused before any new one is made; at kMaxLocalViews
  // with none hidden, null is returned.
  for (auto& candidate : local_views)
    if (!candidate->view.visible) {
      local = candidate.get();
      break;
    }
  if (!local) {
    if (local_views.size() >= kMaxLocalViews) return nullptr;
    local_views.push_back(std::make_unique<RLocalView>());
    local = local_views.back().get();
  }
  // "12" follows id 12; "player" fails to parse and follows the first instance of that object, id
  // -1.
  if (ParseDebugInteger(text, local->id)) {
    local->name = "##########";
  } else {
    local->id = -1;
    local->name = text;
  }
  // The caption repeats the text as typed.
  local->view.Show("Local Variables for " + text);
  UpdateDebugWindows();
  return local;
}
