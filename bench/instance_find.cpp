// Visiting an object's instances by index, through the language as a game
// runs it (a game written, loaded and started headless on a clock that never
// waits), at 2,000, 8,000, 16,000 and 40,000 instances:
//
// 1. `n = instance_number(thing); for (k = 0; k < n; k += 1) s += instance_find(thing, k)`
//    against `with (thing) s += id` over the same instances;
// 2. the same loop asking instance_number(thing) at every round;
// 3. the loop with instances destroyed and made inside it: every third one
//    found is destroyed and every fifth round makes a new one, and the ids
//    found are folded into a sum that must come out the same for both walks;
// 4. 20,000 instances made and destroyed while a walk of their list is kept
//    (each destroy is told to it), against the same with none kept.
//
// Every form runs twice in the same game: through the built-ins, and through
// `instance_find_walk` and `instance_number_walk`, which this program
// registers with the plain walk the built-ins made before (each call counts
// from the list's start): the baseline, in the same run.
//
// CPU time of the code alone, median of 5 runs (3 for the plain walk at
// 40,000, which takes seconds a run). Prints figures; never fails on timings.
// "instance_find N" runs the sizes up to N only; "instance_find N linear"
// only the loops that do not walk from the start (no baseline).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/events/action.h"
#include "core/events/event_types.h"
#include "core/loading/game_data_loader.h"
#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/sprite.h"
#include "core/resources/timeline_table.h"
#include "core/variables/builtin_variables.h"
#include "core/variables/script_host.h"
#include "core/world/instance.h"
#include "core/world/instance_commands.h"
#include "core/world/room.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "functions/function_frame.h"
#include "platform/desktop/message_box.h"
#include "platform/time/mono_clock.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/interpreter.h"
#include "script/script_table.h"
#include "script/value.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"
#include "bench/room_of_things.h"

namespace {

using namespace room_of_things;

// The plain walks, as the built-ins made them before: each call counts the
// live instances from the list's start.
const std::vector<CInstance*>* ListOf(int32_t obj) {
  CRoom* room = CurrentLiveRoom();
  if (!room) return nullptr;
  return obj == kTargetAll ? &room->instances : room->ObjectInstanceList(obj);
}

bool InstanceFindWalk(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, kTargetNoone);
  const int32_t n = ArgInt(args, 1);
  const std::vector<CInstance*>* list = ListOf(ArgInt(args, 0));
  if (!list || n < 0) return true;
  int32_t count = 0;
  for (const CInstance* i : *list) {
    if (i->marked_destroyed) continue;
    if (count++ == n) {
      SetResultReal(result, i->id);
      return true;
    }
  }
  return true;
}

bool InstanceNumberWalk(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const std::vector<CInstance*>* list = ListOf(ArgInt(args, 0));
  SetResultReal(result, list ? double(std::count_if(list->begin(), list->end(),
                                                    [](const CInstance* i) { return !i->marked_destroyed; }))
                             : 0.0);
  return true;
}

double CpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }

struct RRun {
  double ms = 0;
  std::string result;
};

