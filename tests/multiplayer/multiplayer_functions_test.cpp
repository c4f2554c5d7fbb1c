// The multiplayer built-ins over the in-process network: this process is one
// machine, driven through the built-ins; the other players are services the
// test opens on the same network and drives directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/loop/run_state.h"
#include "multiplayer/messages.h"
#include "multiplayer/session.h"
#include "platform/net/net_session.h"
#include "tests/support/fixtures/registry_support.h"
#include "runner/process_reset.h"

namespace {

using registry_test::Call;

double Real(const std::string& name, std::vector<RValue> args = {}) { return Call(name, std::move(args)).real; }

std::vector<uint8_t> Wire(uint8_t kind, int32_t id, RValue value) {
  TMess m;
  m.kind = kind;
  m.id = id;
  m.value = std::move(value);
  std::vector<uint8_t> out;
  EncodeMess(m, out);
  return out;
}

class Multiplayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_run.game_guid[0] = 7;
    platform::SetSessionProvider(&network_);
  }
  void TearDown() override {
    others_.clear();
    ResetProcessState();
    platform::SetSessionProvider(nullptr);
  }

  // This machine hosts "room" as "me"; another machine joins it as "bob".
  platform::CSessionService& HostWithOnePlayer() {
    EXPECT_EQ(Real("mplay_init_tcpip", {RValue("127.0.0.1")}), 1);
    EXPECT_EQ(Real("mplay_session_create", {RValue("room"), 0.0, RValue("me")}), 1);
    return Other("bob");
  }

  // Another machine that finds the first session of this game and joins it.
  platform::CSessionService& Other(const std::string& name) {
    others_.push_back(network_.OpenTcpIp("", 0));
    platform::CSessionService& other = *others_.back();
    platform::RSessionRequest request;
    std::copy(g_run.game_guid, g_run.game_guid + 16, request.application.begin());
    request.player_name = name;
    auto found = other.FindSessions(request.application);
    EXPECT_FALSE(found.empty());
    uint32_t id = 0;
    if (!found.empty()) {
      EXPECT_TRUE(other.JoinSession(found[0], request, id));
    }
    ids_.push_back(id);
    return other;
  }

  void SendFrom(platform::CSessionService& from, uint32_t to, int32_t id, RValue value, bool guaranteed = true) {
    const std::vector<uint8_t> bytes = Wire(kMessUser, id, std::move(value));
    ASSERT_TRUE(from.Send(to, bytes.data(), bytes.size(), guaranteed));
  }

  platform::CLoopbackNetwork network_;
  std::vector<std::unique_ptr<platform::CSessionService>> others_;
  std::vector<uint32_t> ids_;
};

TEST_F(Multiplayer, ConnectionAndSessionStates) {
  // Nothing works before a connection; ending what is not there does nothing.
  EXPECT_EQ(Real("mplay_session_create", {RValue("s"), 0.0, RValue("p")}), 0);
  EXPECT_EQ(Real("mplay_session_find"), 0);
  EXPECT_EQ(Call("mplay_session_name", {0.0}).Str(), "");
  Call("mplay_session_end");
  Call("mplay_end");
  EXPECT_EQ(Real("mplay_connect_status"), 0);
  // IPX and modem links are not available.
  EXPECT_EQ(Real("mplay_init_ipx"), 0);
  EXPECT_EQ(Real("mplay_init_modem", {RValue(""), RValue("555")}), 0);
  EXPECT_EQ(Real("mplay_connect_status"), 0);

  EXPECT_EQ(Real("mplay_init_tcpip", {RValue("127.0.0.1:7000")}), 1);
  EXPECT_EQ(Real("mplay_connect_status"), 2);
  EXPECT_EQ(Real("mplay_init_tcpip", {RValue("127.0.0.1")}), 0) << "a second connection";
  EXPECT_EQ(Real("mplay_connect_status"), 2);

  EXPECT_EQ(Real("mplay_session_create", {RValue("s"), 0.0, RValue("p")}), 1);
  EXPECT_EQ(Real("mplay_session_status"), 1);
  EXPECT_EQ(Real("mplay_session_create", {RValue("t"), 0.0, RValue("p")}), 0) << "already in a session";
  EXPECT_EQ(Real("mplay_session_join", {0.0, RValue("p")}), 0);
  Call("mplay_session_end");
  EXPECT_EQ(Real("mplay_session_status"), 0);
  EXPECT_EQ(Real("mplay_connect_status"), 2);

  EXPECT_EQ(Real("mplay_session_create", {RValue("s"), 0.0, RValue("p")}), 1);
  Call("mplay_end");
  EXPECT_EQ(Real("mplay_connect_status"), 0);
  EXPECT_EQ(Real("mplay_session_status"), 0);
}

