// A game that reads seldom, hosting over UDP on the loopback address with
// its member in a process of its own: the host's runner takes what its game
// has not read, so the member's guaranteed sends all go through, and every
// one arrives, in order; nobody is dropped, nothing is dropped for want of
// room.
#include <gtest/gtest.h>

#include "tests/multiplayer/slow_reader_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

// The host's game reads everything waiting once a second; the member sends
// more small messages than the queue holds, as fast as its sends are
// accepted.
TEST(UdpSlowReader, SendsGoThroughWhileTheGameDoesNotReadAndNothingIsLost) {
  slow_reader_rig::RSending how;
  how.count = 3 * CMessQueue::kCapacity / 2;
  const slow_reader_rig::RRun run = slow_reader_rig::Run(1000, how, FreeUdpPort());
  ASSERT_TRUE(run.finished);
  std::printf("[ figure ] read every second: %u of %u arrived in order; sends refused %u times, at most %.1f s in a row\n",
              run.in_order, run.sender.sent, run.sender.refused, run.sender.longest_refusal);
  EXPECT_EQ(run.sender.sent, how.count);
  EXPECT_EQ(run.in_order, how.count);
  EXPECT_EQ(run.out_of_order, 0u);
  EXPECT_EQ(run.dropped, 0u);
  EXPECT_EQ(run.sender.refused, 0u) << "the sender waited for the reader";
  EXPECT_EQ(run.players, 2) << "the host dropped its member";
  EXPECT_EQ(run.sender.still_in, 1u) << "the member lost its host";
}

}  // namespace
