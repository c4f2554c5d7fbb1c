// Counts what guaranteed messages do across many changes of host: each run
// is a host and three members, each a process of its own on the loopback
// address, every member sending a numbered 2,000-byte message to all each
// step; the host is killed (half the runs) or leaves (the other half). It
// reports, per kind of run, the sends accepted, the messages delivered,
// lost and repeated, and the runs whose members ended apart.
//
//   bench_session_migration [runs of each kind, default 25] [load]
//
// With "load", a busy loop runs on every core for the whole measurement.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/busy_load.h"
#include "tests/multiplayer/migration_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

struct RTotals {
  uint64_t accepted = 0, delivered = 0, lost = 0, repeats = 0, damaged = 0;
  int runs = 0, splits = 0, unfinished = 0;
};

void Count(const migration_rig::RRun& run, RTotals& t) {
  ++t.runs;
  if (!run.finished) {
    ++t.unfinished;
    std::fprintf(stderr, "unfinished run: %s\n", run.failure.c_str());
    return;
  }
  if (run.split) {
    ++t.splits;
    for (const auto& m : run.members) {
      std::fprintf(stderr, "split run: member %u sent %u, lists", m.id, m.sent);
      for (uint32_t id : m.listed) std::fprintf(stderr, " %u", id);
      std::fprintf(stderr, "\n");
    }
  }
  for (const auto& m : run.members) t.accepted += m.sent;
  for (const auto& receiver : run.members)
    for (const auto& s : receiver.seen) {
      uint32_t sent = 0;
      for (const auto& m : run.members)
        if (m.id == s.sender) sent = m.sent;
      const uint32_t distinct = s.next > s.gaps ? s.next - s.gaps : 0;
      t.delivered += distinct;
      t.lost += sent > distinct ? sent - distinct : 0;
      t.repeats += s.repeats;
      t.damaged += s.damaged;
    }
}

void Print(const char* kind, const RTotals& t) {
  std::printf("%-12s runs %d (unfinished %d): accepted %llu, delivered %llu (to 2 receivers each), lost %llu, "
              "repeats %llu, damaged %llu, splits %d\n",
              kind, t.runs, t.unfinished, (unsigned long long)t.accepted, (unsigned long long)t.delivered,
              (unsigned long long)t.lost, (unsigned long long)t.repeats, (unsigned long long)t.damaged, t.splits);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 25;
  const bool load = argc > 2 && std::string(argv[2]) == "load";
  CBusyLoad busy(load);
  platform::RSessionRequest game;
  game.application = {7, 9, 8};
  game.session_name = "bench";
  game.migrate_host = true;
  RTotals killed, left;
  for (int i = 0; i < 2 * runs; ++i) {
    const bool kill_host = i % 2 == 0;
    migration_rig::CMigrationRig rig(FreeUdpPort(), game);
    Count(rig.Run(kill_host), kill_host ? killed : left);
    std::fprintf(stderr, "run %d of %d done\n", i + 1, 2 * runs);
  }
  busy.End();
  std::printf("%s machine, %d runs of each kind\n", load ? "loaded" : "quiet", runs);
  Print("host killed", killed);
  Print("host leaving", left);
  return 0;
}