TEST_F(Multiplayer, TcpIpAddressForms) {
  struct Case {
    const char* address;
    double answer;
  };
  const Case cases[] = {{"", 1},          {"host", 1},     {"host:7000", 1}, {":7000", 1}, {":0", 1},
                        {":70000", 1},    {":-1", 1},      {":abc", 0.0},      {":", 0.0},     {"h:12x", 0.0},
                        {":99999999999", 0.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Real("mplay_init_tcpip", {RValue(c.address)}), c.answer) << c.address;
    Call("mplay_end");
  }
  network_.refuse_open = true;
  EXPECT_EQ(Real("mplay_init_tcpip", {RValue("x")}), 0);
  EXPECT_EQ(Real("mplay_connect_status"), 0);
}

TEST_F(Multiplayer, FindJoinAndPlayerLists) {
  platform::CSessionService& bob = HostWithOnePlayer();
  (void)bob;
  // A second machine of this process's network plays "me" via the built-ins.
  EXPECT_EQ(Real("mplay_player_find"), 2);
  EXPECT_EQ(Call("mplay_player_name", {0.0}).Str(), "me");
  EXPECT_EQ(Call("mplay_player_name", {1}).Str(), "bob");
  EXPECT_EQ(Real("mplay_player_id", {1}), double(int32_t(ids_[0])));
  EXPECT_EQ(Call("mplay_player_name", {2}).Str(), "");
  EXPECT_EQ(Real("mplay_player_id", {-1}), 0);

  // After leaving, the lists are kept until the next search or refresh.
  Call("mplay_session_end");
  EXPECT_EQ(Call("mplay_player_name", {1}).Str(), "bob");
  EXPECT_EQ(Real("mplay_player_find"), 0);
  EXPECT_EQ(Call("mplay_player_name", {0.0}).Str(), "");

  // Another game's sessions are not found; this game's are, by name.
  g_run.game_guid[0] = 8;
  EXPECT_EQ(Real("mplay_session_find"), 0);
  g_run.game_guid[0] = 7;
  platform::RSessionRequest request;
  request.application[0] = 7;
  request.session_name = "other room";
  uint32_t id;
  auto host2 = network_.OpenTcpIp("", 0);
  ASSERT_TRUE(host2->CreateSession(request, id));
  EXPECT_EQ(Real("mplay_session_find"), 1);
  EXPECT_EQ(Call("mplay_session_name", {0.0}).Str(), "other room");
  EXPECT_EQ(Call("mplay_session_name", {1}).Str(), "");
  const size_t sent_before = network_.sent.size();
  EXPECT_EQ(Real("mplay_session_join", {1, RValue("me")}), 0) << "outside the search's count";
  EXPECT_EQ(Real("mplay_session_join", {-1, RValue("me")}), 0);
  EXPECT_EQ(network_.sent.size(), sent_before);
  EXPECT_EQ(Real("mplay_session_join", {0.0, RValue("me")}), 1);
  EXPECT_EQ(Real("mplay_session_status"), 2);
  EXPECT_EQ(Real("mplay_player_find"), 2);
  EXPECT_EQ(Call("mplay_player_name", {1}).Str(), "");
  // The host ends its session (no migration): the session is over for the
  // joined player too, and a new one may be created.
  host2->LeaveSession();
  EXPECT_EQ(Real("mplay_session_status"), 0);
  EXPECT_EQ(Real("mplay_player_find"), 0);
  EXPECT_EQ(Real("mplay_message_send", {0.0, 1, 2}), 0);
  EXPECT_EQ(Real("mplay_session_create", {RValue("mine"), 0.0, RValue("me")}), 1);
  Call("mplay_session_end");
  // A session that has gone since the search cannot be joined.
  auto host3 = network_.OpenTcpIp("", 0);
  ASSERT_TRUE(host3->CreateSession(request, id));
  EXPECT_EQ(Real("mplay_session_find"), 1);
  host3->LeaveSession();
  EXPECT_EQ(Real("mplay_session_join", {0.0, RValue("me")}), 0);
  EXPECT_EQ(Real("mplay_session_status"), 0);
}

