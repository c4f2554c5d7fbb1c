// The sender's side of a pair's guaranteed messages: what goes out at once,
// what waits for room in the flight, and what an acknowledgement may move.
#include <gtest/gtest.h>

#include "platform/net/send_ledger.h"

namespace {

using platform::CSendLedger;
using platform::RLedgerLimits;

std::vector<uint32_t> Numbers(const std::vector<const CSendLedger::REntry*>& entries) {
  std::vector<uint32_t> out;
  for (const auto* e : entries) out.push_back(e->first);
  return out;
}

TEST(SendLedger, AFlightGoesOutAndTheRestWaitsForAcknowledgements) {
  const RLedgerLimits limits{8, 1 << 20, 3, 1 << 20};
  CSendLedger ledger;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(ledger.Takes(10, limits));
    EXPECT_EQ(ledger.Add(std::vector<uint8_t>(10, uint8_t(i))), uint32_t(i + 1));
  }
  EXPECT_FALSE(ledger.Takes(10, limits)) << "the window holds 8";
  EXPECT_EQ(Numbers(ledger.TakeDue(limits)), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(ledger.TakeDue(limits).empty()) << "the flight is full";
  EXPECT_EQ(Numbers(ledger.InFlight()), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_FALSE(ledger.Acknowledge(5)) << "5 was never sent";
  EXPECT_FALSE(ledger.Acknowledge(0)) << "nothing moves";
  EXPECT_TRUE(ledger.Acknowledge(2));
  EXPECT_FALSE(ledger.Acknowledge(2)) << "said again";
  EXPECT_EQ(Numbers(ledger.TakeDue(limits)), (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(ledger.bytes(), 60u);
  EXPECT_TRUE(ledger.Acknowledge(5));
  EXPECT_EQ(Numbers(ledger.TakeDue(limits)), (std::vector<uint32_t>{6, 7, 8}));
  EXPECT_TRUE(ledger.Acknowledge(8));
  EXPECT_TRUE(ledger.empty());
  EXPECT_EQ(ledger.bytes(), 0u);
}

// Bytes bound the flight too, but one message always goes, however long.
TEST(SendLedger, TheFlightsBytesLetOneLongMessageGo) {
  const RLedgerLimits limits{8, 1 << 20, 8, 100};
  CSendLedger ledger;
  ledger.Add(std::vector<uint8_t>(500));
  ledger.Add(std::vector<uint8_t>(10));
  EXPECT_EQ(Numbers(ledger.TakeDue(limits)), (std::vector<uint32_t>{1}));
  ASSERT_TRUE(ledger.Acknowledge(1));
  EXPECT_EQ(Numbers(ledger.TakeDue(limits)), (std::vector<uint32_t>{2}));
}

}  // namespace
