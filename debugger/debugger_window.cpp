/*
 * Puts the debugger model on screen in a main window and in one text window per information view.
 * CDebugWindow holds the menus, tool bar, watch grid and status bar; every menu item and button
 * calls Run, which forwards to the model and then calls Sync. Sync copies enabled states, repaints
 * watches and status when the model's revision changed, and syncs every CInfoWindow, each of which
 * follows one RInfoView. The main window lives in a function-local static, made by
 * ShowDebuggerWindow and destroyed by CloseDebuggerWindows.
 */
#include "debugger/debugger_window.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/loading/temp_folder.h"
#include "debugger/debugger_icons.h"
#include "debugger/debugger_model.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/desktop/message_box.h"
#include "platform/time/mono_clock.h"
#include "platform/process/process_launch.h"
#include "ui/dialog.h"
#include "ui/input_box.h"
#include "ui/line_view.h"
#include "ui/menu_bar.h"
#include "ui/modeless.h"
#include "ui/status_bar.h"
#include "ui/string_grid.h"
#include "ui/tool_bar.h"
#include "windows/file_dialog.h"

namespace {

constexpr int kClientWidth = 260;
constexpr int kClientHeight = 344;  // below the menu bar
// The window's smallest outer size, 276 x 400, less the frame of its
// border (8 pixels across, 36 down with the caption): the size it starts at.
constexpr int kMinWidth = 276, kMinHeight = 400;
constexpr int kFrameWidth = 16, kFrameHeight = 36;
// The value column takes what the expression column leaves of the grid,
// less this.
constexpr int kValueColumnSlack = 6;
constexpr int kToolBarHeight = 28;
constexpr int kInfoWidth = 296;
constexpr int kInfoHeight = 518;
// 50,000 microseconds is 50 ms between model ticks.
constexpr int64_t kTimerMicros = 50000;
const char kFileFilter[] = "Text Files|*.txt|All Files|*.*";
const char kDefaultExtension[] = ".txt";

// The save dialog's name with the default extension when none was typed,
// or empty when the user cancelled or would not replace an existing file.
std::string AskSavePath() {
  std::string path = ShowSaveFileDialog(kFileFilter, "");
  if (path.empty()) return path;
  const size_t slash = path.rfind('/');
  // The dot is searched after the last '/', so "/a.b/watch" becomes "/a.b/watch.txt" while
  // "notes.log" is kept.
  if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) path += kDefaultExtension;
  // Answering No returns empty, so nothing is written.
  if (platform::PathExists(path) &&
      !platform::AskYesNo("Confirm Save As", path + " already exists.\nDo you want to replace it?"))
    return {};
  return path;
}

void SaveViewAs(const std::string& text) {
  const std::string path = AskSavePath();
  if (!path.empty() && !SaveViewText(path, text)) ShowMessage("Cannot create file \"" + path + "\".");
}

}  // namespace