TEST_F(Multiplayer, MessagesByIdByNameAndToAll) {
  platform::CSessionService& bob = HostWithOnePlayer();
  const uint32_t bob_id = ids_[0];
  EXPECT_EQ(Real("mplay_message_send", {double(int32_t(bob_id)), 5, RValue("hi")}), 1);
  EXPECT_EQ(Real("mplay_message_send_guaranteed", {RValue("bob"), 6, 2.5}), 1);
  EXPECT_EQ(Real("mplay_message_send", {0.0, 7, 1}), 1) << "player 0 is everyone";
  EXPECT_EQ(Real("mplay_message_send", {RValue("Bob"), 8, 1}), 0) << "names match exactly";
  EXPECT_EQ(Real("mplay_message_send", {12345, 8, 1}), 0) << "no such player";
  platform::RArrivedMessage arrived;
  std::vector<int32_t> ids;
  while (bob.Receive(arrived)) {
    TMess m;
    ASSERT_TRUE(DecodeMess(arrived.data.data(), arrived.data.size(), m));
    ids.push_back(m.id);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 7}));

  // Nothing waiting: the current message stays (id 0 at start).
  EXPECT_EQ(Real("mplay_message_receive", {0.0}), 0);
  EXPECT_EQ(Real("mplay_message_id"), 0);
  SendFrom(bob, 0, 42, RValue("hello"));
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 1);
  EXPECT_EQ(Real("mplay_message_receive", {RValue("bob")}), 1);
  EXPECT_EQ(Real("mplay_message_id"), 42);
  EXPECT_EQ(Call("mplay_message_value").Str(), "hello");
  EXPECT_EQ(Real("mplay_message_player"), double(int32_t(bob_id)));
  EXPECT_EQ(Call("mplay_message_name").Str(), "bob");
  EXPECT_EQ(Real("mplay_message_receive", {RValue("nobody")}), 0);
  EXPECT_EQ(Real("mplay_message_id"), 42);
  // After bob has left, his name is unknown; the message stays current.
  bob.LeaveSession();
  EXPECT_EQ(Call("mplay_message_name").Str(), "(unknown)");
  EXPECT_EQ(Real("mplay_message_id"), 42);
}

TEST_F(Multiplayer, PlayerIdsWithTheTopBitSetComeBackNegative) {
  network_.next_ids = {1, 0x80000005u};  // the host's, then bob's
  platform::CSessionService& bob = HostWithOnePlayer();
  platform::CSessionService& ann = Other("ann");
  EXPECT_EQ(Real("mplay_player_find"), 3);
  const double bob_arg = Real("mplay_player_id", {1});
  EXPECT_EQ(bob_arg, -2147483643.0);
  SendFrom(ann, 0, 1, 1.0);
  SendFrom(bob, 0, 2, 2.0);
  EXPECT_EQ(Real("mplay_message_count", {bob_arg}), 1);
  EXPECT_EQ(Real("mplay_message_receive", {bob_arg}), 1);
  EXPECT_EQ(Real("mplay_message_id"), 2);
  EXPECT_EQ(Real("mplay_message_player"), bob_arg);
  EXPECT_EQ(Real("mplay_message_send", {bob_arg, 3, 3}), 1);
  platform::RArrivedMessage arrived;
  EXPECT_TRUE(bob.Receive(arrived));
}

