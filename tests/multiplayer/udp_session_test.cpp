// The system's session service over UDP on the loopback address, with two or
// three machines in this process: searches, joins, the application id, messages,
// the host's leave without migration and the cap on players.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/time/mono_clock.h"
#include "platform/net/net_session.h"
#include "tests/support/fixtures/free_port.h"

namespace {

// Services every link until the condition holds (at most ten seconds).
template <class F>
bool ServiceUntil(F done) {
  const int64_t end = platform::MonotonicMicros() + 10000000;
  while (!done()) {
    if (platform::MonotonicMicros() > end) return false;
    platform::ServiceSessionLinks();
    platform::SleepMicros(1000);
  }
  return true;
}

TEST(UdpSession, SearchJoinMessagesAndTheHostsLeave) {
  const uint16_t port = FreeUdpPort();
  platform::RSessionRequest game;
  game.application = {1, 2, 3};
  game.session_name = "arena";
  game.player_name = "host";
  auto host = platform::SessionProvider().OpenTcpIp("", port);
  auto guest = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  ASSERT_TRUE(host && guest);
  EXPECT_TRUE(guest->FindSessions(game.application).empty()) << "nothing answers yet";
  uint32_t host_id = 0, guest_id = 0;
  ASSERT_TRUE(host->CreateSession(game, host_id));
  EXPECT_NE(host_id, 0u);
  EXPECT_TRUE(guest->FindSessions({9}).empty()) << "another game's sessions are not listed";
  auto found = guest->FindSessions(game.application);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "arena");

  platform::RSessionRequest other = game;
  other.application = {9};
  other.player_name = "guest";
  EXPECT_FALSE(guest->JoinSession(found[0], other, guest_id)) << "a join of another game's session";
  platform::RSessionRequest joining = game;
  joining.player_name = "guest";
  ASSERT_TRUE(guest->JoinSession(found[0], joining, guest_id));
  EXPECT_NE(guest_id, 0u);
  EXPECT_NE(guest_id, host_id);
  ASSERT_TRUE(ServiceUntil([&] { return host->RemotePlayers().size() == 1; }));
  EXPECT_EQ(host->RemotePlayers()[0].name, "guest");
  EXPECT_EQ(guest->RemotePlayers()[0].id, host_id);

  const uint8_t hello[] = {1, 2, 3};
  EXPECT_FALSE(guest->Send(12345, hello, 3, true)) << "no such player";
  EXPECT_TRUE(guest->Send(host_id, hello, 3, true));
  EXPECT_TRUE(guest->Send(0, hello, 2, false));
  platform::RArrivedMessage arrived;
  ASSERT_TRUE(ServiceUntil([&] { return host->Receive(arrived); }));
  EXPECT_EQ(arrived.sender, guest_id);
  EXPECT_EQ(arrived.data, std::vector<uint8_t>(hello, hello + 3));

  // Without migration the host's leave ends the session for the guest.
  EXPECT_FALSE(guest->SessionEnded());
  host->LeaveSession();
  ASSERT_TRUE(ServiceUntil([&] { return guest->RemotePlayers().empty(); }));
  EXPECT_TRUE(guest->SessionEnded());
  EXPECT_FALSE(guest->Send(0, hello, 3, true));
  guest->LeaveSession();
  EXPECT_FALSE(guest->SessionEnded()) << "left, it is in no session";
  // The session has gone: joining it fails.
  EXPECT_FALSE(guest->JoinSession(found[0], joining, guest_id));
}

// A session for two players: once the guest is in, a third machine no longer
// finds it, and a join with what an earlier search found is refused.
TEST(UdpSession, AFullSessionIsNotListedAndRefusesAnotherJoin) {
  const uint16_t port = FreeUdpPort();
  platform::RSessionRequest game;
  game.application = {4, 5, 6};
  game.session_name = "duel";
  game.player_name = "host";
  game.max_players = 2;
  auto host = platform::SessionProvider().OpenTcpIp("", port);
  auto guest = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  auto third = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  ASSERT_TRUE(host && guest && third);
  uint32_t host_id = 0, guest_id = 0, third_id = 0;
  ASSERT_TRUE(host->CreateSession(game, host_id));
  const auto found = guest->FindSessions(game.application);
  ASSERT_EQ(found.size(), 1u);
  platform::RSessionRequest joining = game;
  joining.player_name = "guest";
  ASSERT_TRUE(guest->JoinSession(found[0], joining, guest_id));
  ASSERT_TRUE(ServiceUntil([&] { return host->RemotePlayers().size() == 1; }));

  EXPECT_TRUE(third->FindSessions(game.application).empty()) << "a full session is not listed";
  joining.player_name = "third";
  EXPECT_FALSE(third->JoinSession(found[0], joining, third_id));
  EXPECT_EQ(host->RemotePlayers().size(), 1u);
  EXPECT_EQ(guest->RemotePlayers().size(), 1u);
  third->LeaveSession();
  guest->LeaveSession();
  host->LeaveSession();
}

}  // namespace

// A host alone in its session sends guaranteed to all: nobody is there to
// take it, the send goes through, and a player that joins later gets only
// what was sent once it was in.
TEST(UdpSession, AHostAloneSendsGuaranteedToNobody) {
  const uint16_t port = FreeUdpPort();
  platform::RSessionRequest game;
  game.application = {1, 2, 5};
  game.session_name = "alone";
  game.player_name = "host";
  auto host = platform::SessionProvider().OpenTcpIp("", port);
  auto guest = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  uint32_t host_id = 0, guest_id = 0;
  ASSERT_TRUE(host && guest && host->CreateSession(game, host_id));
  const uint8_t early[] = {1}, late[] = {2};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(host->Send(0, early, 1, true));
  host->Service();
  auto found = guest->FindSessions(game.application);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(guest->JoinSession(found[0], game, guest_id));
  ASSERT_TRUE(ServiceUntil([&] { return host->RemotePlayers().size() == 1; }));
  EXPECT_TRUE(host->Send(0, late, 1, true));
  platform::RArrivedMessage arrived;
  ASSERT_TRUE(ServiceUntil([&] { return guest->Receive(arrived); }));
  EXPECT_EQ(arrived.data, std::vector<uint8_t>(late, late + 1));
  for (int i = 0; i < 200; ++i) {
    platform::ServiceSessionLinks();
    platform::SleepMicros(1000);
  }
  EXPECT_FALSE(guest->Receive(arrived)) << "what was sent before the guest came";
}
