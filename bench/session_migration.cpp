// Counts what guaranteed messages do across changes of host: each run is a
// host and a few members, each a process of its own on the loopback
// address, every member sending a numbered 2,000-byte message to all each
// step. Per kind of run it reports the sends accepted, the messages
// delivered, lost and repeated among the members still in the session, the
// runs whose members ended apart (or did not finish), and the members whose
// session ended under them, with the sends they had had accepted.
//
//   bench_session_migration [runs of each kind, default 25] [load] [short] [kind...]
//
// Kinds: killed, leaving (the host killed, or leaving, with 3 members);
// killed5 (with 5); member-stop:SECONDS (a member stopped as the host dies,
// resumed after that long); next-stop:SECONDS (the player next in line to
// host stopped so); two:GAP_MILLIS:MEMBERS (the host killed, and the player
// next in line after the gap); host-stop:SECONDS (the host stopped that long,
// with traffic, past the migration: counts the second sessions a newcomer
// then finds). By default: killed and leaving. With "load", a busy loop runs
// on every core for the whole measurement; with "short", the session's
// times are those the tests use (a player unheard for 2 s is lost).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/busy_load.h"
#include "platform/net/session_times.h"
#include "tests/multiplayer/migration_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

struct RTotals {
  uint64_t accepted = 0, delivered = 0, lost = 0, repeats = 0, damaged = 0;
  int runs = 0, splits = 0, unfinished = 0, ended = 0;
  uint64_t sent_by_ended = 0;
  // Host stops: runs whose newcomer joined the old host, or not the real
  // session, and whose old host went on.
  int second_sessions = 0, newcomer_outside = 0, old_host_on = 0;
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
  t.ended += run.ended;
  t.sent_by_ended += run.sent_by_ended;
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

void Count(const migration_rig::RHostStop& run, RTotals& t) {
  ++t.runs;
  if (!run.finished) {
    ++t.unfinished;
    std::fprintf(stderr, "unfinished run: %s\n", run.failure.c_str());
    return;
  }
  if (!run.moved) ++t.splits;
  if (run.newcomer_with_old_host) ++t.second_sessions;
  if (!run.newcomer_in_real) ++t.newcomer_outside;
  if (!run.old_host_ended) ++t.old_host_on;
}

void Print(const std::string& kind, const RTotals& t) {
  if (kind.rfind("host-stop", 0) == 0) {
    std::printf("%-18s runs %d (unfinished %d): second sessions %d, newcomer not in the session %d, old host "
                "still on %d, members that did not move %d\n",
                kind.c_str(), t.runs, t.unfinished, t.second_sessions, t.newcomer_outside, t.old_host_on, t.splits);
    return;
  }
  std::printf("%-18s runs %d (unfinished %d): accepted %llu, delivered %llu, lost %llu, repeats %llu, damaged %llu, "
              "splits %d; members out of the session %d, with %llu sends accepted\n",
              kind.c_str(), t.runs, t.unfinished, (unsigned long long)t.accepted, (unsigned long long)t.delivered,
              (unsigned long long)t.lost, (unsigned long long)t.repeats, (unsigned long long)t.damaged, t.splits,
              t.ended, (unsigned long long)t.sent_by_ended);
}

// The plan of a kind of run; false for a kind it does not know.
bool PlanOf(const std::string& kind, migration_rig::RPlan& plan) {
  using migration_rig::RStep;
  plan = {};
  if (kind == "killed") return true;
  if (kind == "killed5") {
    plan.members = 5;
    return true;
  }
  if (kind == "leaving") {
    plan.kill_host = false;
    return true;
  }
  const size_t colon = kind.find(':');
  if (colon == std::string::npos) return false;
  const std::string name = kind.substr(0, colon);
  const int first = std::atoi(kind.c_str() + colon + 1);
  if (name == "member-stop" || name == "next-stop") {
    const int member = name == "next-stop" ? 0 : 2;
    plan.stopped_first = {member};
    plan.steps = {{RStep::kResume, member, first * 1000}};
    return true;
  }
  if (name == "two") {
    const size_t second = kind.find(':', colon + 1);
    plan.members = second == std::string::npos ? 4 : std::atoi(kind.c_str() + second + 1);
    plan.steps = {{RStep::kKill, 0, first}};
    return plan.members >= 3 && plan.members < migration_rig::kMostMembers;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 25;
  bool load = false;
  std::vector<std::string> kinds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "load") load = true;
    else if (arg == "short") platform::SetSessionTimes({2000});
    else if (i == 1 && std::atoi(argv[i]) > 0) runs = std::atoi(argv[i]);
    else kinds.push_back(arg);
  }
  if (kinds.empty()) kinds = {"killed", "leaving"};
  platform::RSessionRequest game;
  game.application = {7, 9, 8};
  game.session_name = "bench";
  game.migrate_host = true;
  for (const std::string& kind : kinds) {
    migration_rig::RPlan plan;
    if (kind.rfind("host-stop:", 0) != 0 && !PlanOf(kind, plan)) {
      std::fprintf(stderr, "unknown kind of run: %s\n", kind.c_str());
      return 2;
    }
  }
  CBusyLoad busy(load);
  std::vector<RTotals> totals(kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k)
    for (int i = 0; i < runs; ++i) {
      migration_rig::CMigrationRig rig(FreeUdpPort(), game);
      migration_rig::RPlan plan;
      if (kinds[k].rfind("host-stop:", 0) == 0)
        Count(rig.RunHostStop(std::atoi(kinds[k].c_str() + 10) * 1000), totals[k]);
      else if (PlanOf(kinds[k], plan))
        Count(rig.Run(plan), totals[k]);
      std::fprintf(stderr, "%s: run %d of %d done\n", kinds[k].c_str(), i + 1, runs);
    }
  busy.End();
  std::printf("%s machine, %d runs of each kind\n", load ? "loaded" : "quiet", runs);
  for (size_t k = 0; k < kinds.size(); ++k) Print(kinds[k], totals[k]);
  return 0;
}