TEST_F(Multiplayer, FiltersCountsAndClearing) {
  platform::CSessionService& bob = HostWithOnePlayer();
  platform::CSessionService& ann = Other("ann");
  const double bob_id = double(int32_t(ids_[0])), ann_id = double(int32_t(ids_[1]));
  for (int i = 0; i < 3; ++i) {
    SendFrom(bob, 0, 10 + i, 0.0);
    SendFrom(ann, 0, 20 + i, 0.0);
  }
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 6);
  EXPECT_EQ(Real("mplay_message_count", {ann_id}), 3);
  EXPECT_EQ(Real("mplay_message_receive", {ann_id}), 1);
  EXPECT_EQ(Real("mplay_message_id"), 20);
  EXPECT_EQ(Real("mplay_message_receive", {0.0}), 1);
  EXPECT_EQ(Real("mplay_message_id"), 10) << "the oldest unread from anyone";
  Call("mplay_message_clear", {bob_id});
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 2);
  EXPECT_EQ(Real("mplay_message_count", {bob_id}), 0);
  Call("mplay_message_clear", {0.0});
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 0);
}

TEST_F(Multiplayer, SystemSendersAndMalformedMessagesAreDropped) {
  platform::CSessionService& bob = HostWithOnePlayer();
  const uint32_t me = uint32_t(int32_t(Real("mplay_player_id", {0.0})));
  network_.Inject(me, 0, Wire(kMessUser, 1, 1.0));     // system sender
  network_.Inject(me, 0, Wire(kMessShared, 3, 9.0));
  std::vector<uint8_t> bad = Wire(kMessUser, 2, RValue("abc"));
  bad[6] = 200;  // claims a longer string than it holds
  network_.Inject(me, ids_[0], bad);
  network_.Inject(me, ids_[0], std::vector<uint8_t>(kMaxMessBytes + 1, 0));
  SendFrom(bob, 0, 4, 4.0);  // the one behind them still arrives
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 1);
  EXPECT_EQ(Real("mplay_message_receive", {0.0}), 1);
  EXPECT_EQ(Real("mplay_message_id"), 4);
  EXPECT_EQ(Real("mplay_data_read", {3}), 0);
}

TEST_F(Multiplayer, SharedData) {
  platform::CSessionService& bob = HostWithOnePlayer();
  EXPECT_EQ(Real("mplay_data_read", {5}), 0) << "nobody wrote it";
  EXPECT_EQ(Real("mplay_data_write", {5, RValue("five")}), 1);
  EXPECT_EQ(Call("mplay_data_read", {5}).Str(), "five");
  // The write went to everyone as a shared value, guaranteed by default.
  platform::RArrivedMessage arrived;
  ASSERT_TRUE(bob.Receive(arrived));
  TMess m;
  ASSERT_TRUE(DecodeMess(arrived.data.data(), arrived.data.size(), m));
  EXPECT_EQ(m.kind, kMessShared);
  EXPECT_EQ(m.id, 5);
  // Values other players write arrive at a read; out-of-range indices are
  // ignored both ways.
  const std::vector<uint8_t> value = Wire(kMessShared, 1000000, 7.0);
  bob.Send(0, value.data(), value.size(), true);
  const std::vector<uint8_t> beyond = Wire(kMessShared, 1000001, 7.0);
  bob.Send(0, beyond.data(), beyond.size(), true);
  EXPECT_EQ(Real("mplay_data_read", {1000000}), 7);
  EXPECT_EQ(Real("mplay_data_read", {1000001}), 0);
  EXPECT_EQ(Real("mplay_data_write", {-1, 1}), 0);
  EXPECT_EQ(Real("mplay_data_write", {1000001, 1}), 0);
  // A failed write keeps the old value.
  network_.fail_sends = true;
  EXPECT_EQ(Real("mplay_data_write", {5, 6}), 0);
  network_.fail_sends = false;
  EXPECT_EQ(Call("mplay_data_read", {5}).Str(), "five");
  // Reading -1 polls nothing: a waiting message stays waiting.
  SendFrom(bob, 0, 1, 1.0);
  EXPECT_EQ(Real("mplay_data_read", {-1}), 0);
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 1);
  // Outside a session reads answer 0 and writes fail.
  Call("mplay_session_end");
  EXPECT_EQ(Real("mplay_data_read", {5}), 0);
  EXPECT_EQ(Real("mplay_data_write", {5, 1}), 0);
}

