// A rig for runs of a session whose host goes away, with every player a
// process of its own on the loopback address: a host and a few members that
// each send a numbered guaranteed message to all every step. The host is
// killed or leaves, and members may be stopped, resumed or killed at set
// times after it; each member still running then says how many of its sends
// were accepted and what it saw of each other such member's messages. The
// session tests check one run; a benchmark counts many.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/time/mono_clock.h"

namespace migration_rig {


constexpr size_t kSize = 2000;
constexpr int kMembers = 3;
constexpr int kMostMembers = 8;
// Sends each member makes after it has seen the new host.
constexpr uint32_t kSendsAfter = 40;

inline std::vector<uint8_t> Numbered(uint32_t n) {
  std::vector<uint8_t> bytes(kSize);
  std::memcpy(bytes.data(), &n, sizeof n);
  for (size_t i = sizeof n; i < kSize; ++i) bytes[i] = uint8_t(n * 31 + i * 7);
  return bytes;
}

// What one member saw of another's messages.
struct RSeen {
  uint32_t sender = 0;
  uint32_t next = 0;     // the number expected next
  uint32_t repeats = 0;  // numbers that came again
  uint32_t gaps = 0;     // numbers skipped
  uint32_t damaged = 0;  // bytes other than sent
  void Take(const std::vector<uint8_t>& data) {
    uint32_t n = 0;
    if (data.size() != kSize) {
      ++damaged;
      return;
    }
    std::memcpy(&n, data.data(), sizeof n);
    if (data != Numbered(n)) ++damaged;
    if (n < next) {
      ++repeats;
      return;
    }
    if (n > next) gaps += n - next;
    next = n + 1;
  }
};

// Reads exactly size bytes, waiting at most the time; false on a hang.
inline bool ReadFully(int fd, void* out, size_t size, int millis = 120000) {
  auto* at = static_cast<uint8_t*>(out);
  const int64_t end = platform::MonotonicMicros() + int64_t(millis) * 1000;
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    const int64_t left = (end - platform::MonotonicMicros()) / 1000;
    if (left <= 0 || poll(&p, 1, int(std::min<int64_t>(left, 1000))) < 0) return false;
    if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = read(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= size_t(n);
  }
  return true;
}

inline bool Ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}


// What one member reported: its id, its sends accepted, and what it saw of
// each other member (after the others' counts were known), and the players
// it listed once it had sent all it would.
struct RMemberReport {
  uint32_t id = 0;
  uint32_t sent = 0;
  std::vector<RSeen> seen;
  std::vector<uint32_t> listed;
};

struct RRun {
  bool finished = false;  // every process said what it had to, in time
  std::string failure;
  // The members still running at the end; one whose session ended lists
  // nobody and saw nothing counted.
  std::vector<RMemberReport> members;
  // Members that ended apart: two members in sessions that do not list each
  // other.
  bool split = false;
  // Members still running whose session ended, and the sends they had had
  // accepted.
  int ended = 0;
  uint64_t sent_by_ended = 0;
};

// What happens to a member (by the order it joined in) at a time after the
// host went.
struct RStep {
  enum EAction { kStop, kResume, kKill } action = kStop;
  int member = 0;
  int after_millis = 0;
};

struct RPlan {
  bool kill_host = true;
  int members = kMembers;
  // In the order of their times.
  std::vector<RStep> steps;
  // Members stopped before the host goes, and resumed by a step.
  std::vector<int> stopped_first;
};

// What a run with the host stopped past the migration showed.
struct RHostStop {
  bool finished = false;
  std::string failure;
  bool moved = false;           // the members went on to the next host
  bool old_host_ended = false;  // the old host, running again, ended its session
  bool newcomer_in_real = false;         // the newcomer ended in the members' session
  bool newcomer_with_old_host = false;   // a second session: the newcomer joined the old host
  RHostStop& Fail(const char* what) {
    failure = what;
    return *this;
  }
};

// Players in this process, each servicing, reading all and sending to all
// every step.
struct CLocalEnds {
  CLocalEnds(uint16_t port, const platform::RSessionRequest& game) : port(port), game(game) {}
  uint16_t port;
  platform::RSessionRequest game;
  std::vector<std::unique_ptr<platform::CSessionService>> ends;
  std::vector<uint32_t> ids;

