// A game in debug mode, written, read and prepared in-process and run by the
// real loop: the debugger pauses, steps, resumes, restarts and ends it while
// its watches and its message view follow the game.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/events/event_types.h"
#include "core/loading/temp_folder.h"
#include "core/loop/game_loop.h"
#include "core/loop/run_state.h"
#include "debugger/debugger.h"
#include "debugger/debugger_model.h"
#include "debugger/debugger_window.h"
#include "platform/events/window_event.h"
#include "tests/support/fixtures/loop_fixture.h"
#include "ui/dialog.h"
#include "ui/modeless.h"
#include "ui/status_bar.h"
#include "ui/string_grid.h"
#include "ui/tool_bar.h"

namespace {

using looptest::Code;

class DebuggerGame : public looptest::LoopGame {
 protected:
  void TearDown() override {
    StopDebugger();
    LoopGame::TearDown();
  }
  // The main window's widgets, as a user works them (null without one).
  template <class W>
  static W* Widget(const char* name) {
    ui::ModelessWindow* window = DebuggerMainWindow();
    return window ? dynamic_cast<W*>(window->Model().Find(name)) : nullptr;
  }
  // Clicks a tool button of the main window, as its windows are served
  // between two steps.
  static void Press(int button) {
    ui::TickModelessWindows();
    ASSERT_TRUE(Widget<ui::ToolBar>("ToolBar1")->Click(button)) << button;
  }
  // Lets the windows follow the game on every message pass, and presses
  // Pause once when the loop has run that many rounds.
  void PauseAfter(int64_t round) {
    on_pump_ = [round, pressed = false](int64_t rounds) mutable {
      ui::TickModelessWindows();
      if (pressed || rounds != round) return;
      pressed = true;
      Press(kPause);
    };
  }
  static constexpr int kRun = 0, kPause = 1, kStep = 2;
};

TEST_F(DebuggerGame, CommandsDriveTheLoopWhileWatchesAndMessagesFollow) {
  game_.debug = true;
  looptest::ObjectBuilder counter;
  counter.On(kEventTypeCreate, 0, Code("global.steps = 0; show_debug_message(\"created\");"));
  counter.On(kEventTypeStep, 0, Code("global.steps += 1; show_debug_message(global.steps);"));
  AddObject("counter", counter);
  Place(AddRoom("r"), 0, 0, 0);
  ASSERT_TRUE(Load());
  ASSERT_TRUE(g_run.debug_mode);
  StartDebugger();
  ASSERT_NE(Widget<ui::ToolBar>("ToolBar1"), nullptr) << "the window needs a display";
  CDebugger& debugger = Debugger();
  debugger.AddWatch("global.steps * 2");
  debugger.ShowMessages();

  PauseAfter(3);
  Play(1000);
  ASSERT_TRUE(g_run.game_running && g_run.game_paused);
  EXPECT_EQ(debugger.watches.Value(0), "6");
  EXPECT_EQ(debugger.messages_view.text, "created\r\n\r\n1\r\n\r\n2\r\n\r\n3\r\n\r\n");
  ui::TickModelessWindows();
  auto* grid = Widget<ui::StringGrid>("WatchGrid");
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cell(0, 1), "global.steps * 2");
  EXPECT_EQ(grid->Cell(1, 1), "6");
  EXPECT_EQ(Widget<ui::StatusBar>("StatusBar")->Text(1), "1 inst");
  EXPECT_FALSE(Widget<ui::ToolBar>("ToolBar1")->buttons[kPause].enabled);

  // One step while paused is exactly one step.
  Press(kStep);
  EXPECT_TRUE(ServeDebugger());
  EXPECT_EQ(debugger.watches.Value(0), "8");
  EXPECT_TRUE(g_run.game_paused);
  EXPECT_FALSE(ServeDebugger());

  // Resuming runs the loop again until the next pause.
  PauseAfter(6);
  Press(kRun);
  EXPECT_TRUE(ServeDebugger());
  EXPECT_TRUE(g_run.game_paused);
  EXPECT_EQ(debugger.watches.Value(0), "14");

