// A small world for the tests: sprites made from drawn frames, objects, and a
// live room made current, with run-time errors recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/instance_ops.h"
#include "core/object.h"
#include "core/object_table.h"
#include "core/path.h"
#include "core/path_table.h"
#include "core/resource_table.h"
#include "core/room.h"
#include "core/room_table.h"
#include "core/instance_commands.h"
#include "core/game_state.h"
#include "core/sprite.h"
#include "core/sprite_table.h"
#include "graphics/bitmap.h"
#include "script/error_report.h"
#include "tests/support/state_reset.h"

// Function-local static, so one list outlives each test; WorldTest::SetUp clears it.
inline std::vector<std::string>& RecordedErrors() {
  static std::vector<std::string> errors;
  return errors;
}

// Error window installed by SetUp: it only records the text, ignores the flag and returns false.
inline bool RecordWorldError(const std::string& text, bool) {
  RecordedErrors().push_back(text);
  return false;
}

inline RErrorSettings ShowWorldErrors() { return RErrorSettings{}; }

// A sprite of w x h pixels whose opaque pixels are those solid(x, y) picks,
// with a precise mask (automatic box) and the given origin.
inline int32_t AddTestSprite(int32_t w, int32_t h, int32_t xorigin, int32_t yorigin,
                             const std::function<bool(int32_t, int32_t)>& solid = nullptr) {
  auto sprite = std::make_unique<CSprite>();
  auto frame = std::make_unique<TBitmap32>(w, h);
  // Pixels that solid picks get 0xFFFFFFFF; with no predicate every pixel is set.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (!solid || solid(x, y)) frame->SetPixel(x, y, 0xFFFFFFFFu);
  sprite->frames.push_back(std::move(frame));
  sprite->frame_count = 1;
  sprite->xorigin = xorigin;
  sprite->yorigin = yorigin;
  // Masks are built only after the frame and origin are set, so they cover the drawn pixels.
  sprite->BuildMasks(false, 0, {}, 0, 0);
  // The next index is read before Append only to name the sprite, as spr0, spr1 and so on;
  // Append's return value is what callers use.
  const int32_t index = SpriteTable().Count();
  return SpriteTable().Append(std::move(sprite), "spr" + std::to_string(index));
}

inline int32_t AddTestObject(int32_t sprite, bool solid = false, int32_t parent = -1, int32_t depth = 0) {
  const int32_t index = AddObject();
  CObject* o = GetObject(index);
  o->sprite = sprite;
  o->solid = solid;
  o->parent = parent;
  o->depth = depth;
  return index;
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetErrorWindow(RecordWorldError);
    SetErrorSettingsSource(ShowWorldErrors);
    ResetErrorReporting();
    RecordedErrors().clear();
    ClearObjects();
    SpriteTable().Clear();
    ClearPaths();
    ClearRooms();
    SetBroadPhaseEnabled(true);
    SetInstanceEventHook(nullptr);
    // Instance ids restart at 100000 and tile ids at 10000000 each test, so ids seen in one test
    // do not depend on earlier ones.
    GameState.LastInstanceId = 100000;
    GameState.LastTileId = 10000000;
    GameState.pending_room_change = kRoomChangeNone;
    room_ = std::make_unique<CRoom>();
    GameState.current_room = room_.get();
    // The collision grid is tied to this room; TearDown detaches it before the room is freed.
    UseCollisionGrid(room_.get());
  }

  void TearDown() override {
    UseCollisionGrid(nullptr);
    GameState.current_room = nullptr;
    room_.reset();
    ClearObjects();
    SpriteTable().Clear();
    ClearPaths();
    ClearRooms();
    // Restores the default error window, so errors are no longer recorded after the test.
    SetErrorWindow(DefaultErrorWindow());
  }

  CInstance* Add(int32_t object, double x, double y) { return room_->AddInstance(object, x, y); }

  // True if any recorded message contains text as a substring, so callers may pass only part of a
  // message.
  bool ErrorShown(const std::string& text) const {
    for (const auto& e : RecordedErrors())
      if (e.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<CRoom> room_;
};
