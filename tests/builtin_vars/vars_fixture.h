// A live room made current with the built-in variables registered, code
// compiled and run on its instances, and run-time errors recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/object_table.h"
#include "core/resource_table.h"
#include "core/room.h"
#include "core/room_instances.h"
#include "core/room_table.h"
#include "core/game_state.h"
#include "core/sprite.h"
#include "core/sprite_table.h"
#include "graphics/bitmap.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/value.h"
#include "core/builtin_variables.h"
#include "script/variables.h"
#include "tests/support/state_reset.h"

namespace varstest {

// The recorded texts live in a function-local static, so they persist across tests until SetUp or
// a test clears them.
inline std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}

// Installed as the error window, it appends each text and returns false. Its bool parameter is
// ignored.
inline bool RecordError(const std::string& text, bool) {
  Errors().push_back(text);
  return false;
}

// Default-constructed settings are handed out as the error-settings source.
inline RErrorSettings ShowErrors() { return RErrorSettings{}; }

// A fully opaque w x h sprite with the given origin.
inline int32_t AddSprite(int32_t w, int32_t h, int32_t xorigin, int32_t yorigin, int32_t frames = 1) {
  // Every pixel of every frame is written before BuildMasks, so the masks cover the whole w by h
  // area.
  auto sprite = std::make_unique<CSprite>();
  for (int32_t f = 0; f < frames; ++f) {
    auto frame = std::make_unique<TBitmap32>(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) frame->SetPixel(x, y, 0xFFFFFFFFu);
    sprite->frames.push_back(std::move(frame));
  }
  sprite->frame_count = frames;
  sprite->xorigin = xorigin;
  sprite->yorigin = yorigin;
  sprite->BuildMasks(false, 0, {}, 0, 0);
  // Naming by the current count gives each new sprite a distinct name. The returned value is the
  // sprite's index.
  return SpriteTable().Append(std::move(sprite), "spr" + std::to_string(SpriteTable().Count()));
}

// ok is true only when both compile and run succeed. result holds the value the code left behind.
struct RRun {
  bool ok = false;
  RValue result;
  std::string text;  // the pending error text of a failed compile or run
};

class VarsTest : public ::testing::Test {
 protected:
  // The order matters. The process state is reset and the variables registered first. The error
  // window is then routed to Errors() and the tables cleared. The room is made current and
  // attached to the instance list and collision grid before the object and self_ are added.
  // LastInstanceId 100000 makes self_'s id 100001.
  void SetUp() override {
    ResetProcessState();
    RegisterBuiltinVariables();
    SetErrorWindow(RecordError);
    SetErrorSettingsSource(ShowErrors);
    ResetErrorReporting();
    Errors().clear();
    ClearObjects();
    SpriteTable().Clear();
    ClearRooms();
    GameState.LastInstanceId = 100000;
    GameState.pending_room_change = kRoomChangeNone;
    room_ = std::make_unique<CRoom>();
    GameState.current_room = room_.get();
    SetCurrentRoomInstances(&room_->ScriptInstances());
    UseCollisionGrid(room_.get());
    object_ = AddObject();
    self_ = room_->AddInstance(object_, 0, 0);
  }

  // The room is detached from the collision grid, the instance list and current_room before it is
  // destroyed, so no global is left pointing at it. The default error window is restored last.
  void TearDown() override {
    UseCollisionGrid(nullptr);
    SetCurrentRoomInstances(nullptr);
    GameState.current_room = nullptr;
    room_.reset();
    ClearObjects();
    SpriteTable().Clear();
    ClearRooms();
    GameState.pending_room_change = kRoomChangeNone;
    SetErrorWindow(DefaultErrorWindow());
  }

  // The given instance, or self_, is both self and other. expression compiles the source as one
  // expression instead of statements. A failed run copies CodeErrorText.
  RRun Run(const std::string& source, CInstance* self = nullptr, bool expression = false) {
    RRun run;
    CCode code(source, expression);
    CInstance* s = self ? self : self_;
    run.ok = code.Compile() && ExecuteCode(s, s, &code, run.result);
    if (!run.ok) run.text = CodeErrorText;
    return run;
  }

  // An ASSERT inside this void helper only returns from Exec, so the calling test carries on after
  // recording the failure.
  void Exec(const std::string& source, CInstance* self = nullptr) {
    RRun run = Run(source, self);
    ASSERT_TRUE(run.ok) << source << " -> " << run.text;
  }

  // A failed evaluation is recorded, but the default-constructed result is still returned.
  RValue Eval(const std::string& expression, CInstance* self = nullptr) {
    RRun run = Run(expression, self, true);
    EXPECT_TRUE(run.ok) << expression << " -> " << run.text;
    return run.result;
  }
  double Real(const std::string& expression, CInstance* self = nullptr) { return Eval(expression, self).real; }

  // Direct accessor calls, for flat indices and value kinds code cannot write.
  RValue Get(const std::string& name, int32_t index = 0, CInstance* self = nullptr) {
    RValue v;
    // The name is looked up to its id, and the getter receives the flat index unchanged.
    EXPECT_TRUE(GetInstanceVariable(self ? self : self_, FindBuiltinVariable(name), index, v)) << name;
    return v;
  }
  bool Set(const std::string& name, const RValue& value, int32_t index = 0, CInstance* self = nullptr) {
    return SetInstanceVariable(self ? self : self_, FindBuiltinVariable(name), index, value);
  }

  // Any recorded text that contains the given text counts as a match.
  bool ErrorShown(const std::string& text) const {
    for (const auto& e : Errors())
      if (e.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<CRoom> room_;
  int32_t object_ = -1;
  CInstance* self_ = nullptr;
};

}  // namespace varstest
