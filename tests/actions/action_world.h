// A small loaded game whose first room has started, on which actions are
// called through the built-in table as the action runner calls them.
#pragma once

#include <string>
#include <vector>

#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/events/event_context.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "script/function_registry.h"
#include "tests/support/fixtures/loop_fixture.h"

namespace actiontest {

using looptest::Call;
using looptest::Code;
using looptest::ObjectBuilder;

class ActionWorld : public looptest::LoopGame {
 protected:
  // Loads the game and starts its first room (create events run), no step.
  void Start() {
    ASSERT_TRUE(Load()) << load_message_;
    StartGame();
    ASSERT_NE(g_loop.current_room, nullptr);
  }
  CRoom& Room() { return *g_loop.current_room; }
  CInstance& Inst(int32_t i) { return *Room().GetInstance(i); }
  // Calls the action by name with self (and other) as given, the relative
  // choice set as the action runner sets it; gives the handler's result.
  RValue Do(const std::string& name, CInstance* self, std::vector<RValue> args, bool relative = false) {
    int32_t id = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, id)) << name;
    args.resize(8);
    g_event.argument_relative = relative;
    RValue result(0.0);
    GetBuiltinFunction(id)->handler(self, self, int(args.size()), args.data(), result);
    return result;
  }
  double Ask(const std::string& name, CInstance* self, std::vector<RValue> args, bool relative = false) {
    return Do(name, self, std::move(args), relative).real;
  }
  // Error messages seen so far, then forgotten.
  std::vector<std::string> TakeErrors() {
    std::vector<std::string> seen;
    seen.swap(errors_);
    return seen;
  }
};

inline RValue R(double v) { return RValue(v); }
inline RValue S(const char* s) { return RValue(s); }

}  // namespace actiontest
