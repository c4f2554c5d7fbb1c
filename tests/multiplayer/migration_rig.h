// A rig for runs of a session whose host goes away, with every player a
// process of its own on the loopback address: a host and a few members that
// each send a numbered guaranteed message to all every step. The host is
// killed or leaves, and members may be stopped, resumed or killed at set
// times after it, or the host stays while members are stopped and resumed;
// each member still running then says how many of its sends were accepted
// (and how many after it last ran again), when it was told its session had
// ended, and what it saw of each other such member's messages (and of the
// host's, when the host sends too). Players may burn processor time every
// step, as a busy game does. The session tests check one run; a benchmark
// counts many.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// Burns this much of the process's own processor time, as a game's busy step
// does: on a loaded machine the step takes longer still.
inline void BurnProcessor(int micros) {
  if (micros <= 0) return;
  auto used = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
  };
  const int64_t end = used() + micros;
  for (volatile uint64_t spin = 0; used() < end;) spin = spin + 1;
}

// What the test tells a player through its pipe: each word is a letter,
// some with a value after it.
enum ECommand : char {
  kResumedAt = 'R',  // and the time it is sent SIGCONT: sends from then on count as after
  kFinish = 'F',     // send kSendsAfter more, then report
  kCounts = 'C',     // and the others' counts: report what was seen of them
  kLeave = 'L',      // the host leaves its session
  kQuit = 'Q',
  kSeesHostGone = 'G',  // from a member: it no longer lists the host
};


// What one member reported: its id, its sends accepted, and what it saw of
// each other member (after the others' counts were known), and the players
// it listed once it had sent all it would.
struct RMemberReport {
  uint32_t id = 0;
  uint32_t sent = 0;
  std::vector<RSeen> seen;
  std::vector<uint32_t> listed;
  // Sends accepted that began once the member was sent SIGCONT (the last
  // time), and that time (0: never stopped).
  uint32_t sent_after_resume = 0;
  int64_t resumed_at = 0;
  // Since when it has found its session ended or listed nobody (0: never).
  int64_t told_at = 0;
  // What it saw of members whose session ended, which it did not wait for.
  std::vector<RSeen> seen_of_ended;
  // Whom it listed once every message had come: the players it ended with.
  std::vector<uint32_t> final_listed;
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
  // The host's sends accepted before it left (when it sends), or before it
  // was told to finish (when it stays).
  uint32_t host_sent = 0;
  uint32_t host_id = 0;
};

// What happens to a member (by the order it joined in) at a time after the
// host went. A stop once the member sees the host gone waits for that (the
// member says so and stands still until it runs again, so a resume must
// follow), and pushes the later steps back by as long as it waited.
struct RStep {
  enum EAction { kStop, kResume, kKill, kStopOnceHostGone } action = kStop;
  int member = 0;
  int after_millis = 0;
};

struct RPlan {
  bool kill_host = true;
  // The host neither dies nor leaves: the steps run from a second after all
  // joined, then every member is told to finish.
  bool host_stays = false;
  // The host sends a numbered message to all every step too, until it
  // leaves (or is told to finish), and the members count what it sent.
  bool host_sends = false;
  // Processor time every player burns each step, after reading all.
  int busy_micros = 0;
  int members = kMembers;
  // In the order of their times.
  std::vector<RStep> steps;
  // Members stopped before the host goes, and resumed by a step; and how
  // long before the host goes they are stopped.
  std::vector<int> stopped_first;
  int stopped_first_millis = 0;
  // Whether a step stops the member once it sees the host gone.
  bool StopsOnceHostGone(int member) const {
    return std::any_of(steps.begin(), steps.end(),
                       [&](const RStep& s) { return s.action == RStep::kStopOnceHostGone && s.member == member; });
  }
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

  // The host: creates the session, says its id, services and reads every
  // step until told to leave (or killed). A sending host sends a numbered
  // message to all every step once it lists every member, and says how many
  // were accepted when it leaves or is told to finish. Having left, it goes
  // on servicing, as a game that left its session runs on, until told to
  // quit.
  void RunHost(int in, int out, const RPlan& plan = {}) {
    auto host = OpenHost(out);
    uint32_t sent = 0;
    bool sending = plan.host_sends, in_session = true;
    auto stop_sending = [&] {
      if (sending) (void)!write(out, &sent, sizeof sent);
      sending = false;
    };
    for (;;) {
      host->Service();
      platform::RArrivedMessage arrived;
      while (host->Receive(arrived)) {
      }
      BurnProcessor(plan.busy_micros);
      if (Ready(in)) {
        char command = 0;
        if (read(in, &command, 1) != 1 || command == kQuit) break;
        if (command == kLeave && in_session) {
          host->LeaveSession();
          in_session = false;
          stop_sending();
        }
        if (command == kFinish) stop_sending();
      }
      if (sending && host->RemotePlayers().size() == size_t(plan.members)) {
        const std::vector<uint8_t> bytes = Numbered(sent);
        if (host->Send(0, bytes.data(), bytes.size(), true)) ++sent;
      }
      platform::SleepMicros(8000);
    }
    if (in_session) host->LeaveSession();
  }

