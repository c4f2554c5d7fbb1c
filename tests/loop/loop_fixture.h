// Games built with the writer, read and prepared in-process, then run by
// the game loop on a fake clock; every event run is recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/event.h"
#include "core/event_dispatch.h"
#include "core/instance.h"
#include "core/object.h"
#include "core/game_settings.h"
#include "core/room.h"
#include "core/sprite.h"
#include "core/sprite_mask.h"
#include "core/timeline.h"
#include "core/trigger.h"
#include "graphics/bitmap.h"
#include "core/action.h"
#include "script/script.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"

namespace looptest {

// One event as the trace saw it.
struct RFired {
  int32_t object;  // the object of self
  int32_t owner;   // whose event ran (or the time line)
  int32_t type;
  int32_t number;
  int32_t id;
  bool operator==(const RFired&) const = default;
};

// Action builders.
std::unique_ptr<CAction> Code(const std::string& code);
std::unique_ptr<CAction> QuestionCode(const std::string& code, bool is_not = false);
// A function action; args are (kind, text) with kind 0 an expression, 1 a string.
std::unique_ptr<CAction> Call(const std::string& function, std::vector<std::pair<int32_t, std::string>> args = {},
                              bool question = false, bool relative = false);
std::unique_ptr<CAction> Kind(int32_t kind);
std::unique_ptr<CAction> Repeat(const std::string& count);
std::unique_ptr<CAction> AppliesTo(std::unique_ptr<CAction> a, int32_t target);

// An object with the actions for the given events.
class ObjectBuilder {
 public:
  ObjectBuilder& On(int32_t type, int32_t number, std::unique_ptr<CAction> a);
  ObjectBuilder& Parent(int32_t p);
  ObjectBuilder& Sprite(int32_t s);
  ObjectBuilder& Solid(bool s = true);
  ObjectBuilder& Persistent(bool p = true);
  std::shared_ptr<CObject> obj = std::make_shared<CObject>();
};

// A square sprite of size x size whose mask covers it all.
std::shared_ptr<CSprite> SquareSprite(int32_t size);

class LoopGame : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t AddObject(const std::string& name, ObjectBuilder& b);
  // A room of the given speed; instances are added to it with Place.
  int32_t AddRoom(const std::string& name, int32_t speed = 30, bool in_order = true);
  void Place(int32_t room, int32_t object, int32_t x, int32_t y, const std::string& creation_code = "");
  CRoom& RoomRes(int32_t room) { return *game_.rooms[size_t(room)].res; }

  // Reads and prepares the game; false with the message shown.
  bool Load();
  // Loads (unless Load already did) and runs the game for at most steps
  // rounds on the fake clock.
  void Play(int64_t steps);

  // The global variable's value after the run (kind -1 when unset).
  RValue Global(const std::string& name);
  std::string GlobalText(const std::string& name) { return Global(name).str; }
  double GlobalReal(const std::string& name) { return Global(name).real; }

  // Events of one type seen, as (type, number) pairs in order; filtered.
  std::vector<RFired> Fired(int32_t type = -1) const;

  GameDesc game_;
  std::string load_message_;
  std::vector<std::string> errors_;
  // Runs inside every message pump of the loop (with the rounds run so far).
  std::function<void(int64_t)> on_pump_;
  bool loaded_ = false;

 public:
  // The fake clock's time in microseconds; sleeping advances it.
  static int64_t fake_now_;
};

}  // namespace looptest
