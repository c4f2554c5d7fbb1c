// Game data that would break the world model is refused while loading with
// the loader's one message, never a crash.
#include <gtest/gtest.h>

#include "core/resources/object.h"
#include "core/world/room.h"
#include "core/loading/game_data_loader.h"
#include "base/stream.h"
#include "tests/support/game_writer.h"

namespace {

// Builds an object whose parent field holds the given index into the game's object table; the
// undamaged game at the end passes -1, and that game loads.
std::shared_ptr<CObject> ObjectWithParent(int32_t parent) {
  auto o = std::make_shared<CObject>();
  o->parent = parent;
  return o;
}

TEST(WorldBadData, IsRefusedWithTheResourceError) {
  struct Case {
    const char* what;
    // Each damage edits a default-built GameDesc, so every case breaks exactly one thing in an
    // otherwise empty game.
    void (*damage)(GameDesc&);
  } cases[] = {
      {"parent cycle",
       [](GameDesc& g) {
         // Object 0 names 1 as parent and 1 names 0, so following parents never ends.
         g.objects = {{true, "a", ObjectWithParent(1)}, {true, "b", ObjectWithParent(0)}};
       }},
      {"parent beyond the table", [](GameDesc& g) { g.objects = {{true, "a", ObjectWithParent(5)}}; }},
      {"event number out of range",
       [](GameDesc& g) {
         auto o = std::make_shared<CObject>();
         o->GetOrAddEvent(2, 12)->AddCodeAction("x = 1;");
         g.objects = {{true, "a", o}};
       }},
      {"instance of a missing object",
       [](GameDesc& g) {
         auto r = std::make_shared<CRoom>();
         // The room's only instance record names an object, yet this game's object table is empty.
         r->instance_records = {{0, 0, 3, 100001, ""}};
         g.rooms = {{true, "r", r}};
       }},
      {"mask larger than the data",
       [](GameDesc& g) {
         CStream record;
         record.WriteBoolean(true);
         record.WriteString("s");
         for (int32_t v : {800, 0, 0, 1, 800, 1, 1}) record.WriteInteger(v);  // one 1 x 1 frame
         CStream pixel;
         pixel.WriteInteger(-1);
         record.WriteStream(pixel);
         record.WriteBoolean(false);
         for (int32_t v : {800, 100000, 100000, 0, 0, 0, 0}) record.WriteInteger(v);  // and no bits
         CStream section;
         section.WriteInteger(800);
         section.WriteInteger(1);
         section.WriteCompressedStream(record);
         // These raw bytes fill the sprite section directly, so the mismatch reaches the loader
         // without the writer checking it.
         g.raw_sections[kSectionSprites] = section.Bytes();
       }},
  };
  for (const Case& c : cases) {
    // A fresh game per case keeps one case's damage out of the next.
    GameDesc game;
    c.damage(game);
    std::string message;
    EXPECT_FALSE(ReadGameDataVector(WriteGameData(game), message)) << c.what;
    // Every kind of damage must end in this one message.
    EXPECT_EQ(message, "Error: Error in resource data.") << c.what;
  }
  // The same game without damage loads.
  GameDesc good;
  good.objects = {{true, "a", ObjectWithParent(-1)}};
  std::string message;
  EXPECT_TRUE(ReadGameDataVector(WriteGameData(good), message)) << message;
}

}  // namespace