// A long game that reads every message as it comes keeps receiving: what
// was read no longer counts against the room for text (64 MB in all, twice
// that room, in the longest messages).
TEST_F(Multiplayer, AGameThatReadsEveryMessageKeepsReceivingText) {
  platform::CSessionService& bob = HostWithOnePlayer();
  const std::string big(kMaxMessString, 'x');
  const int32_t sent = int32_t((size_t(64) << 20) / big.size()) + 1;
  int32_t received = 0;
  for (int32_t i = 0; i < sent; ++i) {
    SendFrom(bob, 0, i, RValue(big));
    if (Real("mplay_message_receive", {0.0}) == 1 && Real("mplay_message_id") == i) ++received;
  }
  std::printf("[ figure ] %d of %d messages of %zu bytes received after %zu MB sent\n", received, sent, big.size(),
              size_t(sent) * big.size() >> 20);
  EXPECT_EQ(received, sent);
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 0);
  EXPECT_EQ(DroppedArrivals(), 0u);
}

// Shared values and messages have rooms of their own: one player filling
// the shared values to their limit, then leaving, stops none of the
// messages of the others; values past the limit are dropped (and counted),
// while what fits (a real, a value replacing one as long) still arrives.
TEST_F(Multiplayer, SharedValuesPastTheirRoomAreDroppedAndMessagesStillArrive) {
  platform::CSessionService& bob = HostWithOnePlayer();
  platform::CSessionService& ann = Other("ann");
  const std::string big(kMaxMessString, 'x');
  const int32_t fit = int32_t(kMaxSharedTextBytes / big.size());
  const double last = fit - 1, past = fit, later = fit + 10;
  for (int32_t i = 0; i < fit + 50; ++i) {
    const std::vector<uint8_t> bytes = Wire(kMessShared, i, RValue(big));
    ASSERT_TRUE(bob.Send(0, bytes.data(), bytes.size(), true));
    if (i % 100 == 99) Real("mplay_data_read", {0.0});  // polls before the service's own wait fills
  }
  const std::vector<uint8_t> replace = Wire(kMessShared, 0, RValue(std::string(big.size(), 'y')));
  ASSERT_TRUE(bob.Send(0, replace.data(), replace.size(), true));
  EXPECT_EQ(Call("mplay_data_read", {0.0}).Str()[0], 'y');
  EXPECT_TRUE(Call("mplay_data_read", {last}).Str() == big);
  EXPECT_EQ(Real("mplay_data_read", {past}), 0) << "past the room for shared values";
  EXPECT_EQ(DroppedArrivals(), 50u);
  const std::vector<uint8_t> real = Wire(kMessShared, fit + 10, 3.0);
  ASSERT_TRUE(ann.Send(0, real.data(), real.size(), true));
  EXPECT_EQ(Real("mplay_data_read", {later}), 3);

  bob.LeaveSession();
  for (int32_t i = 0; i < 10; ++i) SendFrom(ann, 0, i, RValue(big));
  EXPECT_EQ(Real("mplay_message_count", {0.0}), 10) << "messages have their own room";
  EXPECT_EQ(Real("mplay_message_receive", {0.0}), 1);
  EXPECT_TRUE(Call("mplay_message_value").Str() == big);
}

// Plain messages past a full queue are dropped; drops are counted where a
// game's tests can read them, and the first one of a run says so once on
// standard error.
TEST_F(Multiplayer, DropsAreCountedAndTheFirstIsReported) {
  platform::CSessionService& bob = HostWithOnePlayer();
  for (int32_t i = 0; i < CMessQueue::kCapacity + 3; ++i) SendFrom(bob, 0, i, 1.0, false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Real("mplay_message_count", {0.0}), CMessQueue::kCapacity);
  SendFrom(bob, 0, 9, 1.0, false);
  Real("mplay_message_count", {0.0});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(DroppedArrivals(), 4u);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("dropped"), std::string::npos) << said;
}

