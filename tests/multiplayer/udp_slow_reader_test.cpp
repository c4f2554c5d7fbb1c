// A game that reads seldom, hosting over UDP on the loopback address with
// its member in a process of its own: the member's guaranteed sends fail
// while the host's game has not read, and every one they accepted arrives,
// in order; nobody is dropped, nothing is dropped for want of room.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/loop/run_state.h"
#include "multiplayer/messages.h"
#include "multiplayer/session.h"
#include "platform/net/net_session.h"
#include "platform/time/mono_clock.h"
#include "tests/multiplayer/migration_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

// What the member saw of its own sends.
struct RSenderReport {
  uint32_t sent = 0;
  uint32_t refused = 0;
  double longest_refusal = 0;  // seconds of sends refused in a row
  uint32_t still_in = 0;       // it still lists the host
};

// The member: joins the session at the port and sends count guaranteed
// messages numbered 0, 1, 2, ... to the host, each step as many as are
// accepted, again after a refusal; then stays until its pipe closes.
void RunSender(uint16_t port, uint32_t count, int out, int in) {
  auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  platform::RSessionRequest request;
  std::copy(g_run.game_guid, g_run.game_guid + 16, request.application.begin());
  request.player_name = "sender";
  std::vector<platform::RFoundSession> found;
  for (int i = 0; i < 20 && found.empty(); ++i) found = member->FindSessions(request.application);
  uint32_t id = 0;
  if (found.empty() || !member->JoinSession(found[0], request, id)) _exit(1);
  const uint32_t host = member->RemotePlayers().empty() ? 0 : member->RemotePlayers()[0].id;
  RSenderReport report;
  int64_t refused_since = 0;
  const int64_t end = platform::MonotonicMicros() + 240000000;
  while (report.sent < count && platform::MonotonicMicros() < end) {
    member->Service();
    for (int i = 0; i < 64 && report.sent < count; ++i) {
      TMess m;
      m.player = host;
      m.kind = kMessUser;
      m.id = int32_t(report.sent);
      m.value = RValue(double(report.sent));
      std::vector<uint8_t> bytes;
      EncodeMess(m, bytes);
      const int64_t now = platform::MonotonicMicros();
      if (!member->Send(host, bytes.data(), bytes.size(), true)) {
        ++report.refused;
        if (refused_since == 0) refused_since = now;
        break;
      }
      if (refused_since != 0)
        report.longest_refusal = std::max(report.longest_refusal, double(now - refused_since) / 1e6);
      refused_since = 0;
      ++report.sent;
    }
    platform::SleepMicros(4000);
  }
  report.still_in = member->RemotePlayers().size() == 1 ? 1 : 0;
  (void)!write(out, &report, sizeof report);
  for (;;) {
    member->Service();
    pollfd p{in, POLLIN, 0};
    if (poll(&p, 1, 4) > 0) break;
  }
  _exit(0);
}

class UdpSlowReader : public ::testing::TestWithParam<int> {};

// The host's game steps and reads everything waiting only once every period
// (the parameter, in milliseconds); the member sends more small messages
// than the queue holds, as fast as its sends are accepted.
TEST_P(UdpSlowReader, SendsFailUntilTheGameReadsAndNothingIsLost) {
  const int period_millis = GetParam();
  constexpr uint32_t kCount = 3 * CMessQueue::kCapacity / 2;
  const uint16_t port = FreeUdpPort();
  ResetMultiplayerState();
  int report[2], quit[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(quit), 0);
  // The member's process starts before this one opens its socket, so it
  // holds no copy of it; it joins once told the session is there.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    close(quit[1]);
    char go = 0;
    if (read(quit[0], &go, 1) != 1) _exit(1);
    RunSender(port, kCount, report[1], quit[0]);
  }
  close(report[1]);
  close(quit[0]);
  ASSERT_TRUE(InitTcpIp(":" + std::to_string(port)));
  ASSERT_TRUE(CreateSession("slow", 0, "host"));
  const char go = 1;
  ASSERT_EQ(write(quit[1], &go, 1), 1);
  uint32_t in_order = 0, out_of_order = 0;
  int64_t next_read = platform::MonotonicMicros() + int64_t(period_millis) * 1000;
  const int64_t end = platform::MonotonicMicros() + 240000000;
  while (in_order < kCount && platform::MonotonicMicros() < end) {
    // A step: the event pump keeps the links going.
    platform::ServiceSessionLinks();
    if (platform::MonotonicMicros() >= next_read) {
      while (ReceiveMessageFromId(0)) {
        if (CurrentMessage().id == int32_t(in_order))
          ++in_order;
        else
          ++out_of_order;
      }
      next_read = platform::MonotonicMicros() + int64_t(period_millis) * 1000;
    }
    platform::SleepMicros(16000);
  }
  RSenderReport sender;
  const bool reported = migration_rig::ReadFully(report[0], &sender, sizeof sender, 60000);
  const int32_t players = FindPlayers();
  close(quit[1]);
  close(report[0]);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(reported);
  std::printf("[ figure ] read every %d ms: %u of %u arrived in order; sends refused %u times, at most %.1f s in a row\n",
              period_millis, in_order, sender.sent, sender.refused, sender.longest_refusal);
  EXPECT_EQ(sender.sent, kCount);
  EXPECT_EQ(in_order, kCount);
  EXPECT_EQ(out_of_order, 0u);
  EXPECT_EQ(DroppedArrivals(), 0u);
  EXPECT_GT(sender.refused, 0u) << "the sender never had to wait for the reader";
  EXPECT_EQ(players, 2) << "the host dropped its member";
  EXPECT_EQ(sender.still_in, 1u) << "the member lost its host";
  ResetMultiplayerState();
}

INSTANTIATE_TEST_SUITE_P(ReadEvery, UdpSlowReader, ::testing::Values(1000));

}  // namespace