  bool Join(const char* name) {
    auto end = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 20 && found.empty(); ++i) found = end->FindSessions(game.application);
    platform::RSessionRequest request = game;
    request.player_name = name;
    uint32_t id = 0;
    const bool joined = !found.empty() && end->JoinSession(found[0], request, id);
    ends.push_back(std::move(end));
    ids.push_back(id);
    return joined;
  }

  // Plays for a time or until done; whether it is done.
  template <class F>
  bool Play(int64_t millis, F done) {
    const int64_t end = platform::MonotonicMicros() + millis * 1000;
    const std::vector<uint8_t> bytes = Numbered(0);
    while (!done() && platform::MonotonicMicros() < end) {
      for (auto& e : ends) {
        e->Service();
        platform::RArrivedMessage arrived;
        while (e->Receive(arrived)) {
        }
        e->Send(0, bytes.data(), bytes.size(), true);
      }
      platform::SleepMicros(5000);
    }
    return done();
  }

  // Whether the end lists exactly these players.
  bool Lists(size_t who, std::vector<uint32_t> expected) const {
    std::vector<uint32_t> listed;
    for (const auto& p : ends[who]->RemotePlayers()) listed.push_back(p.id);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    return listed == expected;
  }
};

class CMigrationRig {
 public:
  CMigrationRig(uint16_t port, platform::RSessionRequest game) : port_(port), game_(std::move(game)) {}
  // Waits for the member's process to end once it is killed.
  void Reap(pid_t pid) {
    for (RChild& c : children_)
      if (c.pid == pid) {
        waitpid(c.pid, nullptr, 0);
        c.pid = -1;
      }
  }
  ~CMigrationRig() {
    for (RChild& c : children_) {
      if (c.pid > 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
      }
      close(c.to);
      close(c.from);
    }
  }

  // A player in a process of its own, spoken to through two pipes.
  struct RChild {
    pid_t pid = -1;
    int to = -1, from = -1;
  };
  template <class F>
  RChild Spawn(F body) {
    int down[2], up[2];
    RChild c;
    if (pipe(down) != 0 || pipe(up) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
      close(down[1]);
      close(up[0]);
      body(down[0], up[1]);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    c.to = down[1];
    c.from = up[0];
    children_.push_back(c);
    return c;
  }

  // Opens the host's end and creates the session, then says the host's id on
  // out (0 when either failed).
  std::unique_ptr<platform::CSessionService> OpenHost(int out) {
    auto end = platform::SessionProvider().OpenTcpIp("", port_);
    platform::RSessionRequest request = game_;
    request.player_name = "host";
    uint32_t id = 0;
    if (!end || !end->CreateSession(request, id)) id = 0;
    (void)!write(out, &id, sizeof id);
    return end;
  }

  // The host: creates the session, says its id, services and reads until
  // told to leave (or killed).
  void RunHost(int in, int out) {
    auto host = OpenHost(out);
    for (;;) {
      host->Service();
      platform::RArrivedMessage arrived;
      while (host->Receive(arrived)) {
      }
      if (Ready(in)) {
        char command = 0;
        if (read(in, &command, 1) != 1 || command == 'L') break;
      }
      platform::SleepMicros(8000);
    }
    host->LeaveSession();
  }

  // A member: joins, says its id, then sends one numbered message to all
  // every step once it sees the whole session, until it has sent
  // kSendsAfter more after seeing the old host gone; says how many were
  // accepted, reads until it has the counts the test gives it for the
  // others, and says what it saw of each.
  void RunMember(int in, int out, uint32_t host_id, int members = kMembers) {
    auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 20 && found.empty(); ++i) found = member->FindSessions(game_.application);
    platform::RSessionRequest request = game_;
    request.player_name = "member";
    uint32_t id = 0;
    if (found.empty() || !member->JoinSession(found[0], request, id)) id = 0;
    (void)!write(out, &id, sizeof id);
    if (id == 0) return;
    std::map<uint32_t, RSeen> seen;
    auto read_all = [&] {
      platform::RArrivedMessage arrived;
      while (member->Receive(arrived))
        if (arrived.sender != host_id) seen[arrived.sender].Take(arrived.data);
    };
    auto host_gone = [&] {
      const auto players = member->RemotePlayers();
      return std::none_of(players.begin(), players.end(), [&](const auto& p) { return p.id == host_id; });
    };
    uint32_t sent = 0, sent_after = 0;
    bool whole = false;
    const int64_t end = platform::MonotonicMicros() + 180000000;
    const bool trace = std::getenv("MIGRATION_TRACE") != nullptr;
    std::vector<uint32_t> last_listed;
    // A member whose session ended says so at once: it lists nobody.
    while (sent_after < kSendsAfter && !member->SessionEnded() && platform::MonotonicMicros() < end) {
      member->Service();
      read_all();
      if (trace) {
        std::vector<uint32_t> now;
        for (const auto& p : member->RemotePlayers()) now.push_back(p.id);
        if (now != last_listed) {
          std::fprintf(stderr, "member %u at %lld ms: lists", id, (long long)(platform::MonotonicMicros() / 1000 % 1000000));
          for (uint32_t p : now) std::fprintf(stderr, " %u", p);
          std::fprintf(stderr, "%s\n", member->SessionEnded() ? " (ended)" : "");
          last_listed = now;
        }
      }
      whole = whole || member->RemotePlayers().size() == size_t(members);
      if (whole) {
        const std::vector<uint8_t> bytes = Numbered(sent);
        if (member->Send(0, bytes.data(), bytes.size(), true)) {
          ++sent;
          if (host_gone() && !member->RemotePlayers().empty()) ++sent_after;
        }
      }
      platform::SleepMicros(8000);
    }
    (void)!write(out, &sent, sizeof sent);
    // Whom it lists now: the players it ended with.
    const auto players = member->RemotePlayers();
    const uint32_t listed = uint32_t(players.size());
    (void)!write(out, &listed, sizeof listed);
    for (const auto& p : players) (void)!write(out, &p.id, sizeof p.id);
    // How many others still run, their counts, then reading until all of
    // them are in.
    while (!Ready(in)) {
      member->Service();
      read_all();
      platform::SleepMicros(8000);
    }
    uint32_t others = 0;
    if (!ReadFully(in, &others, sizeof others) || others >= kMostMembers) return;
    std::map<uint32_t, uint32_t> expected;
    for (uint32_t i = 0; i < others; ++i) {
      uint32_t pair[2] = {};
      if (!ReadFully(in, pair, sizeof pair)) return;
      expected[pair[0]] = pair[1];
    }
    const int64_t wait_end = platform::MonotonicMicros() + 120000000;
    auto all_in = [&] {
      for (auto& [sender, count] : expected)
        if (seen[sender].next < count) return false;
      return true;
    };
    while (!all_in() && platform::MonotonicMicros() < wait_end) {
      member->Service();
      read_all();
      platform::SleepMicros(8000);
    }
    // A little longer, so a repeat that would come shows.
    for (int i = 0; i < 50; ++i) {
      member->Service();
      read_all();
      platform::SleepMicros(8000);
    }
    for (auto& [sender, count] : expected) {
      RSeen s = seen[sender];
      s.sender = sender;
      (void)!write(out, &s, sizeof s);
    }
    // Stays in the session until told, so nobody leaves before all are in.
    char command = 0;
    while (!Ready(in)) {
      member->Service();
      read_all();
      platform::SleepMicros(8000);
    }
    (void)!read(in, &command, 1);
    member->LeaveSession();
  }