// Guaranteed messages past a full queue, by count or by text, wait for the
// game to read instead: none is dropped, and all come in order.
TEST_F(Multiplayer, GuaranteedMessagesPastAFullQueueWaitForTheGameToRead) {
  const std::string big(kMaxMessString, 'x');
  struct Case {
    RValue value;
    int32_t fit;
  };
  for (const Case& c : {Case{1.0, CMessQueue::kCapacity}, Case{RValue(big), int32_t(kMaxQueuedTextBytes / big.size())}}) {
    platform::CSessionService& bob = HostWithOnePlayer();
    for (int32_t i = 0; i < c.fit + 3; ++i) {
      SendFrom(bob, 0, i, c.value);
      if (i % 100 == 99) Real("mplay_message_count", {0.0});
    }
    EXPECT_EQ(Real("mplay_message_count", {0.0}), c.fit);
    int32_t in_order = 0;
    while (Real("mplay_message_receive", {0.0}) == 1 && Real("mplay_message_id") == in_order) ++in_order;
    EXPECT_EQ(in_order, c.fit + 3);
    EXPECT_EQ(DroppedArrivals(), 0u);
    others_.clear();
    Call("mplay_end");
  }
}

// Names longer than a session carries fail at the call, the same at create
// and join.
TEST_F(Multiplayer, OverlongNamesFailAtOnce) {
  ASSERT_EQ(Real("mplay_init_tcpip", {RValue("127.0.0.1")}), 1);
  const std::string session_name(platform::kMaxSessionNameBytes, 's');
  const std::string player_name(platform::kMaxPlayerNameBytes, 'p');
  EXPECT_EQ(Real("mplay_session_create", {RValue(session_name + "s"), 0.0, RValue("me")}), 0);
  EXPECT_EQ(Real("mplay_session_create", {RValue("room"), 0.0, RValue(player_name + "p")}), 0);
  EXPECT_EQ(Real("mplay_session_status"), 0);
  ASSERT_EQ(Real("mplay_session_create", {RValue(session_name), 0.0, RValue(player_name)}), 1);
  Call("mplay_end");

  auto host = network_.OpenTcpIp("", 0);
  platform::RSessionRequest request;
  std::copy(g_run.game_guid, g_run.game_guid + 16, request.application.begin());
  request.session_name = "room";
  uint32_t id = 0;
  ASSERT_TRUE(host->CreateSession(request, id));
  ASSERT_EQ(Real("mplay_init_tcpip", {RValue("127.0.0.1")}), 1);
  ASSERT_EQ(Real("mplay_session_find"), 1);
  EXPECT_EQ(Real("mplay_session_join", {0.0, RValue(player_name + "p")}), 0);
  EXPECT_EQ(Real("mplay_session_join", {0.0, RValue(player_name)}), 1);
}

TEST_F(Multiplayer, ModeSwitchesOnFromOneAfterRounding) {
  struct Case {
    double argument;
    bool on;
  };
  for (const Case c : {Case{0.5, false}, Case{0.6, true}, Case{1, true}, Case{-3, false}}) {
    Call("mplay_session_mode", {c.argument});
    Call("mplay_init_tcpip", {RValue("")});
    Call("mplay_session_create", {RValue("s"), 0.0, RValue("h")});
    platform::CSessionService& bob = Other("bob");
    Other("ann");
    Call("mplay_session_end");  // the host leaves: with migration bob still sees ann
    EXPECT_EQ(bob.RemotePlayers().size(), c.on ? 1u : 0u) << c.argument;
    others_.clear();
    Call("mplay_end");
  }
  // The data mode decides whether shared values travel guaranteed.
  HostWithOnePlayer();
  Call("mplay_data_mode", {0.5});
  EXPECT_EQ(Real("mplay_data_write", {1, 1}), 1);
  EXPECT_FALSE(network_.sent.back().guaranteed);
  Call("mplay_data_mode", {0.6});
  EXPECT_EQ(Real("mplay_data_write", {1, 1}), 1);
  EXPECT_TRUE(network_.sent.back().guaranteed);
}

TEST_F(Multiplayer, IpAddressIsDottedOrEmpty) {
  const std::string ip = Call("mplay_ipaddress").Str();
  if (!ip.empty()) {
    EXPECT_EQ(std::count(ip.begin(), ip.end(), '.'), 3) << ip;
  }
}

}  // namespace