  // A restart while paused is carried out by the resumed loop.
  PauseAfter(8);
  debugger.Restart();
  EXPECT_TRUE(ServeDebugger());
  EXPECT_TRUE(g_run.game_paused);
  EXPECT_EQ(debugger.watches.Value(0), "4");
  EXPECT_NE(debugger.messages_view.text.find("7\r\n\r\ncreated\r\n\r\n1\r\n\r\n2\r\n\r\n"), std::string::npos);

  // Closing the debugger window while paused ends the game.
  EXPECT_FALSE(debugger.Close());
  EXPECT_TRUE(ServeDebugger());
  EXPECT_FALSE(g_run.game_running);
  EXPECT_FALSE(debugger.IsEnabled(EDebugAction::kStop));
}

// The window can be made larger, never smaller than it starts: the grid,
// the bars and the value column follow its width, a resize of the real
// window as much as one of the model.
TEST_F(DebuggerGame, TheWindowGrowsWithTheValueColumnAndKeepsItsMinimum) {
  game_.debug = true;
  looptest::ObjectBuilder idle;
  AddObject("idle", idle);
  Place(AddRoom("r"), 0, 0, 0);
  ASSERT_TRUE(Load());
  StartDebugger();
  ui::ModelessWindow* window = DebuggerMainWindow();
  ASSERT_NE(window, nullptr);
  ui::Dialog& form = window->Model();
  EXPECT_TRUE(form.sizeable);
  const int start_w = form.client_width, start_h = form.client_height;
  EXPECT_EQ(std::make_pair(form.min_client_width, form.min_client_height), std::make_pair(start_w, start_h))
      << "276 x 400 with the frame";
  auto* grid = Widget<ui::StringGrid>("WatchGrid");
  EXPECT_EQ(grid->ColWidth(1), 109) << "as designed until the window changes";

  form.Resize(500, 600);
  EXPECT_EQ(grid->rect.w, 500);
  EXPECT_EQ(grid->ColWidth(1), 500 - 136 - 6);
  EXPECT_EQ(Widget<ui::StatusBar>("StatusBar")->rect,
            (ui::Rect{0, 600 - ui::StatusBar::kHeight, 500, ui::StatusBar::kHeight}));
  EXPECT_EQ(grid->rect.y + grid->rect.h, 600 - ui::StatusBar::kHeight);
  EXPECT_EQ(Widget<ui::ToolBar>("ToolBar1")->rect.w, 500);

  form.Resize(100, 100);
  EXPECT_EQ(std::make_pair(form.client_width, form.client_height), std::make_pair(start_w, start_h));
  EXPECT_EQ(grid->ColWidth(1), start_w - 136 - 6);

  // The window system's resize reaches the model through the event pump.
  platform::WindowEvent e;
  e.kind = platform::WindowEventKind::kResized;
  e.window_id = window->WindowId();
  e.width = 400;
  e.height = 450;
  ASSERT_TRUE(ui::DispatchToModelessWindows(e));
  EXPECT_EQ(grid->ColWidth(1), 400 - 136 - 6);
  EXPECT_EQ(form.client_height, 450);
}

// Print hands the file to the spooler after "--", so no name reads as an
// option of it.
TEST(DebuggerPrint, PrintPassesTheFileAfterTheEndOfOptions) {
  const std::filesystem::path bin = std::filesystem::temp_directory_path() / ("fake_lp_" + std::to_string(getpid()));
  std::filesystem::create_directories(bin);
  const std::filesystem::path said = bin / "args";
  {
    std::ofstream lp(bin / "lp");
    lp << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << said.string() << ".part\"\n/bin/mv \""
       << said.string() << ".part\" \"" << said.string() << "\"\n";
  }
  std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", bin.c_str(), 1);
  CreateTempFolder();  // it holds the printed file
  PrintDebugText("x = 1");
  setenv("PATH", saved.c_str(), 1);
  for (int i = 0; i < 500 && !std::filesystem::exists(said); ++i) usleep(10000);
  std::ifstream in(said);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "-t");
  EXPECT_EQ(args[1], "Debug Information");
  EXPECT_EQ(args[2], "--");
  EXPECT_EQ(args[3].substr(args[3].size() - 4), ".txt");
  RemoveTempFolder();
  std::filesystem::remove_all(bin);
}

}  // namespace
