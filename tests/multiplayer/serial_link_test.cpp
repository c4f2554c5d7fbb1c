// The serial link: its frames on a line of bytes, the settings a terminal
// device takes, and our session protocol between two machines in this process
// joined by a cable of pseudo-terminals.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/time/mono_clock.h"
#include "platform/net/net_session.h"
#include "platform/net/serial_frames.h"
#include "platform/net/session_protocol.h"
#include "tests/multiplayer/heap_in_use.h"
#include "tests/multiplayer/pty_cable.h"

namespace {

using platform::ESerialFrame;
using platform::RSerialFrame;

TEST(SerialFrames, DamagedAndOverlongFramesAreDroppedAndWhatFollowsIsRead) {
  RSerialFrame first{ESerialFrame::kGuaranteed, 7, 1, {}};
  for (int b = 0; b < 256; ++b) first.payload.push_back(uint8_t(b));  // the flag, escape and flow bytes too
  const RSerialFrame second{ESerialFrame::kQuick, 7, 0, {1, 2, 3, 4, 5, 6}};
  const RSerialFrame third{ESerialFrame::kAck, 9, 42, {}};
  std::vector<uint8_t> line = {0x00, 0x42, 0x7D};  // a partial frame before the first flag
  auto append = [&](const std::vector<uint8_t>& bytes) { line.insert(line.end(), bytes.begin(), bytes.end()); };
  append(platform::EncodeSerialFrame(first));
  std::vector<uint8_t> damaged = platform::EncodeSerialFrame(second);
  damaged[damaged.size() / 2] ^= 0x01;
  append(damaged);
  std::vector<uint8_t> cut = platform::EncodeSerialFrame(second);
  cut.resize(cut.size() - 3);  // the line lost its end; the next flag closes it
  append(cut);
  append(std::vector<uint8_t>(platform::kMaxSerialPayload + 64, 0x55));  // longer than any frame
  append(platform::EncodeSerialFrame(third));

  for (uint8_t b : platform::EncodeSerialFrame(first)) EXPECT_TRUE(b != 0x11 && b != 0x13) << "flow bytes escaped";
  // Byte by byte and all at once give the same frames.
  for (size_t piece : {size_t(1), line.size()}) {
    platform::CSerialFrameReader reader;
    std::vector<RSerialFrame> frames;
    for (size_t at = 0; at < line.size(); at += piece) reader.Feed(&line[at], std::min(piece, line.size() - at), frames);
    ASSERT_EQ(frames.size(), 2u) << "piece " << piece;
    EXPECT_EQ(frames[0].kind, ESerialFrame::kGuaranteed);
    EXPECT_EQ(frames[0].payload, first.payload);
    EXPECT_EQ(frames[1].kind, ESerialFrame::kAck);
    EXPECT_EQ(frames[1].link, 9u);
    EXPECT_EQ(frames[1].seq, 42u);
  }
}

class SerialLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cable_.ok());
    setenv("VANTREL_SERIAL_PORT1", cable_.PathA().c_str(), 1);
    setenv("VANTREL_SERIAL_PORT2", cable_.PathB().c_str(), 1);
    game_.application = {4, 5, 6};
    game_.session_name = "arena";
  }
  void TearDown() override {
    unsetenv("VANTREL_SERIAL_PORT1");
    unsetenv("VANTREL_SERIAL_PORT2");
  }
  static std::unique_ptr<platform::CSessionService> Open(int32_t port) {
    return platform::SessionProvider().OpenSerial({port, 57600, 0, 0, 0});
  }
  platform::RSessionRequest Player(const std::string& name) const {
    platform::RSessionRequest r = game_;
    r.player_name = name;
    return r;
  }

  PtyCable cable_;
  platform::RSessionRequest game_;
};

// Services every link until the condition holds (at most ten seconds).
template <class F>
bool ServiceUntil(F done) {
  const int64_t end = platform::MonotonicMicros() + 10000000;
  while (!done()) {
    if (platform::MonotonicMicros() > end) return false;
    platform::ServiceSessionLinks();
    platform::SleepMicros(500);
  }
  return true;
}

TEST_F(SerialLink, OpensOnlyTerminalDevicesAtSettingsTheyTake) {
  struct Case {
    platform::RSerialSettings settings;
    bool opens;
  };
  const Case cases[] = {
      // A pseudo-terminal has no parity: it refuses every kind but none.
      {{1, 57600, 0, 0, 0}, true},   {{1, 9600, 2, 0, 1}, true},    {{1, 115200, 0, 0, 2}, true},
      {{1, 4000000, 2, 0, 0}, true}, {{1, 300, 0, 2, 0}, false},    {{0, 57600, 0, 0, 0}, false},
      {{257, 57600, 0, 0, 0}, false}, {{1, 12345, 0, 0, 0}, false}, {{1, 0, 0, 0, 0}, false},
      {{1, 57600, 1, 0, 0}, false},  {{1, 57600, 3, 0, 0}, false}, {{1, 57600, 0, 5, 0}, false},
      {{1, 57600, 0, 0, 3}, false},  {{1, 57600, 0, 0, 4}, false}, {{1, 57600, 0, 0, 5}, false},
  };
  for (const Case& c : cases) {
    const auto& s = c.settings;
    EXPECT_EQ(platform::SessionProvider().OpenSerial(s) != nullptr, c.opens)
        << s.port << " " << s.baud_rate << " " << s.stop_bits << " " << s.parity << " " << s.flow_control;
  }
  const std::string file = testing::TempDir() + "/not_a_device";
  std::ofstream(file) << "x";
  for (const std::string& path : {std::string("/dev/null"), file, "/dev/.." + cable_.PathA(), std::string("/dev/")}) {
    setenv("VANTREL_SERIAL_PORT3", path.c_str(), 1);
    EXPECT_EQ(Open(3), nullptr) << path;
  }
  unsetenv("VANTREL_SERIAL_PORT3");
}

