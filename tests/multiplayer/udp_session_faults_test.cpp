// Players that stop running, or run busy steps, while their session goes on,
// with every player a process of its own on the loopback address and
// traffic flowing: a player is never silently out of its session. Once it
// runs again it is either back with nothing lost (every message a send
// accepted reaches every player of the session once and in order) or told
// that its session ended, within 10 s, having had no send accepted since it
// ran again; and players that ran all along stay in. The session's times
// are made short, so that stalls past every timeout take seconds.
#include <gtest/gtest.h>

#include "platform/net/session_times.h"
#include "tests/multiplayer/migration_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

using namespace migration_rig;

// A player unheard for 2 s is lost.
constexpr platform::RSessionTimes kShortTimes{2000};
// How long a long stop lasts: five times a player's timeout.
constexpr int kStopMillis = 10000;
// How soon a player out of its session must know it once it runs again.
constexpr int64_t kToldWithinMicros = 10000000;

class UdpStoppedMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSessionTimes(kShortTimes);
    game_.application = {7, 9, 5};
    game_.session_name = "faults";
    game_.migrate_host = true;
  }
  void TearDown() override { platform::ResetSessionTimes(); }

  static const RMemberReport* Member(const RRun& run, uint32_t id) {
    for (const RMemberReport& m : run.members)
      if (m.id == id) return &m;
    return nullptr;
  }

  // The members still in a session list exactly each other (and the host,
  // when it stays) once all has come, and every message each of them and a
  // sending host had accepted reached each of them once and in order.
  static void ExpectOneSessionNothingLost(const RRun& run, bool host_stays) {
    std::vector<uint32_t> in_session;
    for (const RMemberReport& m : run.members)
      if (!m.listed.empty()) in_session.push_back(m.id);
    for (const RMemberReport& receiver : run.members) {
      if (receiver.listed.empty()) continue;
      std::vector<uint32_t> expected;
      for (uint32_t id : in_session)
        if (id != receiver.id) expected.push_back(id);
      if (host_stays) expected.push_back(run.host_id);
      std::vector<uint32_t> listed = receiver.final_listed;
      std::sort(listed.begin(), listed.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(listed, expected) << "member " << receiver.id << " does not list the players of its session";
      for (const RSeen& s : receiver.seen) {
        const RMemberReport* sender = Member(run, s.sender);
        ASSERT_TRUE(sender != nullptr || s.sender == run.host_id);
        const uint32_t sent = sender != nullptr ? sender->sent : run.host_sent;
        EXPECT_EQ(s.next, sent) << receiver.id << " from " << s.sender << ": " << s.gaps << " lost, "
                                << (sent > s.next ? sent - s.next : 0) << " never came";
        EXPECT_EQ(s.gaps, 0u) << receiver.id << " from " << s.sender;
        EXPECT_EQ(s.repeats, 0u) << receiver.id << " from " << s.sender;
        EXPECT_EQ(s.damaged, 0u) << receiver.id << " from " << s.sender;
      }
    }
  }

  // The member that was stopped is back in the session (checked with the
  // rest), or was told its session ended within kToldWithinMicros of
  // running again and had no send accepted since then, which would be lost;
  // with all_delivered, nothing it ever had accepted may be lost either.
  static void ExpectBackOrTold(const RRun& run, const RMemberReport& stopped, bool all_delivered) {
    if (!stopped.listed.empty()) {
      EXPECT_GT(stopped.sent_after_resume, 0u) << "the member came back but could not send";
      return;
    }
    ASSERT_NE(stopped.resumed_at, 0);
    EXPECT_LE(stopped.told_at - stopped.resumed_at, kToldWithinMicros)
        << "the member was told only " << (stopped.told_at - stopped.resumed_at) / 1000 << " ms after running again";
    EXPECT_EQ(stopped.sent_after_resume, 0u) << "sends accepted after running again never reached the session";
    if (!all_delivered) return;
    for (const RMemberReport& receiver : run.members)
      for (const RSeen& s : receiver.seen_of_ended)
        if (s.sender == stopped.id)
          EXPECT_EQ(s.next, stopped.sent) << "the member was told its session ended, but " << stopped.sent - s.next
                                          << " of its " << stopped.sent << " accepted sends never reached "
                                          << receiver.id;
  }

  static void ExpectRanAllAlongStayedIn(const RRun& run, const std::vector<int>& stopped) {
    for (size_t i = 0; i < run.members.size(); ++i)
      if (std::find(stopped.begin(), stopped.end(), int(i)) == stopped.end())
        EXPECT_FALSE(run.members[i].listed.empty() || run.members[i].final_listed.empty())
            << "member " << run.members[i].id << " never stopped, yet is out";
  }

  platform::RSessionRequest game_;
};

