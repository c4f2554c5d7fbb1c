// What every built-in and statement that takes an instance id (where an
// object index may stand too) answers for a live, a destroyed (this step and
// an earlier one), a deactivated and a never-made id, and for object indices,
// run by games in the real interpreter and loop. Then the same targets kept
// right across room changes with a persistent instance, a saved game loaded
// again and instance ids wrapping at the top of their range.
#include <filesystem>
#include <random>

#include "core/loop/run_state.h"
#include "tests/support/fixtures/loop_fixture.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0, kStep = 3, kOther = 7, kRoomStart = 4;

// nm(v): a short name for an id the test made, "-" for noone.
constexpr const char* kNameScript = R"(
  var v; v = argument0;
  if (v == noone) return "-";
  if (v == global.L) return "L";
  if (v == global.D) return "D";
  if (v == global.F) return "F";
  if (v == global.V) return "V";
  if (v == global.B) return "B";
  if (v == global.P) return "P";
  if (v == global.K) return "K";
  return string(v);)";

// chk(T), run by the probe P: one line of what each built-in answers for T.
// The instances sit at x = 40 (L), 104 (D), 168 (V) and 232 (B), y = 0.
constexpr const char* kCheckScript = R"(
  var t, s, i, px, n;
  t = argument0;
  s = string(instance_exists(t)) + string(instance_number(t));
  s += " find:" + nm(instance_find(t, 0)) + nm(instance_find(t, 1));
  s += " dist:" + string(round(distance_to_object(t)));
  s += " place:";
  for (i = 0; i < 4; i += 1) { px = 40 + 64 * i; s += string(place_meeting(px, 0, t)); }
  s += " pos:";
  for (i = 0; i < 4; i += 1) { px = 40 + 64 * i; s += string(position_meeting(px + 1, 1, t)); }
  s += " point:";
  for (i = 0; i < 4; i += 1) { px = 40 + 64 * i; s += nm(collision_point(px + 1, 1, t, false, false)); }
  s += " ipos:";
  for (i = 0; i < 4; i += 1) { px = 40 + 64 * i; s += nm(instance_position(px + 1, 1, t)); }
  s += " iplace:";
  for (i = 0; i < 4; i += 1) { px = 40 + 64 * i; s += nm(instance_place(px, 0, t)); }
  s += " rect:" + nm(collision_rectangle(0, 0, 300, 15, t, false, false));
  s += " circle:" + nm(collision_circle(47, 8, 4, t, false, false));
  s += " line:" + nm(collision_line(0, 8, 300, 8, t, true, false));
  s += " ellipse:" + nm(collision_ellipse(226, 0, 250, 15, t, false, false));
  s += " near:" + nm(instance_nearest(0, 0, t)) + nm(instance_furthest(0, 0, t));
  global.wv = "";
  with (t) global.wv += nm(id);
  s += " with:" + global.wv;
  s += " x:" + string(t.x);
  mp_grid_clear_all(global.grid);
  mp_grid_add_instances(global.grid, t, false);
  s += " grid:";
  for (i = 1; i < 8; i += 2) s += string(mp_grid_path(global.grid, global.path, (i - 1) * 32 + 16, 16, (i + 1) * 32 + 16, 16, false));
  t.tag = 1;
  global.wv = "";
  with (all) if (tag) { global.wv += nm(id); tag = 0; }
  s += " write:" + global.wv;
  return s;)";

// act(): the names of the active instances the test made, in list order.
constexpr const char* kActiveScript = R"(
  global.wv = "";
  with (all) if (object_index != ctl) global.wv += nm(id);
  return global.wv;)";

constexpr const char* kGlobals =
    "global.L = -100; global.D = -100; global.F = -100; global.V = -100; global.B = -100; global.P = -100;"
    "global.K = -100; global.log = \"\"; global.s = 0";

class InstanceTargets : public LoopGame {
 protected:
  void SetUp() override {
    LoopGame::SetUp();
    game_.settings.uninitialised_zero = true;
    game_.library_init_code = {kGlobals};
    game_.sprites.push_back(WEntry<CSprite>{true, "block", SquareSprite(16)});
    AddScript("nm", kNameScript);
    AddScript("chk", kCheckScript);
    AddScript("act", kActiveScript);
  }

  void AddScript(const std::string& name, const std::string& source) {
    auto script = std::make_shared<CScript>();
    script->source = source;
    game_.scripts.push_back(WEntry<CScript>{true, name, script});
  }

