// The message record's wire form and the queue of received messages.
#include <gtest/gtest.h>

#include "multiplayer/messages.h"

namespace {

TMess Message(uint32_t player, int32_t id) {
  TMess m;
  m.player = player;
  m.kind = kMessUser;
  m.id = id;
  m.value = RValue(double(id));
  return m;
}

TEST(MessWire, RoundTripsAndCutsLongStrings) {
  std::vector<uint8_t> bytes;
  TMess real = Message(0, -7);
  real.value = RValue(0.1);
  EXPECT_EQ(EncodeMess(real, bytes), 14u);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0xF9, 0xFF, 0xFF, 0xFF, 0, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9,
                                         0x3F}));
  TMess back;
  ASSERT_TRUE(DecodeMess(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.id, -7);
  EXPECT_TRUE(back.value.IsReal());
  EXPECT_EQ(back.value.real, 0.1);

  TMess text = Message(0, 3);
  text.kind = kMessShared;
  text.value = RValue(std::string(32001, 'x') + "y");
  bytes.clear();
  EXPECT_EQ(EncodeMess(text, bytes), 10u + 32000u);
  ASSERT_TRUE(DecodeMess(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.kind, kMessShared);
  EXPECT_EQ(back.value.Str(), std::string(32000, 'x'));
}

TEST(MessWire, MalformedBytesAreRefused) {
  std::vector<uint8_t> text;
  TMess m = Message(0, 1);
  m.value = RValue("abc");
  EncodeMess(m, text);
  std::vector<uint8_t> real;
  EncodeMess(Message(0, 1), real);
  auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {1, 0, 0, 0, 0},
      std::vector<uint8_t>(text.begin(), text.end() - 1),  // string shorter than its length
      with(text, 6, 4),                                    // length beyond the bytes
      with(text, 9, 0x80),                                 // negative length
      std::vector<uint8_t>(real.begin(), real.end() - 1),
      [&] { auto b = real; b.push_back(0); return b; }(),   // bytes left over
      std::vector<uint8_t>(kMaxMessBytes + 1, 0),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    TMess out = Message(9, 9);
    EXPECT_FALSE(DecodeMess(bad[i].data(), bad[i].size(), out)) << i;
    EXPECT_EQ(out.id, 9) << "left as it was";
  }
}

TEST(MessQueue, FullQueueDropsThenCompactsAfterATake) {
  CMessQueue queue;
  for (int i = 0; i < 4000; ++i) queue.QueueMess(Message(1, i));
  queue.QueueMess(Message(1, 4000));
  EXPECT_EQ(queue.CountQueuedMess(0), 4000) << "the 4001st is lost";
  TMess out;
  ASSERT_TRUE(queue.TakeMess(0, out));
  EXPECT_EQ(out.id, 0);
  EXPECT_EQ(queue.head(), 1);
  queue.QueueMess(Message(1, 4001));  // compacts, then fits
  EXPECT_EQ(queue.count(), 4000);
  EXPECT_EQ(queue.head(), 0);
  ASSERT_TRUE(queue.TakeMess(0, out));
  EXPECT_EQ(out.id, 1);
  int32_t last = -1;
  while (queue.TakeMess(0, out)) last = out.id;
  EXPECT_EQ(last, 4001);
}

TEST(MessQueue, TakingByPlayerLeavesOthersAndMovesHeadPastReadSlots) {
  CMessQueue queue;
  queue.QueueMess(Message(1, 10));
  queue.QueueMess(Message(0x80000001u, 20));
  queue.QueueMess(Message(1, 11));
  TMess out;
  EXPECT_FALSE(queue.TakeMess(5, out));
  ASSERT_TRUE(queue.TakeMess(int32_t(0x80000001u), out));
  EXPECT_EQ(out.id, 20);
  EXPECT_EQ(queue.head(), 0) << "slot 0 is still unread";
  ASSERT_TRUE(queue.TakeMess(1, out));
  EXPECT_EQ(out.id, 10);
  EXPECT_EQ(queue.head(), 2);
  EXPECT_EQ(queue.CountQueuedMess(1), 1);
  queue.DiscardQueuedMess(1);
  EXPECT_EQ(queue.count(), 0);
  EXPECT_FALSE(queue.TakeMess(0, out));
}

// Another player's older message stays at the front: reading one player's
// messages to the end must still pass over the ones already taken.
TEST(MessQueue, ReadingOnePlayerBehindAnothersUnreadMessageEnds) {
  CMessQueue queue;
  queue.QueueMess(Message(1, 10));
  queue.QueueMess(Message(2, 20));
  queue.QueueMess(Message(2, 21));
  std::vector<int32_t> taken;
  TMess out;
  while (taken.size() < 10 && queue.TakeMess(2, out)) taken.push_back(out.id);
  EXPECT_EQ(taken, (std::vector<int32_t>{20, 21}));
  EXPECT_EQ(queue.CountQueuedMess(2), 0);
  ASSERT_TRUE(queue.TakeMess(0, out));
  EXPECT_EQ(out.id, 10);
  EXPECT_FALSE(queue.TakeMess(0, out));
}

}  // namespace
