// A game in debug mode, written, read and prepared in-process and run by the
// real loop: the debugger pauses, steps, resumes, restarts and ends it while
// its watches and its message view follow the game.
#include "core/events/event_types.h"
#include "core/loop/game_loop.h"
#include "core/loop/game_state.h"
#include "debugger/debugger.h"
#include "debugger/debugger_model.h"
#include "tests/support/fixtures/loop_fixture.h"

namespace {

using looptest::Code;

class DebuggerGame : public looptest::LoopGame {
 protected:
  void TearDown() override {
    StopDebugger();
    LoopGame::TearDown();
  }
  // Pauses the game (as the Pause button does between steps) once the loop
  // has run that many rounds.
  void PauseAfter(int64_t round) {
    on_pump_ = [round](int64_t rounds) {
      if (rounds == round) Debugger().Pause();
    };
  }
};

TEST_F(DebuggerGame, CommandsDriveTheLoopWhileWatchesAndMessagesFollow) {
  game_.debug = true;
  looptest::ObjectBuilder counter;
  counter.On(kEventTypeCreate, 0, Code("global.steps = 0; show_debug_message(\"created\");"));
  counter.On(kEventTypeStep, 0, Code("global.steps += 1; show_debug_message(global.steps);"));
  AddObject("counter", counter);
  Place(AddRoom("r"), 0, 0, 0);
  ASSERT_TRUE(Load());
  ASSERT_TRUE(GameState.debug_mode);
  StartDebugger();
  CDebugger& debugger = Debugger();
  debugger.AddWatch("global.steps * 2");
  debugger.ShowMessages();

  PauseAfter(3);
  Play(1000);
  ASSERT_TRUE(GameState.game_running && GameState.game_paused);
  EXPECT_EQ(debugger.watches.Value(0), "6");
  EXPECT_EQ(debugger.messages_view.text, "created\r\n\r\n1\r\n\r\n2\r\n\r\n3\r\n\r\n");
  EXPECT_TRUE(debugger.IsEnabled(EDebugAction::kStep));

  // One step while paused is exactly one step.
  debugger.Step();
  EXPECT_TRUE(ServeDebugger());
  EXPECT_EQ(debugger.watches.Value(0), "8");
  EXPECT_TRUE(GameState.game_paused);
  EXPECT_FALSE(ServeDebugger());

  // Resuming runs the loop again until the next pause.
  PauseAfter(6);
  debugger.Run();
  EXPECT_TRUE(ServeDebugger());
  EXPECT_TRUE(GameState.game_paused);
  EXPECT_EQ(debugger.watches.Value(0), "14");

  // A restart while paused is carried out by the resumed loop.
  PauseAfter(8);
  debugger.Restart();
  EXPECT_TRUE(ServeDebugger());
  EXPECT_TRUE(GameState.game_paused);
  EXPECT_EQ(debugger.watches.Value(0), "4");
  EXPECT_NE(debugger.messages_view.text.find("7\r\n\r\ncreated\r\n\r\n1\r\n\r\n2\r\n\r\n"), std::string::npos);

  // Closing the debugger window while paused ends the game.
  EXPECT_FALSE(debugger.Close());
  EXPECT_TRUE(ServeDebugger());
  EXPECT_FALSE(GameState.game_running);
  EXPECT_FALSE(debugger.IsEnabled(EDebugAction::kStop));
}

}  // namespace
