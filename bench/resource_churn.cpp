// Resources made and deleted at run time, as a long game makes them.
//
// Objects: N rounds of object_add, object_event_add (a step event) and
// object_delete through the built-ins, at N = 1,000 and 10,000, with the
// event object lists built at the start as a game's start builds them. The
// baseline, in the same run: object_add alone, and the same rounds with the
// lists built whole after every change (what each change cost before),
// at 1,000 and 2,000 rounds only, since that grows with the square.
//
// Memory: the resident size before and after 1,000,000 rounds of adding and
// deleting a sprite (and of time lines, objects and paths), per round.
// Prints figures; never fails on timings.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/events/event_types.h"
#include "core/events/object_lists.h"
#include "core/events/retired_code.h"
#include "core/resources/object_table.h"
#include "core/resources/path_table.h"
#include "core/resources/sprite_table.h"
#include "core/resources/timeline_table.h"
#include "core/variables/script_host.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

RValue Call(const char* name, std::initializer_list<RValue> given) {
  static RValue none;
  int32_t id = -1;
  if (!FindBuiltinFunction(name, id)) return none;
  RValue args[16];
  int argc = 0;
  for (const RValue& v : given) args[argc++] = v;
  RValue result(0.0);
  GetBuiltinFunction(id)->handler(nullptr, nullptr, argc, args, result);
  return result;
}

// One round: an object made, given a step event, deleted.
void Round(bool build_whole) {
  const RValue o = Call("object_add", {});
  if (build_whole) BuildEventObjectLists();
  Call("object_event_add", {o, RValue(double(kEventTypeStep)), RValue(0.0), RValue(std::string("x = 1;"))});
  if (build_whole) BuildEventObjectLists();
  Call("object_delete", {o});
  if (build_whole) BuildEventObjectLists();
  FreeRetiredCode();
}

double TimeRounds(int32_t rounds, int kind) {
  ClearObjects();
  BuildEventObjectLists();
  const auto start = Clock::now();
  for (int32_t i = 0; i < rounds; ++i) {
    if (kind == 0)
      Call("object_add", {});
    else
      Round(kind == 2);
  }
  return Seconds(start, Clock::now());
}

void MeasureObjects() {
  std::printf("object_add + object_event_add + object_delete, per round:\n");
  for (int32_t n : {1000, 10000}) {
    const double alone = TimeRounds(n, 0);
    const uint64_t read_before = ObjectListSlotsRead();
    const double rounds = TimeRounds(n, 1);
    const double read = double(ObjectListSlotsRead() - read_before) / n;
    std::printf("  %6d rounds: %8.2f us a round (%6.3f s), object slots read %.1f a round; baseline object_add "
                "alone %.2f us\n",
                n, rounds / n * 1e6, rounds, read, alone / n * 1e6);
  }
  for (int32_t n : {1000, 2000}) {
    const double whole = TimeRounds(n, 2);
    std::printf("  baseline, lists built whole after each change, %5d rounds: %8.2f us a round (%6.3f s)\n", n,
                whole / n * 1e6, whole);
  }
}

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

template <class Add, class Delete>
void MeasureChurn(const char* what, Add add, Delete remove) {
  constexpr int32_t kRounds = 1000000;
  const double before = ResidentMb();
  for (int32_t i = 0; i < kRounds; ++i) {
    remove(add());
    // As at the end of each event that ran the built-ins.
    FreeRetiredCode();
  }
  const double after = ResidentMb();
  std::printf("  %-9s resident %7.1f MB before, %7.1f MB after: %6.1f bytes a round\n", what, before, after,
              (after - before) * 1024 * 1024 / kRounds);
}

}  // namespace

int main() {
  InstallGameScriptHost();
  RegisterAllFunctions();
  SetErrorOutput({ErrorOutput().settings, [](const std::string& text, bool) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return false;
  }});
  MeasureObjects();
  std::printf("1,000,000 rounds of add + delete:\n");
  MeasureChurn("sprite", [] { return AddEmptySprite(); }, [](int32_t i) { DeleteSprite(i); });
  MeasureChurn("time line", [] { return AddTimeLine(); }, [](int32_t i) { DeleteTimeLine(i); });
  MeasureChurn("path", [] { return AddPath(); }, [](int32_t i) { DeletePath(i); });
  ClearObjects();
  BuildEventObjectLists();
  MeasureChurn(
      "object", [] { return int32_t(Call("object_add", {}).real); },
      [](int32_t i) { Call("object_delete", {RValue(double(i))}); });
  return 0;
}