// The host and the others keep going while a member (not next in line)
// is stopped long enough for the host to drop it: one and a half times a
// player's timeout, or five times that. The host sends to all as well.
TEST_F(UdpStoppedMembers, AMemberStoppedWhileTheHostStaysIsBackOrTold) {
  for (int stop_millis : {kShortTimes.lost_millis * 3 / 2, kStopMillis}) {
    SCOPED_TRACE(stop_millis);
    CMigrationRig rig(FreeUdpPort(), game_);
    RPlan plan;
    plan.host_stays = true;
    plan.host_sends = true;
    plan.stopped_first = {2};
    plan.steps = {{RStep::kResume, 2, stop_millis}};
    const RRun run = rig.Run(plan);
    ASSERT_TRUE(run.finished) << run.failure;
    ASSERT_EQ(run.members.size(), 3u);
    ExpectRanAllAlongStayedIn(run, {2});
    ExpectOneSessionNothingLost(run, true);
    ExpectBackOrTold(run, run.members[2], false);
  }
}

// The host is killed and a member (not next in line) is stopped for more
// than two of a player's timeouts, right after the kill or once it has seen
// the host gone and is going on to the next host,
// while the others go on there. Told, it must not have lost what it sent
// since the host died either, when the stop came between two of its steps;
// a stop at any moment (at the kill) may catch a message accepted and not
// yet sent, which goes with the player that is told it is out.
TEST_F(UdpStoppedMembers, AMemberStoppedAcrossTheHostsLossIsBackOrTold) {
  for (RStep::EAction stop : {RStep::kStop, RStep::kStopOnceHostGone}) {
    SCOPED_TRACE(stop == RStep::kStop ? "stopped at the kill" : "stopped rejoining");
    CMigrationRig rig(FreeUdpPort(), game_);
    RPlan plan;
    plan.steps = {{stop, 2, 0}, {RStep::kResume, 2, 2 * kShortTimes.lost_millis + 1000}};
    const RRun run = rig.Run(plan);
    ASSERT_TRUE(run.finished) << run.failure;
    ASSERT_EQ(run.members.size(), 3u);
    ExpectRanAllAlongStayedIn(run, {2});
    ExpectOneSessionNothingLost(run, false);
    ExpectBackOrTold(run, run.members[2], stop == RStep::kStopOnceHostGone);
  }
}

// The host, sending to all every step, leaves cleanly while a member has
// been stopped a second (less than a player is lost), and goes on running; the
// member runs again two seconds later: what the host had accepted before
// leaving reaches it (and the others), or it is told.
TEST_F(UdpStoppedMembers, AHostLeavingWhileAMemberIsStoppedLosesNothingOfItsOwn) {
  CMigrationRig rig(FreeUdpPort(), game_);
  RPlan plan;
  plan.kill_host = false;
  plan.host_sends = true;
  plan.stopped_first = {2};
  plan.stopped_first_millis = 1000;
  plan.steps = {{RStep::kResume, 2, 2000}};
  const RRun run = rig.Run(plan);
  ASSERT_TRUE(run.finished) << run.failure;
  ASSERT_EQ(run.members.size(), 3u);
  EXPECT_GT(run.host_sent, 0u);
  ExpectRanAllAlongStayedIn(run, {2});
  ExpectOneSessionNothingLost(run, false);
  ExpectBackOrTold(run, run.members[2], false);
}

// Eight members whose every step services the links, reads until nothing
// is left and then burns processor time, as a busy game does; the host is
// killed. Nobody stopped, so nobody may end out of the session.
class UdpBusyMembers : public UdpStoppedMembers {};

TEST_F(UdpBusyMembers, NoMemberEndsOutWhenTheHostOfBusyGamesDies) {
  CMigrationRig rig(FreeUdpPort(), game_);
  RPlan plan;
  plan.members = kMostMembers;
  plan.busy_micros = 30000;
  const RRun run = rig.Run(plan);
  ASSERT_TRUE(run.finished) << run.failure;
  ASSERT_EQ(run.members.size(), size_t(kMostMembers));
  EXPECT_EQ(run.ended, 0) << "members that never stopped ended out of the session";
  ExpectRanAllAlongStayedIn(run, {});
  ExpectOneSessionNothingLost(run, false);
}

}  // namespace
