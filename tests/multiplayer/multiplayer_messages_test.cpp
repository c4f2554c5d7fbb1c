// The message record's wire form, the queue of received messages, and the
// room a session gives them: what has no room is dropped and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "core/loop/run_state.h"
#include "multiplayer/messages.h"
#include "multiplayer/session.h"
#include "platform/net/net_session.h"
#include "tests/multiplayer/heap_in_use.h"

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

// The queue counts the text of its unread messages only: whatever a game does
// with them, the count follows a plain list of what is still unread. Each row
// is one way of reading: arrivals of text from three players, with a take or
// a clear now and then.
TEST(MessQueue, TextCountFollowsWhatIsUnread) {
  struct Row {
    const char* name;
    int arrivals;
    int take_every;    // take one message after every n arrivals (0 never)
    int32_t take_from; // the take's player filter
    int clear_every;   // clear after every n arrivals (0 never)
    int32_t clear_from;
  };
  const Row rows[] = {
      {"every message read at once", 6000, 1, 0, 0, 0},
      {"one player's messages read", 6000, 1, 2, 0, 0},
      {"cleared every 500 arrivals", 10000, 0, 0, 500, 0},
      {"one player cleared every 300", 6000, 2, 0, 300, 3},
      {"never read: the full queue drops", 4100, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    CMessQueue queue;
    std::deque<TMess> unread;  // the plain list
    auto matches = [](const TMess& m, int32_t filter) { return filter == 0 || m.player == uint32_t(filter); };
    auto unread_text = [&] {
      size_t n = 0;
      for (const TMess& m : unread) n += TextBytes(m.value);
      return n;
    };
    for (int i = 1; i <= row.arrivals; ++i) {
      TMess m = Message(1 + uint32_t(i % 3), i);
      m.value = RValue(std::string(size_t(1 + (i * 7919) % 3000), 'a'));
      if (queue.QueueMess(m)) unread.push_back(m);
      if (row.take_every != 0 && i % row.take_every == 0) {
        TMess out;
        auto it = std::find_if(unread.begin(), unread.end(), [&](const TMess& u) { return matches(u, row.take_from); });
        ASSERT_EQ(queue.TakeMess(row.take_from, out), it != unread.end()) << row.name << " at " << i;
        if (it != unread.end()) {
          EXPECT_EQ(out.id, it->id) << row.name;
          unread.erase(it);
        }
      }
      if (row.clear_every != 0 && i % row.clear_every == 0) {
        queue.DiscardQueuedMess(row.clear_from);
        std::erase_if(unread, [&](const TMess& u) { return matches(u, row.clear_from); });
      }
      ASSERT_EQ(queue.text_bytes(), unread_text()) << row.name << " after arrival " << i;
    }
    EXPECT_EQ(queue.CountQueuedMess(0), int32_t(unread.size())) << row.name;
  }
}

// A message that is read lets go of its text at once, not at the next
// compaction: a game that reads every message holds no more than the unread
// ones, however long the strings a player sends.
TEST(MessQueue, ReadMessagesLetGoOfTheirText) {
  CMessQueue queue;
  const size_t before = HeapInUse();
  for (int i = 1; i < CMessQueue::kCapacity; ++i) {
    TMess m = Message(1, i);
    m.value = RValue(std::string(kMaxMessString, char('a' + i % 26)));
    ASSERT_TRUE(queue.QueueMess(m));
    TMess out;
    ASSERT_TRUE(queue.TakeMess(0, out));
  }
  const size_t after = HeapInUse();
  EXPECT_EQ(queue.text_bytes(), 0u);
  EXPECT_LT(after > before ? after - before : 0, size_t(1) << 20) << "bytes held by messages already read";
}

namespace {

// This process hosts a session on the in-process network through the
// multiplayer layer; one other machine joins it and sends.
class SessionRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMultiplayerState();
    g_run.game_guid[0] = 5;
    platform::SetSessionProvider(&network_);
    ASSERT_TRUE(InitTcpIp("127.0.0.1"));
    ASSERT_TRUE(CreateSession("room", 0, "me"));
    other_ = network_.OpenTcpIp("", 0);
    platform::RSessionRequest request;
    std::copy(g_run.game_guid, g_run.game_guid + 16, request.application.begin());
    request.player_name = "other";
    const auto found = other_->FindSessions(request.application);
    ASSERT_EQ(found.size(), 1u);
    uint32_t id = 0;
    ASSERT_TRUE(other_->JoinSession(found[0], request, id));
  }
  void TearDown() override {
    other_.reset();
    ResetMultiplayerState();
    platform::SetSessionProvider(nullptr);
  }

  // Sends a message from the other machine to everyone, unguaranteed: a
  // message the sender was not promised, which a receiver may drop.
  void Send(int32_t id, const RValue& value) {
    TMess m;
    m.kind = kMessUser;
    m.id = id;
    m.value = value;
    std::vector<uint8_t> bytes;
    EncodeMess(m, bytes);
    other_->Send(0, bytes.data(), bytes.size(), false);
  }

  platform::CLoopbackNetwork network_;
  std::unique_ptr<platform::CSessionService> other_;
};