TEST_F(SerialLink, SessionSearchJoinMessagesAndTheHostsLeave) {
  auto host = Open(1), guest = Open(2);
  ASSERT_TRUE(host && guest);
  uint32_t host_id = 0, guest_id = 0;
  ASSERT_TRUE(host->CreateSession(Player("hoster"), host_id));
  EXPECT_TRUE(guest->FindSessions({9}).empty()) << "another game's session";
  const auto found = guest->FindSessions(game_.application);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "arena");
  platform::RSessionRequest other = Player("joiner");
  other.application = {9};
  EXPECT_FALSE(guest->JoinSession(found[0], other, guest_id)) << "a join of another game's session";
  ASSERT_TRUE(guest->JoinSession(found[0], Player("joiner"), guest_id));
  EXPECT_NE(guest_id, 0u);
  EXPECT_NE(guest_id, host_id);
  ASSERT_TRUE(ServiceUntil([&] { return host->RemotePlayers().size() == 1; }));
  EXPECT_EQ(host->RemotePlayers()[0].name, "joiner");
  ASSERT_EQ(guest->RemotePlayers().size(), 1u);
  EXPECT_EQ(guest->RemotePlayers()[0].id, host_id);
  EXPECT_TRUE(guest->FindSessions(game_.application).empty()) << "a line's session holds two players";

  // Guaranteed messages both ways arrive in order, with noise on the line in
  // between and one of the longest a message may be.
  constexpr int kCount = 300;
  std::vector<uint8_t> longest(platform::kMaxSessionMessage, 0x7E);
  EXPECT_FALSE(guest->Send(host_id, longest.data(), longest.size() + 1, true)) << "too long";
  EXPECT_FALSE(guest->Send(12345, longest.data(), 1, true)) << "no such player";
  for (int i = 0; i < kCount; ++i) {
    const uint8_t n[2] = {uint8_t(i), uint8_t(i >> 8)};
    ASSERT_TRUE(host->Send(i % 2 ? 0 : guest_id, n, 2, true));
    ASSERT_TRUE(guest->Send(host_id, n, 2, true));
    if (i == kCount / 2) {
      cable_.Noise({0x7E, 0x01, 0x02, 0x7E, 0x7D});
      ASSERT_TRUE(host->Send(guest_id, longest.data(), longest.size(), true));
    }
  }
  auto take_all = [&](platform::CSessionService& s, uint32_t from, size_t count) {
    std::vector<platform::RArrivedMessage> got;
    platform::RArrivedMessage m;
    ServiceUntil([&] {
      while (s.Receive(m)) got.push_back(m);
      return got.size() >= count;
    });
    for (const auto& g : got) EXPECT_EQ(g.sender, from);
    return got;
  };
  const auto at_guest = take_all(*guest, host_id, kCount + 1);
  const auto at_host = take_all(*host, guest_id, kCount);
  ASSERT_EQ(at_guest.size(), size_t(kCount + 1));
  ASSERT_EQ(at_host.size(), size_t(kCount));
  for (int i = 0, g = 0; i < kCount; ++i, ++g) {
    EXPECT_EQ(at_host[i].data, std::vector<uint8_t>({uint8_t(i), uint8_t(i >> 8)}));
    EXPECT_EQ(at_guest[g].data, std::vector<uint8_t>({uint8_t(i), uint8_t(i >> 8)}));
    if (i == kCount / 2) {
      EXPECT_EQ(at_guest[++g].data, longest);
    }
  }

  // Without migration the host's leave ends the session for the guest.
  host->LeaveSession();
  ASSERT_TRUE(ServiceUntil([&] { return guest->RemotePlayers().empty(); }));
  EXPECT_FALSE(guest->Send(0, longest.data(), 1, true));
  guest->LeaveSession();
  EXPECT_FALSE(guest->JoinSession(found[0], Player("joiner"), guest_id)) << "the session has gone";
}