  // The whole run: the host goes (killed, or leaving) once the members have
  // sent a while; then what each member saw of the others.
  RRun Run(bool kill_host) {
    RPlan plan;
    plan.kill_host = kill_host;
    return Run(plan);
  }

  RRun Run(const RPlan& plan) {
    RRun run;
    auto fail = [&](const char* what) {
      run.failure = what;
      return run;
    };
    RChild host = Spawn([&](int in, int out) { RunHost(in, out); });
    uint32_t host_id = 0;
    if (!ReadFully(host.from, &host_id, sizeof host_id) || host_id == 0) return fail("no host");
    std::vector<RChild> members;
    std::vector<RMemberReport> reports;
    for (int i = 0; i < plan.members; ++i) {
      members.push_back(Spawn([&](int in, int out) { RunMember(in, out, host_id, plan.members); }));
      RMemberReport report;
      if (!ReadFully(members.back().from, &report.id, sizeof report.id) || report.id == 0) return fail("a join failed");
      reports.push_back(report);
    }
    // Let them send a while with the old host: a second.
    platform::SleepMicros(1000000);
    for (int m : plan.stopped_first) kill(members[size_t(m)].pid, SIGSTOP);
    if (plan.kill_host) {
      kill(host.pid, SIGKILL);
    } else {
      const char leave = 'L';
      if (write(host.to, &leave, 1) != 1) return fail("the host is gone");
    }
    std::vector<bool> running(size_t(plan.members), true);
    const int64_t gone_at = platform::MonotonicMicros();
    for (const RStep& step : plan.steps) {
      const int64_t at = gone_at + int64_t(step.after_millis) * 1000;
      if (at > platform::MonotonicMicros()) platform::SleepMicros(at - platform::MonotonicMicros());
      const pid_t pid = members[size_t(step.member)].pid;
      if (step.action == RStep::kKill) {
        kill(pid, SIGCONT);
        kill(pid, SIGKILL);
        Reap(pid);
        running[size_t(step.member)] = false;
      } else {
        kill(pid, step.action == RStep::kStop ? SIGSTOP : SIGCONT);
      }
    }
    std::vector<size_t> live;
    for (size_t i = 0; i < running.size(); ++i)
      if (running[i]) live.push_back(i);
    for (size_t i : live) {
      RMemberReport& r = reports[i];
      uint32_t listed = 0;
      if (!ReadFully(members[i].from, &r.sent, sizeof r.sent, 240000) ||
          !ReadFully(members[i].from, &listed, sizeof listed) || listed > 64)
        return fail("a member never finished sending");
      r.listed.resize(listed);
      if (listed > 0 && !ReadFully(members[i].from, r.listed.data(), listed * sizeof(uint32_t)))
        return fail("a member's list did not come");
    }
    // What a member whose session ended sent may be lost with it: the
    // members still in a session hear only of each other.
    std::vector<size_t> in_session;
    for (size_t i : live) {
      if (!reports[i].listed.empty()) {
        in_session.push_back(i);
        continue;
      }
      ++run.ended;
      run.sent_by_ended += reports[i].sent;
    }
    auto others_of = [&](size_t i) {
      std::vector<size_t> others;
      if (reports[i].listed.empty()) return others;
      for (size_t j : in_session)
        if (j != i) others.push_back(j);
      return others;
    };
    for (size_t i : live) {
      const std::vector<size_t> others = others_of(i);
      const uint32_t count = uint32_t(others.size());
      if (write(members[i].to, &count, sizeof count) != ssize_t(sizeof count)) return fail("a member is gone");
      for (size_t j : others) {
        const uint32_t pair[2] = {reports[j].id, reports[j].sent};
        if (write(members[i].to, pair, sizeof pair) != ssize_t(sizeof pair)) return fail("a member is gone");
      }
    }
    for (size_t i : live) {
      for (size_t j = 0; j < others_of(i).size(); ++j) {
        RSeen s;
        if (!ReadFully(members[i].from, &s, sizeof s, 240000)) return fail("a member never reported");
        reports[i].seen.push_back(s);
      }
      run.members.push_back(reports[i]);
    }
    // Apart: two members still in sessions that do not list each other (one
    // told its session ended is in none).
    for (const RMemberReport& m : run.members)
      for (const RMemberReport& other : run.members)
        if (other.id != m.id && !m.listed.empty() && !other.listed.empty() &&
            std::find(m.listed.begin(), m.listed.end(), other.id) == m.listed.end())
          run.split = true;
    for (size_t i : live) {
      const char quit = 'Q';
      (void)!write(members[i].to, &quit, 1);
    }
    run.finished = true;
    return run;
  }