// The code run once by the controller: its CPU time and what it returned.
RRun RunOnce(const CCode& code) {
  CInstance* ctl = g_loop.current_room->GetInstance(0);
  RValue result;
  const double start = CpuMs();
  const bool ok = ExecuteCode(ctl, ctl, &code, result);
  RRun run{CpuMs() - start, result.IsString() ? result.Str() : std::to_string(int64_t(result.real))};
  if (!ok) {
    std::printf("the code failed: %s\n", g_errors.code_error_text.c_str());
    std::exit(1);
  }
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A loop to time: its code, how many times one run repeats it, and what
// its runs took and gave.
struct RForm {
  explicit RForm(std::string source_, int32_t reps_ = 1) : source(std::move(source_)), reps(reps_) {}
  std::string source;
  int32_t reps = 1;
  std::unique_ptr<CCode> code;
  std::vector<double> ms;
  std::string result;
};

void Compile(RForm& form) {
  if (form.code) return;
  std::string source = form.source;
  if (form.reps > 1) source = "repeat (" + std::to_string(form.reps) + ") { " + source + " }";
  form.code = std::make_unique<CCode>("var s, k, n, i; s = 0; " + source + " return s;", false);
  if (!form.code->Compile()) {
    std::printf("code does not compile: %s\n", form.source.c_str());
    std::exit(1);
  }
}

void Record(RForm& form, const RRun& run) {
  if (!form.ms.empty() && run.result != form.result) {
    std::printf("runs of the same code returned %s and %s\n", form.result.c_str(), run.result.c_str());
    std::exit(1);
  }
  form.result = run.result;
  form.ms.push_back(run.ms / form.reps);
}

// The forms take turns, runs times over, so that a change of the machine's
// load falls on each alike: in one game when they leave it as they found
// it, else each run in a fresh game. The median ms of one loop each.
void TakeTurns(int32_t count, std::vector<RForm*> forms, int32_t runs, bool fresh) {
  bool started = false;
  for (int32_t r = 0; r < runs; ++r) {
    for (RForm* form : forms) {
      if (form->reps == 0) continue;
      if (!started || fresh) {
        if (started) StopTheGame();
        if (!StartGameOf(MakeGame(count))) std::exit(1);
        started = true;
      }
      // Compiled in the game, which gives the object names.
      Compile(*form);
      Record(*form, RunOnce(*form->code));
    }
  }
  if (started) StopTheGame();
}

std::string Named(std::string source, bool plain) {
  if (!plain) return source;
  for (const char* name : {"instance_find", "instance_number"}) {
    const std::string from = std::string(name) + "(", to = std::string(name) + "_walk(";
    for (size_t at = source.find(from); at != std::string::npos; at = source.find(from, at + to.size()))
      source.replace(at, from.size(), to);
  }
  return source;
}

const char* const kWith = "with (thing) s += id;";
const char* const kFindOnce = "n = instance_number(thing); for (k = 0; k < n; k += 1) s += instance_find(thing, k);";
// The same loop calling a built-in that only looks at its argument: what
// the loop and a built-in call cost without any walk.
const char* const kFloor = "n = instance_number(thing); for (k = 0; k < n; k += 1) s += is_real(k);";
const char* const kFindAsking = "for (k = 0; k < instance_number(thing); k += 1) s += instance_find(thing, k);";
// The ids found folded into a sum, and how many instances are left.
const char* const kFindChurn =
    "for (k = 0; k < instance_number(thing); k += 1) { i = instance_find(thing, k); "
    "s = (s * 31 + i) mod 1000000007; if (k mod 3 == 0) with (i) instance_destroy(); "
    "if (k mod 5 == 0) instance_create(0, 0, thing); } s = string(s) + \" \" + string(instance_number(thing));";

// Instances made and destroyed while a walk of their list is kept (the
// count asked first), against the same with none kept: each destroy is told
// to the walks, which look up where the instance stands.
const char* const kChurnWalked =
    "s = instance_number(thing); repeat (20000) { i = instance_create(0, 0, thing); with (i) instance_destroy(); }";
const char* const kChurnUnwalked = "repeat (20000) { i = instance_create(0, 0, thing); with (i) instance_destroy(); }";

}  // namespace