// Hands the text to the print spooler (lp) through a file of the run's
// temporary folder, which lp reads before the run ends: one copy on the
// default printer, with the spooler's own page margins.
void PrintDebugText(const std::string& text) {
  // An empty temporary name counts as a failed write.
  const std::string file = TempFileName(".txt");
  const bool written = !file.empty() && platform::WriteScratchFileAtomically(
                                            file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // "--" ends lp's options, so a file name starting with '-' is not read as one; "-t" sets the job
  // title. The same message covers a failed write and a failed start.
  if (!written || !platform::SpawnProgram("lp", {"-t", "Debug Information", "--", file}, "", false))
    ShowMessage("Cannot print: the print spooler (lp) cannot be started.");
}

namespace {

// One information view in a window of its own: a tool bar with Save and
// Print over the text in a fixed-pitch font.
class CInfoWindow {
 public:
  // append_only is for the messages view, whose text only grows at its end.
  CInfoWindow(RInfoView& view, bool append_only) : view_(view), append_only_(append_only) {
    form_.caption = view.caption;
    form_.client_width = kInfoWidth;
    form_.client_height = kInfoHeight;
    form_.stay_on_top = true;
    auto* tools = form_.Add(std::make_unique<ui::ToolBar>("ToolBar"));
    tools->rect = {0, 0, kInfoWidth, kToolBarHeight};
    // The lambda reads view_.text when clicked, so it saves the text as it is then.
    ui::ToolButton& save = tools->AddButton(nullptr, "Save the information", [this] { SaveViewAs(view_.text); });
    save.draw_icon = DrawSaveIcon;
    tools->AddSeparator();
    ui::ToolButton& print = tools->AddButton(nullptr, "Print the information", [this] { PrintDebugText(view_.text); });
    print.draw_icon = DrawPrintIcon;
    text_ = form_.Add(std::make_unique<ui::LineView>("InfoMemo"));
    text_->rect = {0, kToolBarHeight, kInfoWidth, kInfoHeight - kToolBarHeight};
    text_->font = ui::FontSpec::FromPoints("Courier New", 10);
    // Closing only hides the view.
    window_.on_end = [this](ui::Dialog&) { view_.visible = false; };
  }

  // Opens, closes and refreshes the window as the view says.
  void Sync() {
    if (view_.visible && !window_.IsOpen()) {
      form_.caption = view_.caption;
      // If showing fails, the text is left alone; the next Sync tries again because
      // shown_revision_ did not change.
      if (!window_.Show()) return;
    } else if (!view_.visible && window_.IsOpen()) {
      window_.Close();
    }
    if (shown_revision_ == view_.revision) return;
    shown_revision_ = view_.revision;
    if (append_only_) {
      // Only the part past appended_ goes to the window, so earlier messages are not redrawn.
      text_->AppendText(std::string_view(view_.text).substr(appended_));
      appended_ = view_.text.size();
    } else {
      text_->SetText(view_.text);
    }
    window_.Paint();
  }
  void Close() { window_.Close(); }
  ui::ModelessWindow& Window() { return window_; }
  ui::LineView& Text() { return *text_; }

 private:
  RInfoView& view_;
  bool append_only_;
  ui::Dialog form_;
  ui::LineView* text_ = nullptr;
  // Declared after form_ because it is built from form_; members are built in declaration order.
  ui::ModelessWindow window_{form_};
  // No view's revision starts at ~0, so the first Sync always fills the text.
  uint64_t shown_revision_ = ~uint64_t(0);
  size_t appended_ = 0;
};

// The debugger's main window: menus, tool bar, the watch grid and the
// status bar over the model.
class CDebugWindow {
 public:
  explicit CDebugWindow(CDebugger& model) : model_(model) {
    form_.caption = "Debug Information";
    form_.client_width = kClientWidth;
    // The client height includes the menu bar, which the layout places above everything.
    form_.client_height = ui::MenuBar::kHeight + kClientHeight;
    form_.left = form_.top = 10;
    form_.stay_on_top = true;
    form_.sizeable = true;
    form_.min_client_width = kMinWidth - kFrameWidth;
    form_.min_client_height = kMinHeight - kFrameHeight;
    BuildMenus();
    BuildToolBar();
    BuildGrid();
    status_ = form_.Add(std::make_unique<ui::StatusBar>("StatusBar"));
    status_->rect = {0, form_.client_height - ui::StatusBar::kHeight, kClientWidth, ui::StatusBar::kHeight};
    // Panels 0, 1 and 2 hold the fps, instance count and mouse id, the indices
    // ShowWatchesAndStatus writes.
    for (int width : {60, 60, 200}) status_->AddPanel(width);
    form_.on_resize = [this] { FormResize(); };
    window_.on_tick = [this](ui::Dialog&) { Tick(); };
    // The result is ignored: the window closes either way, and while paused a stop is queued.
    window_.on_end = [this](ui::Dialog&) { model_.Close(); };
  }

  void Show() {
    window_.Show();
    Sync();
  }
  void Close() {
    window_.Close();
    // The information windows close with the main one.
    for (auto* views : {&info_windows_, &local_windows_})
      for (auto& w : *views) w->Close();
  }
  ui::ModelessWindow& Window() { return window_; }

  // Brings the windows up to what the model holds; repaints what changed.
  void Sync() {
    UpdateActionStates();
    if (shown_revision_ != model_.revision) {
      shown_revision_ = model_.revision;
      ShowWatchesAndStatus();
      window_.Paint();
    }
    // Information windows follow their own revisions, so they are synced on every pass.
    SyncInfoWindows();
  }

 private:
  struct RAction {
    ui::MenuItem* item = nullptr;
    ui::ToolButton* button = nullptr;
  };

  void Run(EDebugAction action) {
    switch (action) {
      case EDebugAction::kRun: model_.Run(); break;
      case EDebugAction::kPause: model_.Pause(); break;
      case EDebugAction::kStep: model_.Step(); break;
      case EDebugAction::kRestart: model_.Restart(); break;
      case EDebugAction::kStop: model_.Stop(); break;
      case EDebugAction::kWatchAdd: AddWatch(); break;
      case EDebugAction::kWatchChange: ChangeWatch(); break;
      case EDebugAction::kWatchDelete: model_.DeleteWatch(SelectedWatch()); break;
      case EDebugAction::kWatchClear: model_.ClearWatches(); break;
      case EDebugAction::kWatchLoad: LoadWatches(); break;
      case EDebugAction::kWatchSave: SaveWatches(); break;
      case EDebugAction::kExecute: ExecuteCode(); break;
      case EDebugAction::kSpeed: SetSpeed(); break;
      case EDebugAction::kShowGlobal: model_.ShowGlobalVariables(); break;
      case EDebugAction::kShowLocal: ShowLocal(); break;
      case EDebugAction::kShowInstances: model_.ShowInstances(); break;
      case EDebugAction::kShowMessages: model_.ShowMessages(); break;
    }
    // Syncs at once, so enabled states and texts follow the command without waiting for the timer.
    Sync();
  }

  void BuildMenus() {
    auto* bar = form_.Add(std::make_unique<ui::MenuBar>("MainMenu1"));
    bar->rect = {0, 0, kClientWidth, ui::MenuBar::kHeight};
    // Numbers are EDebugAction values and -1 is a separator, so Run holds run, pause, step, a
    // separator, restart, stop.
    const std::vector<std::pair<const char*, std::vector<int>>> menus = {
        {"&Run", {0, 1, 2, -1, 3, 4}},
        {"&Watch", {5, 6, 7, 8, -1, 9, 10}},
        {"&Tools", {11, 12, -1, 13, 14, 15, 16}},
    };
    for (const auto& [title, entries] : menus) {
      ui::Menu& menu = bar->AddMenu(title);
      for (int entry : entries) {
        if (entry < 0) {
          bar->AddSeparator(menu);
          continue;
        }
        const auto action = EDebugAction(entry);
        const RDebugActionText& text = DebugActionText(action);
        // actions_ is indexed by the same value, so UpdateActionStates can enable the item.
        actions_[size_t(entry)].item =
            &bar->AddItem(menu, text.caption, ui::ParseShortcut(text.shortcut), [this, action] { Run(action); });
      }
    }
    bar->Install();
  }

  void BuildToolBar() {
    tools_ = form_.Add(std::make_unique<ui::ToolBar>("ToolBar1"));
    tools_->rect = {0, ui::MenuBar::kHeight, kClientWidth, kToolBarHeight};
    // Load, save and the tool commands get no button; their button pointer stays null.
    for (int entry : {0, 1, 2, 3, 4, -1, 5, 6, 7, 8}) {
      if (entry < 0) {
        tools_->AddSeparator();
        continue;
      }
      const auto action = EDebugAction(entry);
      // The Stop button says it in its own words.
      const char* hint = action == EDebugAction::kStop ? "End the game" : DebugActionText(action).hint;
      ui::ToolButton& button = tools_->AddButton(nullptr, hint, [this, action] { Run(action); });
      button.draw_icon = [action](ui::Canvas& cv, const ui::Rect& box, bool enabled) {
        DrawDebugActionIcon(action, cv, box, enabled);
      };
      actions_[size_t(entry)].button = &button;
    }
  }

  void BuildGrid() {
    grid_ = form_.Add(std::make_unique<ui::StringGrid>("WatchGrid"));
    const int top = ui::MenuBar::kHeight + kToolBarHeight;
    grid_->rect = {0, top, kClientWidth, form_.client_height - top - ui::StatusBar::kHeight};
    grid_->SetColCount(2);
    grid_->SetColWidth(0, 136);
    grid_->SetColWidth(1, 109);
    // Row 0 is the header and row 1 the empty row for a new watch, which starts selected.
    grid_->SetRowCount(2);
    grid_->SetCell(0, 0, "Expression");
    grid_->SetCell(1, 0, "Value");
    grid_->SetRow(1);
    // Double-click edits the selected watch, or adds one on the empty row.
    grid_->on_double_click = [this] { Run(EDebugAction::kWatchChange); };
  }

  // The bars keep to the window's width, the grid fills what is left, and
  // the value column widens or narrows with it.
  void FormResize() {
    const int w = form_.client_width, h = form_.client_height;
    if (ui::Widget* bar = form_.Find("MainMenu1")) bar->rect.w = w;
    tools_->rect.w = w;
    const int top = ui::MenuBar::kHeight + kToolBarHeight;
    // Clamped at 0 when the window is shorter than the bars.
    grid_->rect = {0, top, w, std::max(h - top - ui::StatusBar::kHeight, 0)};
    // At width 300 the value column gets 300 - 136 - 6 = 158, never less than kMinColWidth.
    grid_->SetColWidth(1, std::max(w - grid_->ColWidth(0) - kValueColumnSlack, ui::StringGrid::kMinColWidth));
    status_->rect = {0, h - ui::StatusBar::kHeight, w, ui::StatusBar::kHeight};
  }

  // The watch of the selected row; the empty last row when none is.
  int32_t SelectedWatch() const {
    const int row = grid_->Row();
    // Row 1 is watch 0; row 0 or no selection gives count, the empty row.
    return row < 1 ? model_.watches.count() : row - 1;
  }

  void AddWatch() {
    std::string text;
    // Cancelling adds nothing; empty text is dropped by the model.
    if (ui::InputQuery("Provide an expression.", "Please type in the expression", text)) model_.AddWatch(text);
  }

  void ChangeWatch() {
    const int32_t watch = SelectedWatch();
    if (watch >= model_.watches.count()) {
      AddWatch();
      return;
    }
    std::string text = model_.watches.Expression(watch);
    if (ui::InputQuery("Provide an expression.", "Please type in the expression", text))
      model_.ChangeWatch(watch, text);
  }

  void LoadWatches() {
    const std::string path = ShowOpenFileDialog(kFileFilter, "");
    if (!path.empty() && !model_.LoadWatches(path)) ShowMessage("Cannot open file \"" + path + "\".");
  }

  void SaveWatches() {
    const std::string path = AskSavePath();
    if (!path.empty() && !model_.SaveWatches(path)) ShowMessage("Cannot create file \"" + path + "\".");
  }

  void ExecuteCode() {
    std::string code = model_.last_code();
    // Only a compile error shows a message; run-time errors stay silent.
    if (ui::InputQuery("Execute some code.", "Please type in the code", code) && !model_.ExecuteCode(code))
      ShowMessage("COMPILE ERROR");
  }

  void SetSpeed() {
    std::string text = model_.SpeedText();
    if (ui::InputQuery("Changing Game Speed.", "Please provide the new speed", text)) model_.SetSpeed(text);
  }

  void ShowLocal() {
    std::string text;
    if (ui::InputQuery("Showing Local Variables.", "Please provide the instance id or object name.", text))
      model_.ShowLocalVariables(text);
  }

  // The 50 ms timer: the mouse id and the enabled states; every pass also
  // shows what the steps changed.
  void Tick() {
    const int64_t now = platform::MonotonicMicros();
    // A reading earlier than the last also counts as due, so a clock step back cannot stall the
    // timer.
    if (now - last_timer_ >= kTimerMicros || now < last_timer_) {
      last_timer_ = now;
      model_.Tick();
      UpdateActionStates();
    }
    // Sync runs on every pass, not only every 50 ms, so steps show at once.
    Sync();
  }

  void UpdateActionStates() {
    // Every action is checked; null items or buttons are skipped.
    for (size_t i = 0; i < actions_.size(); ++i) {
      const bool enabled = model_.IsEnabled(EDebugAction(i));
      if (actions_[i].item) actions_[i].item->enabled = enabled;
      if (actions_[i].button) actions_[i].button->enabled = enabled;
    }
  }

  void ShowWatchesAndStatus() {
    const int32_t count = model_.watches.count();
    // Rows: the header, one per watch, then the empty row.
    grid_->SetRowCount(count + 2);
    for (int32_t i = 0; i < count; ++i) {
      grid_->SetCell(0, i + 1, model_.watches.Expression(i));
      grid_->SetCell(1, i + 1, model_.watches.Value(i));
    }
    // Cleared because after a delete the last row may still hold an old watch.
    grid_->SetCell(0, count + 1, "");
    grid_->SetCell(1, count + 1, "");
    status_->SetText(0, model_.fps_text);
    status_->SetText(1, model_.instances_text);
    status_->SetText(2, model_.mouse_text);
  }

  void SyncInfoWindows() {
    // Made on the first Sync in a fixed order; only the messages window appends.
    if (info_windows_.empty()) {
      info_windows_.push_back(std::make_unique<CInfoWindow>(model_.global_view, false));
      info_windows_.push_back(std::make_unique<CInfoWindow>(model_.instances_view, false));
      info_windows_.push_back(std::make_unique<CInfoWindow>(model_.messages_view, true));
    }
    // Local windows pair with local_views by index; the model only appends or reuses views, so
    // index i keeps the same view. Each view lives in its own heap object, so the reference held
    // stays valid as the vector grows.
    while (local_windows_.size() < model_.local_views.size())
      local_windows_.push_back(std::make_unique<CInfoWindow>(model_.local_views[local_windows_.size()]->view, false));
    for (auto* views : {&info_windows_, &local_windows_})
      for (auto& w : *views) w->Sync();
  }

  CDebugger& model_;
  ui::Dialog form_;
  ui::ToolBar* tools_ = nullptr;
  ui::StringGrid* grid_ = nullptr;
  ui::StatusBar* status_ = nullptr;
  std::array<RAction, kDebugActionCount> actions_;
  ui::ModelessWindow window_{form_};
  std::vector<std::unique_ptr<CInfoWindow>> info_windows_, local_windows_;
  uint64_t shown_revision_ = ~uint64_t(0);
  int64_t last_timer_ = 0;
};

std::unique_ptr<CDebugWindow>& TheWindow() {
  static std::unique_ptr<CDebugWindow> window;
  return window;
}

}  // namespace

void ShowDebuggerWindow(CDebugger& debugger) {
  auto& window = TheWindow();
  // Made on the first call only; later calls show the same window again.
  if (!window) window = std::make_unique<CDebugWindow>(debugger);
  window->Show();
}

void RefreshDebuggerWindows() {
  // Does nothing before the first show or after CloseDebuggerWindows.
  if (TheWindow()) TheWindow()->Sync();
}

ui::ModelessWindow* DebuggerMainWindow() { return TheWindow() ? &TheWindow()->Window() : nullptr; }

void CloseDebuggerWindows() {
  if (TheWindow()) TheWindow()->Close();
  // Destroyed after closing, so the next ShowDebuggerWindow builds a fresh window.
  TheWindow().reset();
}
