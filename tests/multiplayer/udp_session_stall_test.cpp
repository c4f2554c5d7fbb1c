// Sessions whose players stall or die around a change of host, with every
// player a process of its own on the loopback address and traffic flowing:
// the players still running end in one session, every message a send
// accepted reaches each of them once and in order, and an old host offers
// its session to nobody once it was replaced. The session's times are made
// short, so that stalls past every timeout take seconds.
#include <gtest/gtest.h>

#include "platform/net/session_times.h"
#include "tests/multiplayer/migration_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

using namespace migration_rig;

// A player unheard for 2 s is lost.
constexpr platform::RSessionTimes kShortTimes{2000};

class UdpMemberStalls : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSessionTimes(kShortTimes);
    port_ = FreeUdpPort();
    game_.application = {7, 9, 6};
    game_.session_name = "stalls";
    game_.migrate_host = true;
  }
  void TearDown() override { platform::ResetSessionTimes(); }

  void ExpectOneSessionNothingLost(const RRun& run, size_t survivors) {
    ASSERT_TRUE(run.finished) << run.failure;
    ASSERT_EQ(run.members.size(), survivors);
    EXPECT_FALSE(run.split) << "the members ended in more than one session";
    for (const RMemberReport& receiver : run.members) {
      EXPECT_EQ(receiver.seen.size(), survivors - 1);
      for (const RSeen& s : receiver.seen) {
        const auto sender = std::find_if(run.members.begin(), run.members.end(),
                                         [&](const RMemberReport& m) { return m.id == s.sender; });
        ASSERT_NE(sender, run.members.end());
        EXPECT_GT(sender->sent, kSendsAfter - 1);
        EXPECT_EQ(s.next, sender->sent) << receiver.id << " from " << s.sender << ": " << s.gaps << " lost";
        EXPECT_EQ(s.gaps, 0u) << receiver.id << " from " << s.sender;
        EXPECT_EQ(s.repeats, 0u) << receiver.id << " from " << s.sender;
        EXPECT_EQ(s.damaged, 0u) << receiver.id << " from " << s.sender;
      }
    }
  }

  // Each member still running is either told its session ended (it lists
  // nobody) or in one session with every other such member, having seen
  // all each of them sent, once and in order; at least `together` are in.
  void ExpectTogetherOrTold(const RRun& run, size_t together) {
    ASSERT_TRUE(run.finished) << run.failure;
    std::vector<const RMemberReport*> in;
    for (const RMemberReport& m : run.members)
      if (!m.listed.empty()) in.push_back(&m);
    EXPECT_GE(in.size(), together) << run.ended << " members were told their session ended";
    for (const RMemberReport* receiver : in) {
      for (const RMemberReport* other : in)
        EXPECT_TRUE(other == receiver || std::find(receiver->listed.begin(), receiver->listed.end(), other->id) !=
                                             receiver->listed.end())
            << receiver->id << " does not list " << other->id;
      EXPECT_EQ(receiver->seen.size(), in.size() - 1);
      for (const RSeen& s : receiver->seen) {
        const auto sender = std::find_if(in.begin(), in.end(), [&](const RMemberReport* m) { return m->id == s.sender; });
        ASSERT_NE(sender, in.end());
        EXPECT_EQ(s.next, (*sender)->sent) << receiver->id << " from " << s.sender << ": " << s.gaps << " lost";
        EXPECT_EQ(s.gaps + s.repeats + s.damaged, 0u) << receiver->id << " from " << s.sender;
      }
    }
  }

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
};

// The runs in which hosts stall or die: a suite of their own, so that each
// suite stays short.
class UdpHostStalls : public UdpMemberStalls {};

// A member (not next in line) is stopped as the host dies and runs again
// after the others have moved on without it: it is told its session ended,
// or is back, and the others play on in one session, nothing lost.
TEST_F(UdpMemberStalls, AMemberStoppedAcrossAMigrationIsBackOrTold) {
  for (int stop_millis : {3000, 7000}) {
    SCOPED_TRACE(stop_millis);
    CMigrationRig rig(FreeUdpPort(), game_);
    RPlan plan;
    plan.stopped_first = {2};
    plan.steps = {{RStep::kResume, 2, stop_millis}};
    ExpectTogetherOrTold(rig.Run(plan), 2);
  }
}