  // A run in which the host is stopped, with traffic flowing, for a time
  // after its two members (here, in this process) have gone on to the next
  // host; once it runs again a newcomer searches the session's port and
  // joins what it finds.
  RHostStop RunHostStop(int stop_millis) {
    RHostStop run;
    RChild host = Spawn([&](int in, int out) { RunSendingHost(in, out); });
    uint32_t host_id = 0;
    if (!ReadFully(host.from, &host_id, sizeof host_id) || host_id == 0) return run.Fail("no host");
    CLocalEnds ends(port_, game_);
    if (!ends.Join("next") || !ends.Join("other")) return run.Fail("a join failed");
    const std::vector<uint32_t>& ids = ends.ids;
    if (!ends.Play(60000, [&] { return ends.Lists(0, {host_id, ids[1]}) && ends.Lists(1, {host_id, ids[0]}); }))
      return run.Fail("the members never saw each other");
    const int64_t stopped_at = platform::MonotonicMicros();
    kill(host.pid, SIGSTOP);
    run.moved = ends.Play(120000, [&] { return ends.Lists(0, {ids[1]}) && ends.Lists(1, {ids[0]}); });
    ends.Play(stop_millis - (platform::MonotonicMicros() - stopped_at) / 1000, [] { return false; });
    kill(host.pid, SIGCONT);
    run.old_host_ended = ends.Play(30000, [&] { return Ready(host.from); });
    if (!ends.Join("newcomer")) return run.Fail("the session was not found");
    run.newcomer_in_real = ends.Play(30000, [&] {
      return ends.Lists(0, {ids[1], ids[2]}) && ends.Lists(1, {ids[0], ids[2]}) && ends.Lists(2, {ids[0], ids[1]});
    });
    run.newcomer_with_old_host = ends.Lists(2, {host_id});
    const char quit = 'Q';
    (void)!write(host.to, &quit, 1);
    run.finished = true;
    return run;
  }

 private:
  // A host that sends to all every step and says once that its session has
  // ended, until told to stop.
  void RunSendingHost(int in, int out) {
    auto end = OpenHost(out);
    const std::vector<uint8_t> bytes = Numbered(0);
    for (char said = 0; !Ready(in);) {
      end->Service();
      platform::RArrivedMessage arrived;
      while (end->Receive(arrived)) {
      }
      end->Send(0, bytes.data(), bytes.size(), true);
      if (!said && end->SessionEnded()) {
        said = 1;
        (void)!write(out, &said, 1);
      }
      platform::SleepMicros(5000);
    }
  }

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
  std::vector<RChild> children_;
};

}  // namespace migration_rig
