// Parent changes on the root of a chain of heirs, as deep as 2,000: 200
// changes of object_set_parent through the built-in, the root moved between
// another object and no parent, each bringing the event lists of every heir
// up to date. The baseline, in the same run: the same changes on a root
// with as many direct children (the same number of heirs, each one step
// from the root). A cost that grows with the heirs, not with their square,
// keeps the time per heir flat down the table.
//
// Then the same changes on a root with 100 direct heirs whose instances, N
// of them, stand in the current room: each change followed by a walk of
// the root's family through the language (`with (root) n = 1`), which must
// see the change, against the changes alone and the walks alone.
//
// Prints figures; never fails on timings. Times are processor time, best of
// three, as the machine may be shared.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/events/event_types.h"
#include "core/events/object_lists.h"
#include "core/loop/loop_state.h"
#include "core/resources/object_table.h"
#include "core/variables/script_host.h"
#include "core/world/room.h"
#include "core/world/room_instances.h"
#include "script/interpreter.h"
#include "script/value.h"
#include "functions/function_families.h"
#include "script/function_registry.h"

namespace {

RValue Call(const char* name, std::initializer_list<RValue> given) {
  int32_t id = -1;
  RValue result(0.0);
  if (!FindBuiltinFunction(name, id)) return result;
  RValue args[16];
  int argc = 0;
  for (const RValue& v : given) args[argc++] = v;
  GetBuiltinFunction(id)->handler(nullptr, nullptr, argc, args, result);
  return result;
}

double Object() { return Call("object_add", {}).real; }

// Milliseconds for 200 parent changes of the root of `heirs` heirs, in a
// chain or all directly under the root; the root and a few heirs have
// events, so every heir is in some list.
double TimeChanges(int32_t heirs, bool chain) {
  ClearObjects();
  BuildEventObjectLists();
  const double other = Object();
  const double root = Object();
  Call("object_event_add", {root, RValue(double(kEventTypeStep)), RValue(0.0), RValue(std::string("x = 1;"))});
  double last = root;
  for (int32_t i = 0; i < heirs; ++i) {
    const double heir = Object();
    Call("object_set_parent", {heir, chain ? last : root});
    if (i % 100 == 50)
      Call("object_event_add", {heir, RValue(double(kEventTypeAlarm)), RValue(double(i % 12)),
                                RValue(std::string("x = 1;"))});
    last = heir;
  }
  double best = 1e300;
  for (int32_t round = 0; round < 3; ++round) {
    const std::clock_t start = std::clock();
    for (int32_t change = 0; change < 200; ++change)
      Call("object_set_parent", {root, change % 2 == 0 ? other : -1.0});
    best = std::min(best, 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}

// Milliseconds for 200 rounds in a room of `instances` instances of the
// root's 100 heirs: a parent change of the root, a walk of its family, or
// both.
struct RRoomRounds {
  double changes, walks, both;
};

RRoomRounds TimeChangesInRoom(int32_t instances) {
  ClearObjects();
  BuildEventObjectLists();
  const double other = Object();
  const double root = Object();
  std::vector<double> heirs;
  for (int32_t i = 0; i < 100; ++i) {
    heirs.push_back(Object());
    Call("object_set_parent", {heirs.back(), root});
  }
  auto room = std::make_unique<CRoom>();
  g_loop.current_room = room.get();
  SetCurrentRoomInstances(&room->ScriptInstances());
  for (int32_t i = 0; i < instances; ++i) room->AddInstance(int32_t(heirs[size_t(i) % heirs.size()]), i % 640, i / 640);
  CCode walk("with (" + std::to_string(int32_t(root)) + ") n = 1;", false);
  walk.Compile();
  CInstance* self = room->GetInstance(0);
  auto best_of_three = [&](bool change, bool walk_family) {
    double best = 1e300;
    for (int32_t round = 0; round < 3; ++round) {
      const std::clock_t start = std::clock();
      for (int32_t k = 0; k < 200; ++k) {
        if (change) Call("object_set_parent", {root, k % 2 == 0 ? other : -1.0});
        RValue result;
        if (walk_family) ExecuteCode(self, self, &walk, result);
      }
      best = std::min(best, 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
  };
  RRoomRounds r{best_of_three(true, false), best_of_three(false, true), best_of_three(true, true)};
  SetCurrentRoomInstances(nullptr);
  g_loop.current_room = nullptr;
  room.reset();
  return r;
}

}  // namespace

int main() {
  InstallGameScriptHost();
  RegisterAllFunctions();
  std::printf("200 parent changes of the root of N heirs:\n");
  std::printf("%8s %12s %14s %16s %14s\n", "heirs", "chain ms", "us a heir", "baseline: fan ms", "us a heir");
  for (int32_t heirs : {125, 250, 500, 1000, 2000}) {
    const double chain = TimeChanges(heirs, true);
    const double fan = TimeChanges(heirs, false);
    std::printf("%8d %12.1f %14.3f %16.1f %14.3f\n", heirs, chain, chain * 1000 / 200 / heirs, fan,
                fan * 1000 / 200 / heirs);
  }
  std::printf("\n200 rounds with N instances of a root's 100 heirs in the room, ms:\n");
  std::printf("%8s %14s %16s %22s\n", "N", "changes", "with (root)", "change + with (root)");
  for (int32_t instances : {1000, 10000, 40000}) {
    const RRoomRounds r = TimeChangesInRoom(instances);
    std::printf("%8d %14.1f %16.1f %22.1f\n", instances, r.changes, r.walks, r.both);
  }
  ClearObjects();
  return 0;
}
