// The end-to-end bookkeeping of guaranteed messages: what a sender keeps and
// lets go of, the windows that bound it, and the repeats a receiver drops.
#include <gtest/gtest.h>

#include "platform/net/guaranteed_ledger.h"

namespace {

using platform::CArrivalLog;
using platform::CSentLedger;
using platform::WindowFor;

std::vector<uint8_t> Bytes(size_t n) { return std::vector<uint8_t>(n, 1); }

// A message is kept until every receiver it was for has taken it or has
// left; an older one still waiting keeps newer confirmed ones behind it.
TEST(GuaranteedLedger, KeepsEachMessageUntilAllItsReceiversTookItOrLeft) {
  CSentLedger ledger;
  EXPECT_EQ(ledger.Add(0, {2, 3}, Bytes(10)), 1u);
  EXPECT_EQ(ledger.Add(3, {3}, Bytes(20)), 2u);
  EXPECT_EQ(ledger.Add(0, {2, 3}, Bytes(30)), 3u);
  EXPECT_EQ(ledger.bytes(), 60u);
  ledger.Acknowledged(2, 3);  // 2 took 1 and 3
  EXPECT_EQ(ledger.Unconfirmed().size(), 3u) << "3 has taken nothing";
  ledger.Acknowledged(3, 2);
  ASSERT_EQ(ledger.Unconfirmed().size(), 1u);
  EXPECT_EQ(ledger.Unconfirmed().front().seq, 3u);
  EXPECT_TRUE(ledger.Awaits(ledger.Unconfirmed().front(), 3));
  EXPECT_FALSE(ledger.Awaits(ledger.Unconfirmed().front(), 2));
  ledger.Gone(3);
  EXPECT_TRUE(ledger.Unconfirmed().empty());
  EXPECT_EQ(ledger.bytes(), 0u);
  // A message for nobody (a player alone) is not kept at all.
  ledger.Add(0, {}, Bytes(5));
  EXPECT_TRUE(ledger.Unconfirmed().empty());
}

// An acknowledgement cannot go back, nor past the numbers given, and one
// from a player nothing waits for changes nothing.
TEST(GuaranteedLedger, AcknowledgementsOnlyMoveForwardWithinWhatWasSent) {
  CSentLedger ledger;
  ledger.Add(0, {2}, Bytes(10));
  ledger.Add(0, {2}, Bytes(10));
  ledger.Acknowledged(9, 2);
  EXPECT_EQ(ledger.Unconfirmed().size(), 2u);
  ledger.Acknowledged(2, 1);
  ledger.Acknowledged(2, 0);
  EXPECT_EQ(ledger.Unconfirmed().size(), 1u);
  // Far past the last number: only what was sent counts, so the next
  // message is still kept until taken.
  ledger.Acknowledged(2, 1000);
  EXPECT_TRUE(ledger.Unconfirmed().empty());
  ledger.Add(0, {2}, Bytes(10));
  EXPECT_EQ(ledger.Unconfirmed().size(), 1u);
}

// The window to a receiver bounds the bytes and the messages it has not
// taken; the shares of all senders fit in a receiver's room, and taking
// frees the window.
TEST(GuaranteedLedger, AWindowPerReceiverBoundsWhatItHasNotTaken) {
  for (size_t others : {1u, 2u, 16u, 64u}) {
    const platform::RWindow w = WindowFor(others);
    EXPECT_LE(w.bytes * others, platform::kGuaranteedRoomBytes) << others;
    EXPECT_LE(w.messages * others, platform::kGuaranteedRoomMessages) << others;
    EXPECT_GE(w.bytes, size_t(10 + 32000)) << "a longest message always fits";
  }
  const platform::RWindow w = WindowFor(1);
  CSentLedger ledger;
  const size_t size = w.bytes / 4;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(ledger.Takes({2}, size, 1));
    ledger.Add(2, {2}, Bytes(size));
  }
  EXPECT_FALSE(ledger.Takes({2}, size, 1));
  EXPECT_FALSE(ledger.Takes({2, 3}, 1, 1)) << "one full receiver refuses a message to all";
  EXPECT_TRUE(ledger.Takes({3}, size, 1)) << "another receiver has its own window";
  ledger.Acknowledged(2, 1);
  EXPECT_TRUE(ledger.Takes({2}, size, 1));
  // By count: many small messages.
  CSentLedger small;
  for (size_t i = 0; i < w.messages; ++i) small.Add(2, {2}, Bytes(1));
  EXPECT_FALSE(small.Takes({2}, 1, 1));
}

// A receiver drops a number it has seen, acknowledges what its game took
// (once, until asked to again), and forgets a sender that left.
TEST(ArrivalLog, DropsRepeatsAndAcknowledgesWhatWasTaken) {
  CArrivalLog log;
  EXPECT_FALSE(log.IsRepeat(5, 1));
  log.Arrived(5, 1);
  log.Arrived(5, 2);
  EXPECT_TRUE(log.IsRepeat(5, 1));
  EXPECT_TRUE(log.IsRepeat(5, 2));
  EXPECT_FALSE(log.IsRepeat(5, 3));
  EXPECT_FALSE(log.IsRepeat(6, 1)) << "numbers are per sender";
  EXPECT_FALSE(log.IsRepeat(5, 0)) << "0: not numbered";
  EXPECT_TRUE(log.TakeAcks().empty()) << "nothing taken yet";
  log.Taken(5, 1);
  using Acks = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(log.TakeAcks(), (Acks{{5, 1}}));
  EXPECT_TRUE(log.TakeAcks().empty());
  log.AckAllAgain();
  EXPECT_EQ(log.TakeAcks(), (Acks{{5, 1}}));
  log.Forget(5);
  EXPECT_FALSE(log.IsRepeat(5, 1));
  EXPECT_TRUE(log.Senders().empty());
}

}  // namespace
