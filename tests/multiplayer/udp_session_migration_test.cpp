// Guaranteed messages across a change of host, with every player a process of
// its own on the loopback address: a host and three members that each send
// to all every step. The host is killed or leaves; every message a member's
// send accepted reaches each other member still in the session exactly once
// and in order, whoever hosts it by then, and the members end in one
// session.
#include <gtest/gtest.h>

#include "tests/multiplayer/migration_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

using namespace migration_rig;

class UdpMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeUdpPort();
    game_.application = {7, 9, 7};
    game_.session_name = "migration";
    game_.migrate_host = true;
  }

  void RunAndCheck(bool kill_host) {
    CMigrationRig rig(port_, game_);
    const RRun run = rig.Run(kill_host);
    ASSERT_TRUE(run.finished) << run.failure;
    EXPECT_FALSE(run.split) << "the members ended in more than one session";
    for (const RMemberReport& receiver : run.members)
      for (const RSeen& s : receiver.seen) {
        const auto sender = std::find_if(run.members.begin(), run.members.end(),
                                         [&](const RMemberReport& m) { return m.id == s.sender; });
        ASSERT_NE(sender, run.members.end());
        EXPECT_EQ(s.next, sender->sent) << receiver.id << " from " << s.sender << ": " << s.gaps << " lost";
        EXPECT_EQ(s.gaps, 0u) << receiver.id << " from " << s.sender;
        EXPECT_EQ(s.repeats, 0u) << receiver.id << " from " << s.sender;
        EXPECT_EQ(s.damaged, 0u) << receiver.id << " from " << s.sender;
      }
  }

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
};

TEST_F(UdpMigration, AKilledHostLosesNoMessageBetweenMembers) { RunAndCheck(true); }

TEST_F(UdpMigration, ALeavingHostLosesNoMessageBetweenMembers) { RunAndCheck(false); }

// The host is stopped until its two members have gone on to the next host,
// then runs again: it learns from them that it was replaced and its session
// ends, instead of going on as a second one.
TEST_F(UdpMigration, AHostStoppedPastTheMigrationEndsItsSession) {
  CMigrationRig rig(port_, game_);
  auto host = rig.Spawn([&](int in, int out) {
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

// The host is killed while the player next in line to host is stopped: the
// other member, left with nobody it hears, cannot tell a dead session from
// one it is cut off from, and is told its session ended rather than make a
// second one; the stopped one, running again, finds nobody and is told too,
// within seconds of running.
TEST_F(UdpMigration, AMemberLeftAloneWithAStoppedNextHostIsTold) {
  CMigrationRig rig(port_, game_);
  auto host = rig.Spawn([&](int in, int out) { rig.RunHost(in, out); });
  uint32_t host_id = 0;
  ASSERT_TRUE(ReadFully(host.from, &host_id, sizeof host_id));
  ASSERT_NE(host_id, 0u);
  // The next in line: says whom it lists when asked.
  auto next = rig.Spawn([&](int in, int out) {
    auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 20 && found.empty(); ++i) found = member->FindSessions(game_.application);
    platform::RSessionRequest request = game_;
    request.player_name = "next";
    uint32_t id = 0;
    if (found.empty() || !member->JoinSession(found[0], request, id)) id = 0;
    (void)!write(out, &id, sizeof id);
    for (;;) {
      member->Service();
      if (Ready(in)) {
        char command = 0;
        if (read(in, &command, 1) != 1 || command != 'R') break;
        const auto players = member->RemotePlayers();
        const uint32_t listed = member->SessionEnded() ? 0 : uint32_t(players.size());
        const uint32_t first = players.empty() ? 0 : players[0].id;
        (void)!write(out, &listed, sizeof listed);
        (void)!write(out, &first, sizeof first);
      }
      platform::SleepMicros(2000);
    }
  });
  uint32_t next_id = 0;
  ASSERT_TRUE(ReadFully(next.from, &next_id, sizeof next_id));
  ASSERT_NE(next_id, 0u);
  auto other = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
  std::vector<platform::RFoundSession> found;
  for (int i = 0; i < 20 && found.empty(); ++i) found = other->FindSessions(game_.application);
  ASSERT_FALSE(found.empty());
  platform::RSessionRequest request = game_;
  request.player_name = "other";
  uint32_t other_id = 0;
  ASSERT_TRUE(other->JoinSession(found[0], request, other_id));
  auto service_for = [&](int64_t millis, auto done) {
    const int64_t end = platform::MonotonicMicros() + millis * 1000;
    while (!done() && platform::MonotonicMicros() < end) {
      other->Service();
      platform::SleepMicros(2000);
    }
    return done();
  };
  ASSERT_TRUE(service_for(60000, [&] { return other->RemotePlayers().size() == 2; }));
  // Time for the members to hear each other.
  service_for(2000, [] { return false; });
  kill(next.pid, SIGSTOP);
  kill(host.pid, SIGKILL);
  EXPECT_TRUE(service_for(60000, [&] { return other->SessionEnded(); })) << "the member alone was not told";
  EXPECT_TRUE(other->RemotePlayers().empty());
  kill(next.pid, SIGCONT);
  const int64_t resumed = platform::MonotonicMicros();
  uint32_t next_lists = 1, next_first = 0;
  service_for(60000, [&] {
    const char ask = 'R';
    if (write(next.to, &ask, 1) != 1 || !ReadFully(next.from, &next_lists, sizeof next_lists) ||
        !ReadFully(next.from, &next_first, sizeof next_first))
      return true;
    return next_lists == 0;
  });
  EXPECT_EQ(next_lists, 0u) << "the next host, running again, still lists players";
  EXPECT_LT(platform::MonotonicMicros() - resumed, int64_t(10000000)) << "told later than 10 s after running";
}

}  // namespace