// A game that never reads holds at most the room for unread text: more than
// that in the longest messages, taken in as they come, is dropped and
// counted; what fits stays, and a message read makes room again.
TEST_F(SessionRoom, UnreadTextPastItsRoomIsDroppedAndCounted) {
  const std::string big(kMaxMessString, 'x');
  const int32_t fit = int32_t(kMaxQueuedTextBytes / big.size());
  ASSERT_LT(fit + 50, CMessQueue::kCapacity) << "the room for text is met before the queue is full";
  for (int32_t i = 0; i < fit + 50; ++i) {
    Send(i, RValue(big));
    // Polled as a game would, so each message reaches the queue before the
    // service's own wait fills.
    if (i % 100 == 99) GetMessageCount(0);
  }
  EXPECT_EQ(GetMessageCount(0), fit);
  EXPECT_EQ(DroppedArrivals(), 50u) << "the messages past the room for unread text";
  ASSERT_TRUE(ReceiveMessageFromId(0));
  EXPECT_EQ(CurrentMessage().id, 0);
  Send(fit + 50, RValue(big));
  EXPECT_EQ(GetMessageCount(0), fit) << "a read message makes room for one more";
  EXPECT_EQ(DroppedArrivals(), 50u);
}

// The count of drops lives for the run: ending the connection whose service
// had to drop arrivals (its wait full, the game not polling) keeps them
// counted, and a later connection adds its own.
TEST_F(SessionRoom, DropsStayCountedAfterTheConnectionEnds) {
  int32_t sent = 0;
  while (DroppedArrivals() == 0 && sent < int32_t(2 * platform::kMaxWaitingMessages)) Send(sent++, RValue(1.0));
  ASSERT_GT(DroppedArrivals(), 0u) << "the wait never filled";
  for (int32_t i = 0; i < 3; ++i) Send(sent++, RValue(1.0));
  const size_t dropped = DroppedArrivals();
  EXPECT_EQ(dropped, 4u) << "what came after the wait was full";
  EndSession();
  EXPECT_EQ(DroppedArrivals(), dropped) << "after the session ends";
  EndConnection();
  EXPECT_EQ(DroppedArrivals(), dropped) << "after the connection ends";
  ASSERT_TRUE(InitTcpIp("127.0.0.1"));
  EXPECT_EQ(DroppedArrivals(), dropped) << "a new connection starts from the count";
}

}  // namespace

namespace {

// A session whose links bring one more message every time they are
// serviced, as resends keep coming to a busy host.
class CEndlessService : public platform::CSessionService {
 public:
  bool CreateSession(const platform::RSessionRequest&, uint32_t& own_id) override {
    own_id = 1;
    return true;
  }
  std::vector<platform::RFoundSession> FindSessions(const platform::RAppGuid&) override { return {}; }
  bool JoinSession(const platform::RFoundSession&, const platform::RSessionRequest&, uint32_t&) override {
    return false;
  }
  bool LeaveSession() override { return delivered; }
  std::vector<platform::RSessionPlayer> RemotePlayers() override { return {{2, "sender"}}; }
  bool Send(uint32_t, const uint8_t*, size_t, bool) override { return true; }
  bool Receive(platform::RArrivedMessage& out) override {
    if (waiting_.empty()) return false;
    out = std::move(waiting_.front());
    waiting_.pop_front();
    return true;
  }
  const platform::RArrivedMessage* Next() const override { return waiting_.empty() ? nullptr : &waiting_.front(); }
  void Service() override {
    TMess m = Message(0, int32_t(++serviced));
    platform::RArrivedMessage arrived;
    arrived.sender = 2;
    EncodeMess(m, arrived.data);
    waiting_.push_back(std::move(arrived));
  }
  bool SessionEnded() const override { return false; }
  int serviced = 0;
  bool delivered = true;  // what a leave answers

 private:
  std::deque<platform::RArrivedMessage> waiting_;
};

class CEndlessProvider : public platform::CSessionProvider {
 public:
  std::unique_ptr<platform::CSessionService> OpenTcpIp(const std::string&, uint16_t) override {
    auto service = std::make_unique<CEndlessService>();
    last = service.get();
    return service;
  }
  std::unique_ptr<platform::CSessionService> OpenSerial(const platform::RSerialSettings&) override { return nullptr; }
  CEndlessService* last = nullptr;
};

// A game's step that reads until nothing is left ends while messages keep
// coming: its reads do not service the links on every call.
TEST(SessionReads, AReadLoopEndsWhileMessagesKeepComing) {
  ResetMultiplayerState();
  CEndlessProvider provider;
  platform::SetSessionProvider(&provider);
  ASSERT_TRUE(InitTcpIp("127.0.0.1"));
  ASSERT_TRUE(CreateSession("room", 0, "me"));
  int read = 0;
  while (ReceiveMessageFromId(0) && read < 100000) ++read;
  EXPECT_LT(read, 100000) << "the loop never ran dry";
  EXPECT_GE(read, 1) << "a read takes what came";
  ResetMultiplayerState();
  platform::SetSessionProvider(nullptr);
}

// A game that ends its session learns nothing more, so a leave that ran out
// of time before every player took what was sent is said in the player's
// log, and a leave that delivered everything says nothing.
TEST(SessionReads, ALeaveThatRanOutOfTimeIsSaidInTheLog) {
  for (const bool delivered : {true, false}) {
    SCOPED_TRACE(delivered ? "delivered" : "ran out of time");
    ResetMultiplayerState();
    CEndlessProvider provider;
    platform::SetSessionProvider(&provider);
    ASSERT_TRUE(InitTcpIp("127.0.0.1"));
    ASSERT_TRUE(CreateSession("room", 0, "me"));
    provider.last->delivered = delivered;
    testing::internal::CaptureStderr();
    EndSession();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "multiplayer: left the session before every player took what this player sent it\n";
    EXPECT_EQ(said, delivered ? "" : line);
    EXPECT_EQ(SessionState(), 0);
    ResetMultiplayerState();
    platform::SetSessionProvider(nullptr);
  }
}

}  // namespace