  // An object with the block sprite whose instances start with tag = 0.
  int32_t AddBlockObject(const std::string& name, int32_t parent = -1, bool persistent = false) {
    ObjectBuilder b;
    b.Sprite(0).On(kCreate, 0, Code("tag = 0"));
    if (parent >= 0) b.Parent(parent);
    if (persistent) b.Persistent();
    return AddObject(name, b);
  }

  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string log = GlobalText("log");
    for (size_t start = 0; start < log.size();) {
      size_t end = log.find('|', start);
      if (end == std::string::npos) end = log.size();
      lines.push_back(log.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
};

TEST_F(InstanceTargets, EachBuiltinAnswersForEveryKindOfTarget) {
  const int32_t base = AddBlockObject("base");
  AddBlockObject("kid", base);
  AddBlockObject("lone");
  AddBlockObject("probe");
  ObjectBuilder ctl;
  ctl.On(kCreate, 0, Code("tag = 0; global.grid = mp_grid_create(0, 0, 10, 1, 32, 32); global.path = path_add()"));
  // Step 1 makes the instances; F is destroyed there, so step 2 finds it
  // gone, while D is destroyed in step 2 itself and still in the room.
  ctl.On(kStep, 0, Code(R"(
    global.s += 1;
    if (global.s == 1) {
      global.L = instance_create(40, 0, kid);
      global.F = instance_create(296, 0, kid);
      with (global.F) instance_destroy();
      global.V = instance_create(168, 0, kid);
      instance_deactivate_object(global.V);
      global.B = instance_create(232, 0, base);
      global.P = instance_create(400, 200, probe);
    }
    if (global.s == 2) {
      global.D = instance_create(104, 0, kid);
      with (global.D) instance_destroy();
      var names, targets, k;
      names[0] = "L"; targets[0] = global.L;
      names[1] = "D"; targets[1] = global.D;
      names[2] = "F"; targets[2] = global.F;
      names[3] = "V"; targets[3] = global.V;
      names[4] = "N"; targets[4] = 1999999;
      names[5] = "kid"; targets[5] = kid;
      names[6] = "base"; targets[6] = base;
      names[7] = "lone"; targets[7] = lone;
      names[8] = "50000"; targets[8] = 50000;
      for (k = 0; k < 9; k += 1) with (global.P) global.log += names[k] + " " + chk(targets[k]) + "|";
      // Deactivating then activating each target: the active instances after each.
      for (k = 0; k < 6; k += 1) {
        instance_deactivate_object(targets[k]);
        global.log += names[k] + " off:" + act();
        instance_activate_object(targets[k]);
        global.log += " on:" + act() + "|";
      }
    })"));
  const int32_t c = AddObject("ctl", ctl);
  Place(AddRoom("r"), c, 600, 400);
  Play(3);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // A destroyed instance still in the room is skipped by every query, but
  // the motion grid takes it (cell 3 of D); a deactivated or never-made id and
  // an object without instances or outside the table find nothing; an id is
  // never nearest or furthest; reads of a missing instance give 0.
  const std::vector<std::string> expected = {
      "L 11 find:L- dist:391 place:1000 pos:1000 point:L--- ipos:L--- iplace:L--- rect:L circle:L line:L ellipse:- "
      "near:-- with:L x:40 grid:0111 write:L",
      "D 00 find:-- dist:1000000 place:0000 pos:0000 point:---- ipos:---- iplace:---- rect:- circle:- line:- "
      "ellipse:- near:-- with: x:0 grid:1011 write:",
      "F 00 find:-- dist:1000000 place:0000 pos:0000 point:---- ipos:---- iplace:---- rect:- circle:- line:- "
      "ellipse:- near:-- with: x:0 grid:1111 write:",
      "V 00 find:-- dist:1000000 place:0000 pos:0000 point:---- ipos:---- iplace:---- rect:- circle:- line:- "
      "ellipse:- near:-- with: x:0 grid:1111 write:",
      "N 00 find:-- dist:1000000 place:0000 pos:0000 point:---- ipos:---- iplace:---- rect:- circle:- line:- "
      "ellipse:- near:-- with: x:0 grid:1111 write:",
      "kid 11 find:L- dist:391 place:1000 pos:1000 point:L--- ipos:L--- iplace:L--- rect:L circle:L line:L "
      "ellipse:- near:LL with:L x:40 grid:0011 write:L",
      "base 12 find:LB dist:240 place:1001 pos:1001 point:L--B ipos:L--B iplace:L--B rect:L circle:L line:L "
      "ellipse:B near:LB with:LB x:40 grid:0010 write:LB",
      "lone 00 find:-- dist:1000000 place:0000 pos:0000 point:---- ipos:---- iplace:---- rect:- circle:- line:- "
      "ellipse:- near:-- with: x:0 grid:1111 write:",
      "50000 00 find:-- dist:1000000 place:0000 pos:0000 point:---- ipos:---- iplace:---- rect:- circle:- "
      "line:- ellipse:- near:-- with: x:0 grid:1111 write:",
      // Activated instances come back at the end of the list.
      "L off:BP on:BPL",
      "D off:BPL on:BPL",
      "F off:BPL on:BPL",
      "V off:BPL on:BPLV",
      "N off:BPLV on:BPLV",
      "kid off:BP on:BPLV",
  };
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
}

// A persistent instance K placed in a room that is not persistent: carried to
// the next room, and on the way back the room's own K (same id) is marked
// destroyed beside the carried one. Then a saved game put back in place.
TEST_F(InstanceTargets, StayFoundAcrossRoomsAndSavedGames) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("instance_targets_" + std::to_string(std::random_device()()) + ".sav"))
          .string();
  game_.library_init_code.push_back("global.file = \"" + file + "\"");
  ObjectBuilder keep;
  keep.Sprite(0).Persistent().On(kCreate, 0, Code("tag = 0; global.K = id"));
  const int32_t k = AddObject("keep", keep);
  ObjectBuilder ctl;
  ctl.Sprite(0);
  ctl.On(kCreate, 0, Code("tag = 0; global.P = id; global.grid = mp_grid_create(0, 0, 10, 1, 32, 32); "
                          "global.path = path_add()"));
  ctl.On(kOther, kRoomStart, Code("global.log += string(room) + \" start \" + chk(global.K) + \"|\""));
  ctl.On(kStep, 0, Code(R"(
    global.s += 1;
    if (global.s == 1) room_goto(1);
    if (global.s == 2) room_goto(0);
    if (global.s == 3) {
      global.log += "saved " + chk(global.K) + "|";
      game_save(global.file);
      global.K.x = 77;
      with (global.K) instance_destroy();
      game_load(global.file);
    }
    if (global.s == 4) global.log += "loaded " + chk(global.K) + "|";)"));
  const int32_t c = AddObject("ctl", ctl);
  const int32_t r0 = AddRoom("r0");
  const int32_t r1 = AddRoom("r1");
  Place(r0, c, 600, 400);
  Place(r0, k, 40, 0);
  Place(r1, c, 600, 400);
  Play(6);
  std::filesystem::remove(file);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // Back in r0 the room's own K, destroyed and first in the list, is the one
  // `with`, the distance and the grid take; the others find the carried K.
  const std::vector<std::string> expected = {
      "0 start 11 find:K- dist:667 place:1000 pos:1000 point:K--- ipos:K--- iplace:K--- rect:K circle:K line:K "
      "ellipse:- near:-- with:K x:40 grid:0111 write:K",
      "1 start 11 find:K- dist:667 place:1000 pos:1000 point:K--- ipos:K--- iplace:K--- rect:K circle:K line:K "
      "ellipse:- near:-- with:K x:40 grid:0111 write:K",
      "0 start 11 find:K- dist:1000000 place:1000 pos:1000 point:K--- ipos:K--- iplace:K--- rect:K circle:K "
      "line:K ellipse:- near:-- with: x:40 grid:0111 write:K",
      "saved 11 find:K- dist:1000000 place:1000 pos:1000 point:K--- ipos:K--- iplace:K--- rect:K circle:K line:K "
      "ellipse:- near:-- with: x:40 grid:0111 write:K",
      "loaded 11 find:K- dist:1000000 place:1000 pos:1000 point:K--- ipos:K--- iplace:K--- rect:K circle:K "
      "line:K ellipse:- near:-- with: x:40 grid:0111 write:K",
  };
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
}

// A copy takes its own id; an instance changed into another object is
// replaced by one with its id, beside it until the end of the step.
TEST_F(InstanceTargets, StayFoundThroughCopiesAndChanges) {
  AddBlockObject("kid");
  AddBlockObject("other");
  ObjectBuilder ctl;
  ctl.On(kCreate, 0, Code("tag = 0"));
  ctl.On(kStep, 0, Code(R"(
    global.s += 1;
    var t, k, s;
    if (global.s == 1) {
      global.L = instance_create(40, 0, kid);
      with (global.L) { x = 60; global.D = instance_copy(false); x = 40; }
    }
    if (global.s == 2) with (global.L) instance_change(other, false);
    if (global.s >= 1) {
      s = "";
      for (k = 0; k < 2; k += 1) {
        if (k == 0) t = global.L; else t = global.D;
        global.wv = "";
        with (t) global.wv += string(x) + object_get_name(object_index);
        s += nm(t) + ":" + string(instance_exists(t)) + string(instance_number(t)) + " with:" + global.wv +
             " read:" + string(t.x) + object_get_name(t.object_index) + " near:" + nm(collision_point(t.x + 1, 1, t, 0, 0)) + " ";
      }
      global.log += s + "kid:" + string(instance_number(kid)) + " other:" + string(instance_number(other)) + "|";
    })"));
  Place(AddRoom("r"), AddObject("ctl", ctl), 600, 400);
  Play(3);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // id:exists and number, what `with` sees, what a read sees, the point query.
  // Until the step ends, `with` takes the changed instance's destroyed self
  // (first in the list) while reads and queries take its live replacement.
  const std::vector<std::string> expected = {
      "L:11 with:40kid read:40kid near:L D:11 with:60kid read:60kid near:D kid:2 other:0",
      "L:11 with: read:40other near:L D:11 with:60kid read:60kid near:D kid:1 other:1",
      "L:11 with:40other read:40other near:L D:11 with:60kid read:60kid near:D kid:1 other:1",
  };
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
}

// A copy made by an instance that deactivated itself carries its mark into
// the active list; the next activation of any instance settles it too.
TEST_F(InstanceTargets, ACopyOfADeactivatedInstanceLeavesAtTheNextActivation) {
  AddBlockObject("kid");
  ObjectBuilder ctl;
  ctl.On(kCreate, 0, Code("tag = 0"));
  ctl.On(kStep, 0, Code(R"(
    global.s += 1;
    if (global.s == 1) {
      global.L = instance_create(40, 0, kid);
      global.V = instance_create(168, 0, kid);
      instance_deactivate_object(global.V);
      with (global.L) {
        instance_deactivate_object(self);
        global.D = instance_copy(false);
      }
      global.log += "copied:" + act() + string(instance_exists(global.D)) + "|";
      instance_activate_object(global.V);
      global.log += "settled:" + act() + string(instance_exists(global.D)) + "|";
    })"));
  Place(AddRoom("r"), AddObject("ctl", ctl), 600, 400);
  Play(2);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"copied:D1", "settled:V0"}));
}

// Ids past 2^31 - 1 start again above those of the rooms as loaded, skipping
// the ids instances hold; every new id is found at once.
TEST_F(InstanceTargets, StayFoundWhenIdsWrap) {
  AddBlockObject("kid");
  ObjectBuilder ctl;
  ctl.On(kCreate, 0, Code("tag = 0"));
  ctl.On(kStep, 0, Code(R"(
    global.s += 1;
    var i, s;
    if (global.s == 1) global.L = instance_create(0, 0, kid);
    if (global.s == 2) {
      global.ids[0] = global.L;
      global.ids[1] = instance_create(10, 0, kid);
      global.ids[2] = instance_create(20, 0, kid);
      global.ids[3] = instance_create(30, 0, kid);
      with (global.ids[2]) instance_destroy();
    }
    if (global.s >= 2) {
      s = "";
      for (i = 0; i < 4; i += 1) {
        global.wv = "";
        with (global.ids[i]) global.wv += string(x);
        s += string(global.ids[i]) + ":" + string(instance_exists(global.ids[i])) + global.wv + "," + string(global.ids[i].x) + " ";
      }
      global.log += s + "|";
    })"));
  Place(AddRoom("r"), AddObject("ctl", ctl), 600, 400);
  on_pump_ = [](int64_t steps) {
    if (steps == 1 && g_run.LastInstanceId < 2147483646) g_run.LastInstanceId = 2147483646;
  };
  Play(3);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // id:exists, x seen by `with`, x read: the id after 100002 (held) is 100003.
  const std::vector<std::string> expected = {
      "100002:10,0 2147483647:110,10 100003:0,0 100004:130,30 ",
      "100002:10,0 2147483647:110,10 100003:0,0 100004:130,30 ",
  };
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
}

}  // namespace
}  // namespace looptest