TEST_F(SerialLink, HostThatAllowsMigrationHandsTheSessionOver) {
  auto host = Open(1), guest = Open(2);
  ASSERT_TRUE(host && guest);
  platform::RSessionRequest first = Player("first");
  first.migrate_host = true;
  uint32_t host_id = 0, guest_id = 0;
  ASSERT_TRUE(host->CreateSession(first, host_id));
  auto found = guest->FindSessions(game_.application);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(guest->JoinSession(found[0], Player("second"), guest_id));
  host->LeaveSession();
  // The guest stays in the session, alone, and now answers searches for it.
  ASSERT_TRUE(ServiceUntil([&] { return guest->RemotePlayers().empty(); }));
  const uint8_t hello[] = {1};
  EXPECT_TRUE(guest->Send(0, hello, 1, true));
  found = host->FindSessions(game_.application);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(host->JoinSession(found[0], Player("first again"), host_id));
  ASSERT_TRUE(ServiceUntil([&] { return guest->RemotePlayers().size() == 1; }));
  EXPECT_EQ(guest->RemotePlayers()[0].name, "first again");
  EXPECT_TRUE(host->Send(guest_id, hello, 1, true));
  platform::RArrivedMessage m;
  ASSERT_TRUE(ServiceUntil([&] { return guest->Receive(m); }));
  EXPECT_EQ(m.sender, host_id);
}

// A host that starts sending as soon as it has admitted a player: its first
// messages can reach the joining end in the same read as the welcome and the
// player list, and must not be lost there.
TEST_F(SerialLink, MessagesThatCatchUpWithTheWelcomeArrive) {
  auto guest = Open(2);
  ASSERT_TRUE(guest);
  const int host_end = open(cable_.PathA().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(host_end, 0);
  const platform::RFoundSession session{{7, 7}, "arena", "", 0};
  platform::RControl welcome, list, data;
  welcome.type = platform::EControl::kWelcome;
  welcome.id = 2;
  list.type = platform::EControl::kPlayers;
  list.players = {{1, "hoster", 0, 0}, {2, "joiner", 0, 0}};
  data.type = platform::EControl::kData;
  data.id = 1;
  data.to = 2;
  data.data = {42};
  uint32_t seq = 0;
  std::vector<uint8_t> line;
  for (const platform::RControl* c : {&welcome, &list, &data, &data}) {
    const auto bytes = platform::EncodeSerialFrame({ESerialFrame::kGuaranteed, 77, seq++, platform::EncodeControl(*c)});
    line.insert(line.end(), bytes.begin(), bytes.end());
  }
  ASSERT_EQ(write(host_end, line.data(), line.size()), ssize_t(line.size()));
  platform::SleepMicros(100000);  // all of it waits at the guest's end before the join reads
  uint32_t guest_id = 0;
  ASSERT_TRUE(guest->JoinSession(session, Player("joiner"), guest_id));
  EXPECT_EQ(guest_id, 2u);
  int arrived = 0;
  for (platform::RArrivedMessage m; guest->Receive(m); ++arrived) {
    EXPECT_EQ(m.sender, 1u);
    EXPECT_EQ(m.data, std::vector<uint8_t>{42});
  }
  EXPECT_EQ(arrived, 2);
  close(host_end);
}

// The other end sends guaranteed frames and never reads: what waits to be
// sent stays one acknowledgement however long that goes on, since each one
// covers every frame before it.
TEST_F(SerialLink, AnEndThatNeverReadsIsOwedOneAcknowledgement) {
  int line = -1, device = -1;
  char path[256] = {};
  ASSERT_EQ(openpty(&line, &device, path, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(device, &raw);
  cfmakeraw(&raw);
  tcsetattr(device, TCSANOW, &raw);
  fcntl(line, F_SETFL, O_NONBLOCK);
  setenv("VANTREL_SERIAL_PORT3", path, 1);
  auto guest = Open(3);
  ASSERT_TRUE(guest);
  platform::RControl welcome, list, data;
  welcome.type = platform::EControl::kWelcome;
  welcome.id = 2;
  list.type = platform::EControl::kPlayers;
  list.players = {{1, "hoster", 0, 0}, {2, "joiner", 0, 0}};
  data.type = platform::EControl::kData;
  data.id = 1;
  data.to = 2;
  data.data = {42};
  uint32_t seq = 0;
  auto send = [&](const platform::RControl& c) {
    const auto bytes = platform::EncodeSerialFrame({ESerialFrame::kGuaranteed, 77, seq++, platform::EncodeControl(c)});
    return write(line, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  };
  ASSERT_TRUE(send(welcome) && send(list));
  uint32_t guest_id = 0;
  ASSERT_TRUE(guest->JoinSession({{7, 7}, "arena", "", 0}, Player("joiner"), guest_id));
  // One frame a service, each taken at once; the acknowledgements owed fill
  // the line's buffer first, then wait with the link.
  auto exchange = [&](int services) {
    for (int i = 0; i < services; ++i) {
      ASSERT_TRUE(send(data));
      platform::ServiceSessionLinks();
      for (platform::RArrivedMessage m; guest->Receive(m);) {
      }
    }
  };
  exchange(20000);
  const size_t before = HeapInUse();
  exchange(20000);
  const ptrdiff_t grown = ptrdiff_t(HeapInUse()) - ptrdiff_t(before);
  EXPECT_LT(grown, 16 * 1024) << "bytes held after 20000 more frames";
  guest.reset();
  unsetenv("VANTREL_SERIAL_PORT3");
  close(line);
  close(device);
}

}  // namespace