  // A member: joins, says its id, then every step services, reads all,
  // burns the plan's processor time and sends one numbered message to all
  // once it has seen the whole session, until it has sent kSendsAfter more
  // after seeing the old host gone (or after being told to finish), or its
  // session ended. It says how many sends were accepted, whom it lists, how
  // many sends were accepted after it last ran again and since when it has
  // been told its session ended; then it reads until it has the counts the
  // test gives it for the others, and says what it saw of each.
  void RunMember(int in, int out, uint32_t host_id, const RPlan& plan, int index) {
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
    int64_t resumed_at = 0;
    bool finishing = false;
    // Takes the test's words waiting on the pipe; true once the others'
    // counts come next. A test that is gone ends the member.
    auto take_commands = [&] {
      while (Ready(in)) {
        char command = 0;
        if (read(in, &command, 1) != 1) _exit(0);
        if (command == kResumedAt && !ReadFully(in, &resumed_at, sizeof resumed_at)) _exit(0);
        if (command == kFinish) finishing = true;
        if (command == kCounts || command == kQuit) return true;
      }
      return false;
    };
    const bool trace = std::getenv("MIGRATION_TRACE") != nullptr;
    std::vector<uint32_t> last_listed;
    bool last_ended = false;
    auto step = [&] {
      member->Service();
      platform::RArrivedMessage arrived;
      while (member->Receive(arrived)) seen[arrived.sender].Take(arrived.data);
      BurnProcessor(plan.busy_micros);
      if (!trace) return;
      std::vector<uint32_t> now;
      for (const auto& p : member->RemotePlayers()) now.push_back(p.id);
      if (now == last_listed && member->SessionEnded() == last_ended) return;
      last_listed = now;
      last_ended = member->SessionEnded();
      const long long at_millis = platform::MonotonicMicros() / 1000 % 1000000;
      std::fprintf(stderr, "member %u at %lld ms: lists", id, at_millis);
      for (uint32_t p : now) std::fprintf(stderr, " %u", p);
      std::fprintf(stderr, "%s\n", last_ended ? " (ended)" : "");
    };
    auto host_gone = [&] {
      const auto players = member->RemotePlayers();
      return std::none_of(players.begin(), players.end(), [&](const auto& p) { return p.id == host_id; });
    };
    uint32_t sent = 0, sent_after = 0;
    // Says once that it sees the host gone, when the test waits for that.
    bool say_host_gone = plan.StopsOnceHostGone(index);
    std::vector<int64_t> accepted_at;  // when each accepted send began
    int64_t told_at = 0;
    bool whole = false;
    const int64_t end = platform::MonotonicMicros() + 180000000;
    // A member whose session ended says so at once: it lists nobody.
    while (sent_after < kSendsAfter && !member->SessionEnded() && platform::MonotonicMicros() < end) {
      take_commands();
      step();
      const auto players = member->RemotePlayers();
      if (!whole || (!players.empty() && !member->SessionEnded())) told_at = 0;
      else if (told_at == 0) told_at = platform::MonotonicMicros();
      whole = whole || players.size() == size_t(plan.members);
      if (whole && say_host_gone && host_gone()) {
        const char gone = kSeesHostGone;
        (void)!write(out, &gone, 1);
        say_host_gone = false;
        // Waits to be stopped here, between steps, and for the time it runs
        // again: no send is half made when it stops.
        while (!Ready(in)) platform::SleepMicros(1000);
        take_commands();
      }
      if (whole) {
        const std::vector<uint8_t> bytes = Numbered(sent);
        const int64_t began = platform::MonotonicMicros();
        if (member->Send(0, bytes.data(), bytes.size(), true)) {
          ++sent;
          accepted_at.push_back(began);
          if ((finishing || host_gone()) && !member->RemotePlayers().empty()) ++sent_after;
        }
      }
      platform::SleepMicros(8000);
    }
    // A resume time is sent before SIGCONT, so it is waiting by now.
    take_commands();
    (void)!write(out, &sent, sizeof sent);
    // Whom it lists now: the players it ended with.
    std::vector<platform::RSessionPlayer> players;
    if (!member->SessionEnded()) players = member->RemotePlayers();
    if (players.empty() && told_at == 0) told_at = platform::MonotonicMicros();
    if (!players.empty()) told_at = 0;
    const uint32_t listed = uint32_t(players.size());
    (void)!write(out, &listed, sizeof listed);
    for (const auto& p : players) (void)!write(out, &p.id, sizeof p.id);
    const auto since_resumed = [&](int64_t t) { return resumed_at != 0 && t >= resumed_at; };
    const uint32_t after_resume = uint32_t(std::count_if(accepted_at.begin(), accepted_at.end(), since_resumed));
    (void)!write(out, &after_resume, sizeof after_resume);
    (void)!write(out, &told_at, sizeof told_at);
    if (trace)
      std::fprintf(stderr, "member %u: %u sends accepted, %u after running again; lists %u; told %lld ms after running\n",
                   id, sent, after_resume, listed,
                   told_at == 0 || resumed_at == 0 ? -1LL : (long long)((told_at - resumed_at) / 1000));
    // How many others still run and their counts, then reading until all
    // of them are in.
    while (!take_commands()) {
      step();
      platform::SleepMicros(8000);
    }
    // Each sender's id, its count, and whether to wait for it (not for a
    // sender whose session ended).
    uint32_t others = 0;
    if (!ReadFully(in, &others, sizeof others) || others > kMostMembers) return;
    std::map<uint32_t, uint32_t> expected, awaited;
    for (uint32_t i = 0; i < others; ++i) {
      uint32_t triple[3] = {};
      if (!ReadFully(in, triple, sizeof triple)) return;
      expected[triple[0]] = triple[1];
      if (triple[2] != 0) awaited[triple[0]] = triple[1];
    }
    const int64_t wait_end = platform::MonotonicMicros() + 120000000;
    auto all_in = [&] {
      for (auto& [sender, count] : awaited)
        if (seen[sender].next < count) return false;
      return true;
    };
    while (!all_in() && platform::MonotonicMicros() < wait_end) {
      step();
      platform::SleepMicros(8000);
    }
    // A little longer, so a repeat that would come shows.
    for (int i = 0; i < 50; ++i) {
      step();
      platform::SleepMicros(8000);
    }
    for (auto& [sender, count] : expected) {
      RSeen s = seen[sender];
      s.sender = sender;
      (void)!write(out, &s, sizeof s);
    }
    players.clear();
    if (!member->SessionEnded()) players = member->RemotePlayers();
    const uint32_t final_listed = uint32_t(players.size());
    (void)!write(out, &final_listed, sizeof final_listed);
    for (const auto& p : players) (void)!write(out, &p.id, sizeof p.id);
    // Stays in the session until told, so nobody leaves before all are in.
    while (!take_commands()) {
      step();
      platform::SleepMicros(8000);
    }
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
    RChild host = Spawn([&](int in, int out) { RunHost(in, out, plan); });
    uint32_t host_id = 0;
    if (!ReadFully(host.from, &host_id, sizeof host_id) || host_id == 0) return fail("no host");
    run.host_id = host_id;
    std::vector<RChild> members;
    std::vector<RMemberReport> reports;
    for (int i = 0; i < plan.members; ++i) {
      members.push_back(Spawn([&](int in, int out) { RunMember(in, out, host_id, plan, i); }));
      RMemberReport report;
      if (!ReadFully(members.back().from, &report.id, sizeof report.id) || report.id == 0) return fail("a join failed");
      reports.push_back(report);
    }
    // Let them send a while with the old host: a second.
    platform::SleepMicros(1000000);
    for (int m : plan.stopped_first) kill(members[size_t(m)].pid, SIGSTOP);
    platform::SleepMicros(int64_t(plan.stopped_first_millis) * 1000);
    const bool host_alive = plan.host_stays || !plan.kill_host;
    if (!host_alive) {
      kill(host.pid, SIGKILL);
    } else if (!plan.host_stays) {
      const char leave = kLeave;
      if (write(host.to, &leave, 1) != 1) return fail("the host is gone");
    }
    std::vector<bool> running(size_t(plan.members), true);
    int64_t gone_at = platform::MonotonicMicros();
    for (const RStep& step : plan.steps) {
      const int64_t at = gone_at + int64_t(step.after_millis) * 1000;
      if (at > platform::MonotonicMicros()) platform::SleepMicros(at - platform::MonotonicMicros());
      RChild& member = members[size_t(step.member)];
      if (step.action == RStep::kKill) {
        kill(member.pid, SIGCONT);
        kill(member.pid, SIGKILL);
        Reap(member.pid);
        running[size_t(step.member)] = false;
      } else if (step.action == RStep::kStop) {
        kill(member.pid, SIGSTOP);
      } else if (step.action == RStep::kStopOnceHostGone) {
        char gone = 0;
        if (!ReadFully(member.from, &gone, 1, 120000) || gone != kSeesHostGone)
          return fail("a member never saw the host gone");
        kill(member.pid, SIGSTOP);
        gone_at += platform::MonotonicMicros() - at;
      } else {
        // The time goes first, so the member has it as soon as it runs.
        const int64_t now = platform::MonotonicMicros();
        char word[1 + sizeof now] = {kResumedAt};
        std::memcpy(word + 1, &now, sizeof now);
        if (write(member.to, word, sizeof word) != ssize_t(sizeof word)) return fail("a member is gone");
        reports[size_t(step.member)].resumed_at = now;
        kill(member.pid, SIGCONT);
      }
    }
    std::vector<size_t> live;
    for (size_t i = 0; i < running.size(); ++i)
      if (running[i]) live.push_back(i);
    if (plan.host_stays) {
      const char finish = kFinish;
      for (size_t i : live)
        if (write(members[i].to, &finish, 1) != 1) return fail("a member is gone");
      if (write(host.to, &finish, 1) != 1) return fail("the host is gone");
    }
    const bool host_counted = plan.host_sends && host_alive;
    if (host_counted && !ReadFully(host.from, &run.host_sent, sizeof run.host_sent, 240000))
      return fail("the host never said what it sent");
    for (size_t i : live) {
      RMemberReport& r = reports[i];
      uint32_t listed = 0;
      if (!ReadFully(members[i].from, &r.sent, sizeof r.sent, 240000) ||
          !ReadFully(members[i].from, &listed, sizeof listed) || listed > 64)
        return fail("a member never finished sending");
      r.listed.resize(listed);
      if (listed > 0 && !ReadFully(members[i].from, r.listed.data(), listed * sizeof(uint32_t)))
        return fail("a member's list did not come");
      if (!ReadFully(members[i].from, &r.sent_after_resume, sizeof r.sent_after_resume) ||
          !ReadFully(members[i].from, &r.told_at, sizeof r.told_at))
        return fail("a member's report did not come");
    }
    // What a member whose session ended sent may be lost with it: the
    // members still in a session hear only of each other (and of the host,
    // when it sent).
    std::vector<size_t> in_session;
    for (size_t i : live) {
      if (!reports[i].listed.empty()) {
        in_session.push_back(i);
        continue;
      }
      ++run.ended;
      run.sent_by_ended += reports[i].sent;
    }
    // Each sender's id, count and whether it is still in a session, when
    // it is: only then does the receiver wait for all of it. What came of
    // a sender whose session ended is counted all the same.
    auto expected_of = [&](size_t i) {
      std::vector<std::array<uint32_t, 3>> expected;
      if (reports[i].listed.empty()) return expected;
      for (size_t j : live)
        if (j != i) expected.push_back({reports[j].id, reports[j].sent, reports[j].listed.empty() ? 0u : 1u});
      if (host_counted) expected.push_back({host_id, run.host_sent, 1});
      return expected;
    };
    for (size_t i : live) {
      const auto expected = expected_of(i);
      const uint32_t count = uint32_t(expected.size());
      const char word = kCounts;
      if (write(members[i].to, &word, 1) != 1 || write(members[i].to, &count, sizeof count) != ssize_t(sizeof count))
        return fail("a member is gone");
      for (const auto& triple : expected)
        if (write(members[i].to, triple.data(), sizeof triple) != ssize_t(sizeof triple))
          return fail("a member is gone");
    }
    for (size_t i : live) {
      RMemberReport& r = reports[i];
      const auto expected = expected_of(i);
      for (size_t j = 0; j < expected.size(); ++j) {
        RSeen s;
        if (!ReadFully(members[i].from, &s, sizeof s, 240000)) return fail("a member never reported");
        const bool awaited = std::any_of(expected.begin(), expected.end(),
                                         [&](const auto& e) { return e[0] == s.sender && e[2] != 0; });
        (awaited ? r.seen : r.seen_of_ended).push_back(s);
      }
      uint32_t listed = 0;
      if (!ReadFully(members[i].from, &listed, sizeof listed) || listed > 64) return fail("a member never reported");
      r.final_listed.resize(listed);
      if (listed > 0 && !ReadFully(members[i].from, r.final_listed.data(), listed * sizeof(uint32_t)))
        return fail("a member's list did not come");
      run.members.push_back(r);
    }
    // Apart: two members still in sessions that do not list each other (one
    // told its session ended is in none).
    for (const RMemberReport& m : run.members)
      for (const RMemberReport& other : run.members)
        if (other.id != m.id && !m.listed.empty() && !other.listed.empty() &&
            std::find(m.listed.begin(), m.listed.end(), other.id) == m.listed.end())
          run.split = true;
    const char quit = kQuit;
    for (size_t i : live) (void)!write(members[i].to, &quit, 1);
    if (host_alive) (void)!write(host.to, &quit, 1);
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
