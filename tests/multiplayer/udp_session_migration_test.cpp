// Guaranteed messages across a change of host, with every player a process of
// its own on the loopback address: a host and three members that each send
// to all every step. The host is killed or leaves; every message a member's
// send accepted reaches each other member still in the session exactly once
// and in order, whoever hosts it by then.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/time/mono_clock.h"
#include "tests/support/fixtures/free_port.h"

namespace {

constexpr size_t kSize = 2000;
constexpr int kMembers = 3;
// Sends each member makes after it has seen the new host.
constexpr uint32_t kSendsAfter = 40;

std::vector<uint8_t> Numbered(uint32_t n) {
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
bool ReadFully(int fd, void* out, size_t size, int millis = 120000) {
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

bool Ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

class UdpMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeUdpPort();
    game_.application = {7, 9, 7};
    game_.session_name = "migration";
    game_.migrate_host = true;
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
  void TearDown() override {
    for (RChild& c : children_) {
      if (c.pid > 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
      }
      close(c.to);
      close(c.from);
    }
  }

  // The host: creates the session, says its id, services and reads until
  // told to leave (or killed).
  void RunHost(int in, int out) {
    auto host = platform::SessionProvider().OpenTcpIp("", port_);
    platform::RSessionRequest request = game_;
    request.player_name = "host";
    uint32_t id = 0;
    if (!host || !host->CreateSession(request, id)) id = 0;
    (void)!write(out, &id, sizeof id);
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
  void RunMember(int in, int out, uint32_t host_id) {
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
    while (sent_after < kSendsAfter && platform::MonotonicMicros() < end) {
      member->Service();
      read_all();
      whole = whole || member->RemotePlayers().size() == kMembers;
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
    // The counts of the others, then reading until all of them are in.
    std::map<uint32_t, uint32_t> expected;
    for (int i = 0; i < kMembers - 1; ++i) {
      uint32_t pair[2] = {};
      while (!Ready(in)) {
        member->Service();
        read_all();
        platform::SleepMicros(8000);
      }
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

  // The whole run: the host goes as lose_host says once the members have
  // sent a while; then what each member saw of the others.
  void RunAndCheck(bool kill_host) {
    RChild host = Spawn([&](int in, int out) { RunHost(in, out); });
    uint32_t host_id = 0;
    ASSERT_TRUE(ReadFully(host.from, &host_id, sizeof host_id));
    ASSERT_NE(host_id, 0u);
    std::vector<RChild> members;
    std::vector<uint32_t> ids;
    for (int i = 0; i < kMembers; ++i) {
      members.push_back(Spawn([&](int in, int out) { RunMember(in, out, host_id); }));
      uint32_t id = 0;
      ASSERT_TRUE(ReadFully(members.back().from, &id, sizeof id));
      ASSERT_NE(id, 0u);
      ids.push_back(id);
    }
    // Let them send a while with the old host: a second.
    platform::SleepMicros(1000000);
    if (kill_host) {
      kill(host.pid, SIGKILL);
    } else {
      const char leave = 'L';
      ASSERT_EQ(write(host.to, &leave, 1), 1);
    }
    std::vector<uint32_t> sent(kMembers);
    for (int i = 0; i < kMembers; ++i) ASSERT_TRUE(ReadFully(members[size_t(i)].from, &sent[size_t(i)], sizeof(uint32_t), 240000));
    for (int i = 0; i < kMembers; ++i)
      for (int j = 0; j < kMembers; ++j) {
        if (i == j) continue;
        const uint32_t pair[2] = {ids[size_t(j)], sent[size_t(j)]};
        ASSERT_EQ(write(members[size_t(i)].to, pair, sizeof pair), ssize_t(sizeof pair));
      }
    for (int i = 0; i < kMembers; ++i)
      for (int j = 0; j < kMembers - 1; ++j) {
        RSeen s;
        ASSERT_TRUE(ReadFully(members[size_t(i)].from, &s, sizeof s, 240000));
        const size_t sender = size_t(std::find(ids.begin(), ids.end(), s.sender) - ids.begin());
        ASSERT_LT(sender, ids.size());
        EXPECT_EQ(s.next, sent[sender]) << "member " << i << " from member " << sender << ": " << s.gaps
                                        << " lost of " << sent[sender];
        EXPECT_EQ(s.gaps, 0u) << "member " << i << " from member " << sender;
        EXPECT_EQ(s.repeats, 0u) << "member " << i << " from member " << sender;
        EXPECT_EQ(s.damaged, 0u) << "member " << i << " from member " << sender;
      }
    for (RChild& m : members) {
      const char quit = 'Q';
      (void)!write(m.to, &quit, 1);
    }
  }

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
  std::vector<RChild> children_;
};

TEST_F(UdpMigration, AKilledHostLosesNoMessageBetweenMembers) { RunAndCheck(true); }

// The host is stopped until its two members have gone on to the next host,
// then runs again: it learns from them that it was replaced and its session
// ends, instead of going on as a second one.
TEST_F(UdpMigration, AHostStoppedPastTheMigrationEndsItsSession) {
  RChild host = Spawn([&](int in, int out) {
    auto end = platform::SessionProvider().OpenTcpIp("", port_);
    platform::RSessionRequest request = game_;
    request.player_name = "host";
    uint32_t id = 0;
    if (!end || !end->CreateSession(request, id)) id = 0;
    (void)!write(out, &id, sizeof id);
    // Says once whether the session has ended (1), or 0 when the test ends.
    for (char said = 0;;) {
      end->Service();
      if (!said && end->SessionEnded()) {
        said = 1;
        (void)!write(out, &said, 1);
      }
      if (Ready(in)) break;
      platform::SleepMicros(2000);
    }
  });
  uint32_t host_id = 0;
  ASSERT_TRUE(ReadFully(host.from, &host_id, sizeof host_id));
  ASSERT_NE(host_id, 0u);
  auto join = [&](const char* name, uint32_t& id) {
    auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 20 && found.empty(); ++i) found = member->FindSessions(game_.application);
    platform::RSessionRequest request = game_;
    request.player_name = name;
    EXPECT_TRUE(!found.empty() && member->JoinSession(found[0], request, id)) << name;
    return member;
  };
  uint32_t next_id = 0, other_id = 0;
  auto next = join("next", next_id);
  auto other = join("other", other_id);
  auto until = [&](auto done) {
    const int64_t end = platform::MonotonicMicros() + 120000000;
    while (!done() && platform::MonotonicMicros() < end) {
      next->Service();
      other->Service();
      platform::SleepMicros(2000);
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return next->RemotePlayers().size() == 2 && other->RemotePlayers().size() == 2; }));
  kill(host.pid, SIGSTOP);
  const bool moved = until([&] {
    const auto a = next->RemotePlayers(), b = other->RemotePlayers();
    return a.size() == 1 && a[0].id == other_id && b.size() == 1 && b[0].id == next_id;
  });
  kill(host.pid, SIGCONT);
  ASSERT_TRUE(moved) << "the members did not go on to the next host";
  char ended = 0;
  // The members keep servicing, so they hear the old host again.
  EXPECT_TRUE(until([&] { return Ready(host.from); }));
  EXPECT_TRUE(Ready(host.from) && read(host.from, &ended, 1) == 1 && ended == 1) << "the old host still runs its session";
  EXPECT_EQ(next->RemotePlayers().size(), 1u);
  EXPECT_FALSE(next->SessionEnded());
  EXPECT_FALSE(other->SessionEnded());
}

TEST_F(UdpMigration, ALeavingHostLosesNoMessageBetweenMembers) { RunAndCheck(false); }

}  // namespace