int main(int argc, char** argv) {
  StartEngine();
  RegisterFunction("instance_find_walk", InstanceFindWalk, 2, "obj, n");
  RegisterFunction("instance_number_walk", InstanceNumberWalk, 1, "obj");
  const int32_t most = argc > 1 ? std::atoi(argv[1]) : 40000;
  const bool plain = !(argc > 2 && std::string(argv[2]) == "linear");

  struct RRow {
    int32_t n;
    double with, floor, find[2], asking[2], churn[2], walked[2];
    bool same;
  };
  std::vector<RRow> rows;
  for (int32_t n : {2000, 8000, 16000, 40000}) {
    if (n > most) break;
    // Runs of the linear loops last about as long at every size; the plain
    // walk runs its loop once.
    const int32_t reps = std::max(1, 80000 / n), plain_runs = n >= 40000 ? 3 : 5;
    RForm with(kWith, reps), floor(kFloor, reps), find(kFindOnce, reps), asking(kFindAsking, reps);
    RForm find_plain(Named(kFindOnce, true)), asking_plain(Named(kFindAsking, true));
    RForm churn(kFindChurn), churn_plain(Named(kFindChurn, true));
    RForm walked(kChurnWalked), unwalked(kChurnUnwalked);
    TakeTurns(n, {&walked, &unwalked}, 5, true);
    TakeTurns(n, {&with, &floor, &find, &asking}, 5, false);
    if (!plain) {
      std::printf("N = %d: with %.3f, is_real loop %.3f, find %.3f, asking %.3f ms; 20,000 made and destroyed "
                  "with a walk kept %.2f, without %.2f ms\n", n, Median(with.ms), Median(floor.ms), Median(find.ms),
                  Median(asking.ms), Median(walked.ms), Median(unwalked.ms));
      continue;
    }
    TakeTurns(n, {&find_plain, &asking_plain}, plain_runs, false);
    TakeTurns(n, {&churn, &churn_plain}, plain_runs, true);
    for (const RForm* form : {&find, &asking, &find_plain, &asking_plain}) {
      const double visits = std::stod(form->result), expected = std::stod(with.result) / with.reps * form->reps;
      if (visits != expected) {
        std::printf("N = %d: the loop found other instances than with visits (%s against %s)\n", n,
                    form->result.c_str(), with.result.c_str());
        return 1;
      }
    }
    RRow row{n, Median(with.ms), Median(floor.ms), {Median(find.ms), Median(find_plain.ms)},
             {Median(asking.ms), Median(asking_plain.ms)}, {Median(churn.ms), Median(churn_plain.ms)},
             {Median(walked.ms), Median(unwalked.ms)}, churn.result == churn_plain.result};
    std::printf("N = %d measured; churn sum and instances left: %s (plain walk: %s)\n", n, churn.result.c_str(),
                churn_plain.result.c_str());
    std::fflush(stdout);
    rows.push_back(row);
  }

  std::printf("\nCPU ms of one loop, median of 5 runs taking turns (3 for the plain walk at 40,000); plain = the\n"
              "walk from the list's start, measured in the same run\n");
  std::printf("1. n = instance_number(thing) once, then instance_find(thing, k) for k < n, against with (thing):\n");
  std::printf("   (loop: the same loop calling is_real(k) in place of instance_find)\n");
  std::printf("   %6s %9s %9s %12s %10s %10s %12s %10s %12s\n", "N", "with", "loop", "find", "find/with", "find/loop",
              "find plain", "plain/with", "ns/instance");
  for (const RRow& r : rows)
    std::printf("   %6d %9.2f %9.2f %12.2f %10.2f %10.2f %12.2f %10.1f %12.1f\n", r.n, r.with, r.floor, r.find[0],
                r.find[0] / r.with, r.find[0] / r.floor, r.find[1], r.find[1] / r.with, r.find[0] * 1e6 / r.n);
  std::printf("2. the same asking instance_number(thing) at every round:\n");
  std::printf("   %6s %9s %12s %10s %12s %10s\n", "N", "with", "find", "find/with", "find plain", "plain/with");
  for (const RRow& r : rows)
    std::printf("   %6d %9.2f %12.2f %10.2f %12.2f %10.1f\n", r.n, r.with, r.asking[0], r.asking[0] / r.with,
                r.asking[1], r.asking[1] / r.with);
  std::printf("3. every third instance found destroyed, an instance made every fifth round:\n");
  std::printf("   %6s %12s %12s %10s %9s\n", "N", "find", "find plain", "plain/find", "same ids");
  for (const RRow& r : rows)
    std::printf("   %6d %12.2f %12.2f %10.1f %9s\n", r.n, r.churn[0], r.churn[1], r.churn[1] / r.churn[0],
                r.same ? "yes" : "NO");
  std::printf("4. 20,000 x (instance_create, with (i) instance_destroy()) with a walk of the list kept (the count\n"
              "   asked first), against none kept:\n");
  std::printf("   %6s %12s %12s %8s\n", "N", "walk kept", "none", "ratio");
  for (const RRow& r : rows)
    std::printf("   %6d %12.2f %12.2f %8.3f\n", r.n, r.walked[0], r.walked[1], r.walked[0] / r.walked[1]);
  return 0;
}
