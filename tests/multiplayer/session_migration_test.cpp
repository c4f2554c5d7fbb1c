// Which player takes a session over, which of two hosts keeps it, and whom a
// host that lost links asks whether it was replaced.
#include <gtest/gtest.h>

#include "platform/net/session_migration.h"

namespace {

using platform::RHostClaim;

TEST(SessionMigration, TheLaterGenerationLeadsThenTheLowerId) {
  struct RCase {
    RHostClaim a, b;
    bool a_leads;
  } cases[] = {
      {{9, 2}, {1, 1}, true},   // a later takeover leads whatever the ids
      {{1, 1}, {9, 2}, false},
      {{3, 1}, {7, 1}, true},   // the same generation: the lower id
      {{7, 1}, {3, 1}, false},
      {{5, 0}, {5, 0}, false},  // nobody leads itself
  };
  for (const RCase& c : cases)
    EXPECT_EQ(platform::Leads(c.a, c.b), c.a_leads) << c.a.id << "/" << c.a.generation << " vs " << c.b.id;
}

TEST(SessionMigration, TheNextInLineIsTheFirstNotPassedOver) {
  std::vector<platform::RPlayerEntry> list(4);
  for (uint32_t i = 0; i < 4; ++i) list[i].id = 10 + i;
  EXPECT_EQ(platform::NextInLine(list, {10}), 11u);
  EXPECT_EQ(platform::NextInLine(list, {10, 11}), 12u) << "a next host that never came up is passed over";
  EXPECT_EQ(platform::NextInLine(list, {11, 10, 12}), 13u);
  EXPECT_EQ(platform::NextInLine(list, {10, 11, 12, 13}), 0u);
}

TEST(SessionMigration, LostPlayersAreAskedAFewTimesWhileTheHostDoubts) {
  platform::CLostPlayers lost;
  EXPECT_FALSE(lost.Doubting(0));
  platform::RPlayerEntry player;
  player.id = 7;
  lost.Lost(player, 1000);
  EXPECT_TRUE(lost.Doubting(1000));
  ASSERT_NE(lost.Find(7), nullptr);
  EXPECT_EQ(lost.Find(8), nullptr);
  int asked = 0;
  for (int64_t now = 1000; now < 1000 + 2 * platform::kMaxGreetings * platform::kGreetMillis; now += 100)
    asked += int(lost.ToAsk(now).size());
  EXPECT_EQ(asked, platform::kMaxGreetings) << "once a greeting's time, a few times";
  EXPECT_FALSE(lost.Doubting(1000 + platform::kMaxGreetings * platform::kGreetMillis));
  EXPECT_EQ(lost.Find(7), nullptr) << "forgotten once the doubt is over";
  // A stall of the host's own makes it doubt with nobody to ask.
  lost.Doubt(50000);
  EXPECT_TRUE(lost.Doubting(50000));
  EXPECT_TRUE(lost.ToAsk(50000).empty());
}

}  // namespace