// The host dies and so does the player next in line to host, at once or as
// it takes the session over: the players after it end in one session, the
// one next in line after the dead one hosting it.
TEST_F(UdpHostStalls, TwoMigrationsInARowEndInOneSession) {
  for (int gap_millis : {0, 500, 2500}) {
    SCOPED_TRACE(gap_millis);
    CMigrationRig rig(FreeUdpPort(), game_);
    RPlan plan;
    plan.members = 4;
    plan.steps = {{RStep::kKill, 0, gap_millis}};
    ExpectOneSessionNothingLost(rig.Run(plan), 3);
  }
}

// The host dies while the player next in line to host is stopped (and the
// one after it too): the players after them take the session over or, left
// alone, are told it ended; the stopped ones, running again, are told or
// end in one session. Nobody stays in a session apart, and nothing sent
// between players that end together is lost.
TEST_F(UdpMemberStalls, StoppedNextHostsArePassedOverOrTold) {
  for (const std::vector<int>& stopped : {std::vector<int>{0}, std::vector<int>{0, 1}}) {
    SCOPED_TRACE(stopped.size());
    CMigrationRig rig(FreeUdpPort(), game_);
    RPlan plan;
    plan.stopped_first = stopped;
    for (int m : stopped) plan.steps.push_back({RStep::kResume, m, 11000});
    ExpectTogetherOrTold(rig.Run(plan), 2);
  }
}

// A member stopped long past every timeout cannot come back: it is told its
// session ended rather than taken in as someone new, and the others play
// on.
TEST_F(UdpMemberStalls, AMemberStoppedPastItsPlaceIsToldItsSessionEnded) {
  CMigrationRig rig(port_, game_);
  RPlan plan;
  plan.stopped_first = {2};
  plan.steps = {{RStep::kResume, 2, 9 * kShortTimes.lost_millis}};
  const RRun run = rig.Run(plan);
  ASSERT_TRUE(run.finished) << run.failure;
  ASSERT_EQ(run.members.size(), 3u);
  EXPECT_TRUE(run.members[2].listed.empty()) << "the late member is still in a session";
  for (size_t i = 0; i < 2; ++i) {
    const RMemberReport& other = run.members[1 - i];
    const std::vector<uint32_t>& listed = run.members[i].listed;
    EXPECT_NE(std::find(listed.begin(), listed.end(), other.id), listed.end()) << "the others ended apart";
    ASSERT_EQ(run.members[i].seen.size(), 1u);
    const RSeen& s = run.members[i].seen[0];
    EXPECT_EQ(s.sender, other.id);
    EXPECT_EQ(s.next, other.sent);
    EXPECT_EQ(s.gaps + s.repeats + s.damaged, 0u);
  }
}

// The host is stopped, with traffic flowing, until its players have gone on
// to the next host: running again, it doubts, finds no member follows it,
// learns that it was replaced and ends its session, freeing the session's
// port, so a newcomer that searches there finds the real session and joins
// it.
TEST_F(UdpHostStalls, AHostStoppedPastItsPlayersTimeoutsOffersNoSecondSession) {
  // Three and seven times a player's timeout.
  for (int stop_millis : {6000, 14000}) {
    SCOPED_TRACE(stop_millis);
    CMigrationRig rig(FreeUdpPort(), game_);
    const RHostStop run = rig.RunHostStop(stop_millis);
    ASSERT_TRUE(run.finished) << run.failure;
    EXPECT_TRUE(run.moved) << "the members did not go on to the next host";
    EXPECT_TRUE(run.old_host_ended) << "the old host still runs its session";
    EXPECT_FALSE(run.newcomer_with_old_host) << "the newcomer joined the old host";
    EXPECT_TRUE(run.newcomer_in_real) << "the newcomer did not join the real session";
  }
}

}  // namespace
