// Sessions whose players stall or die around a change of host, with every
// player a process of its own on the loopback address and traffic flowing:
// the players still running end in one session, every message a send
// accepted reaches each of them once and in order, and an old host offers
// its session to nobody once it was replaced. The session's times are made
// short, so that stalls past every timeout take seconds.
#include <gtest/gtest.h>

#include "platform/net/session_migration.h"
#include "tests/multiplayer/migration_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

using namespace migration_rig;

// Links lost after 2-4 s of silence, places kept 10 s.
constexpr platform::RSessionTimes kShortTimes{2000, 4000, 10000};

class UdpStalls : public ::testing::Test {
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

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
};

// A member (not next in line) is stopped as the host dies and runs again
// after the others have moved on, before its place is gone: the new host
// tells it where the session is, it comes back, and what it sent after
// running again reaches the others.
TEST_F(UdpStalls, AMemberStoppedAcrossAMigrationComesBack) {
  for (int stop_millis : {3000, 7000}) {
    SCOPED_TRACE(stop_millis);
    CMigrationRig rig(FreeUdpPort(), game_);
    RPlan plan;
    plan.stopped_first = {2};
    plan.steps = {{RStep::kResume, 2, stop_millis}};
    ExpectOneSessionNothingLost(rig.Run(plan), 3);
  }
}

// The host dies and so does the player next in line to host, at once or as
// it takes the session over: the players after it end in one session, the
// one next in line after the dead one hosting it.
TEST_F(UdpStalls, TwoMigrationsInARowEndInOneSession) {
  for (int gap_millis : {0, 500, 2500}) {
    SCOPED_TRACE(gap_millis);
    CMigrationRig rig(FreeUdpPort(), game_);
    RPlan plan;
    plan.members = 4;
    plan.steps = {{RStep::kKill, 0, gap_millis}};
    ExpectOneSessionNothingLost(rig.Run(plan), 3);
  }
}

}  // namespace
