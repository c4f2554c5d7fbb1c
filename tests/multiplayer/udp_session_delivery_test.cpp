// Guaranteed messages over the UDP session service on the loopback address:
// every message a send accepted arrives once, in order and whole, however
// fast the games send, through a stall of the host and beside a member that
// reads slowly or not at all. A link that cannot take more makes the send
// fail at once; the games here send again the next step, as a game does.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <thread>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/net/session_times.h"
#include "platform/time/mono_clock.h"
#include "tests/multiplayer/heap_in_use.h"
#include "tests/support/fixtures/free_port.h"
#include "tests/support/process_state.h"

namespace {

constexpr size_t kLongest = 32000;

// A message that says which one it is: its number in the first four bytes,
// then bytes that follow from the number, so a message cut, mixed up or
// out of its place shows.
std::vector<uint8_t> Numbered(uint32_t n, size_t size) {
  std::vector<uint8_t> bytes(size);
  std::memcpy(bytes.data(), &n, sizeof n);
  for (size_t i = sizeof n; i < size; ++i) bytes[i] = uint8_t(n * 31 + i * 7);
  return bytes;
}

// What one player received from one sender: the next number it expects,
// and whether every message so far was the one expected.
struct RReceived {
  uint32_t next = 0;
  bool in_order = true;
  void Take(const std::vector<uint8_t>& data, size_t size) {
    if (data != Numbered(next, size)) in_order = false;
    ++next;
  }
};

class UdpDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeUdpPort();
    game_.application = {7, 0, 7};
    game_.session_name = "delivery";
  }
  std::unique_ptr<platform::CSessionService> Host(uint32_t& id) {
    auto host = platform::SessionProvider().OpenTcpIp("", port_);
    platform::RSessionRequest request = game_;
    request.player_name = "host";
    EXPECT_TRUE(host && host->CreateSession(request, id));
    return host;
  }
  std::unique_ptr<platform::CSessionService> Member(const std::string& name, uint32_t& id) {
    auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 5 && found.empty(); ++i) found = member->FindSessions(game_.application);
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return member;
    platform::RSessionRequest request = game_;
    request.player_name = name;
    EXPECT_TRUE(member->JoinSession(found[0], request, id)) << name;
    return member;
  }
  // Services the machines given until the condition holds (at most the time).
  template <class F>
  static bool ServiceUntil(std::initializer_list<platform::CSessionService*> machines, F done, int millis = 20000) {
    const int64_t end = platform::MonotonicMicros() + int64_t(millis) * 1000;
    while (!done()) {
      if (platform::MonotonicMicros() > end) return false;
      for (platform::CSessionService* m : machines) m->Service();
      platform::SleepMicros(1000);
    }
    return true;
  }
  // Everything that waits at the machine, from the sender, into what it has
  // received.
  static void ReadAll(platform::CSessionService& machine, uint32_t sender, RReceived& from, size_t size) {
    platform::RArrivedMessage arrived;
    while (machine.Receive(arrived))
      if (arrived.sender == sender) from.Take(arrived.data, size);
  }

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
};

// A member sends two of the longest messages a step at sixty steps a second
// to the host, which reads every step: all of them arrive.
TEST_F(UdpDelivery, AMemberSendingFastToTheHostLosesNothing) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  ASSERT_TRUE(ServiceUntil({host.get(), member.get()}, [&] { return host->RemotePlayers().size() == 1; }));
  constexpr uint32_t kCount = 400;
  uint32_t sent = 0;
  RReceived at_host;
  const int64_t end = platform::MonotonicMicros() + 120000000;
  while (at_host.next < kCount && platform::MonotonicMicros() < end) {
    member->Service();
    for (int i = 0; i < 2 && sent < kCount; ++i) {
      const std::vector<uint8_t> bytes = Numbered(sent, kLongest);
      if (!member->Send(host_id, bytes.data(), bytes.size(), true)) break;
      ++sent;
    }
    host->Service();
    ReadAll(*host, member_id, at_host, kLongest);
    platform::SleepMicros(16000);
  }
  EXPECT_EQ(at_host.next, kCount);
  EXPECT_TRUE(at_host.in_order);
  EXPECT_EQ(host->Dropped(), 0u);
}

// The host sends four of the longest messages a step to a member, another
// process that reads every step: far more than the link carries, so the
// sends the link cannot take fail and are made again; every one accepted
// arrives, in order, well past 32 MB.
TEST_F(UdpDelivery, ALongTransferFromTheHostArrivesWhole) {
  constexpr uint32_t kCount = 1200;
  int report[2], go[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The member: once the host is there, it joins and says how many
    // arrived in order, once all have or its time is up.
    close(report[0]);
    close(go[1]);
    uint32_t host_id = 0;
    if (read(go[0], &host_id, sizeof host_id) != ssize_t(sizeof host_id)) _exit(1);
    uint32_t id = 0;
    auto member = Member("member", id);
    RReceived from_host;
    const int64_t end = platform::MonotonicMicros() + 240000000;
    while (from_host.in_order && from_host.next < kCount && platform::MonotonicMicros() < end) {
      member->Service();
      ReadAll(*member, host_id, from_host, kLongest);
      platform::SleepMicros(16000);
    }
    const uint32_t in_order = from_host.in_order ? from_host.next : 0;
    (void)!write(report[1], &in_order, sizeof in_order);
    // Stays until the host has seen everything acknowledged.
    for (int i = 0; i < 100; ++i) {
      member->Service();
      platform::SleepMicros(10000);
    }
    _exit(0);
  }
  close(report[1]);
  close(go[0]);
  uint32_t host_id = 0;
  auto host = Host(host_id);
  ASSERT_TRUE(host);
  ASSERT_EQ(write(go[1], &host_id, sizeof host_id), ssize_t(sizeof host_id));
  close(go[1]);
  ASSERT_TRUE(ServiceUntil({host.get()}, [&] { return host->RemotePlayers().size() == 1; }));
  const uint32_t member_id = host->RemotePlayers()[0].id;
  uint32_t sent = 0, refused = 0;
  const int64_t start = platform::MonotonicMicros();
  // The host steps at sixty a second until the member reports.
  uint32_t arrived = 0;
  for (bool reported = false; !reported;) {
    host->Service();
    for (int i = 0; i < 4 && sent < kCount; ++i) {
      const std::vector<uint8_t> bytes = Numbered(sent, kLongest);
      if (!host->Send(member_id, bytes.data(), bytes.size(), true)) {
        ++refused;
        break;
      }
      ++sent;
    }
    pollfd fd{report[0], POLLIN, 0};
    reported = poll(&fd, 1, 16) > 0;
  }
  const double seconds = double(platform::MonotonicMicros() - start) / 1e6;
  EXPECT_EQ(read(report[0], &arrived, sizeof arrived), ssize_t(sizeof arrived));
  close(report[0]);
  waitpid(child, nullptr, 0);
  std::printf("[ figure ] %u of %u messages of %zu bytes host -> member in order in %.1f s (%u sends refused)\n",
              arrived, kCount, kLongest, seconds, refused);
  EXPECT_EQ(sent, kCount);
  EXPECT_EQ(arrived, kCount);
}

// Stands between a member and its host on the loopback address and passes
// every datagram on, except that for a second it holds back every datagram
// from the host that carries the bytes given: a piece of one message lost
// again and again while the ones after it arrive.
class CLossyRelay {
 public:
  CLossyRelay(uint16_t host_port, std::vector<uint8_t> lost) : lost_(std::move(lost)) {
    to_member_ = Bound(port_);
    uint16_t unused = 0;
    to_host_ = Bound(unused);
    host_.sin_family = AF_INET;
    host_.sin_port = htons(host_port);
    host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    thread_ = std::thread([this] { Run(); });
  }
  ~CLossyRelay() {
    stop_ = true;
    thread_.join();
    close(to_member_);
    close(to_host_);
  }
  uint16_t port() const { return port_; }
  int held_back() const { return held_back_; }

 private:
  static int Bound(uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
  }
  void Run() {
    std::vector<uint8_t> buffer(65536);
    sockaddr_in member{};
    int64_t losing_until = 0;
    while (!stop_) {
      pollfd fds[2] = {{to_member_, POLLIN, 0}, {to_host_, POLLIN, 0}};
      if (poll(fds, 2, 10) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        socklen_t size = sizeof member;
        const ssize_t n = recvfrom(to_member_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&member), &size);
        if (n > 0) sendto(to_host_, buffer.data(), size_t(n), 0, reinterpret_cast<const sockaddr*>(&host_), sizeof host_);
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = recv(to_host_, buffer.data(), buffer.size(), 0);
        if (n <= 0 || member.sin_port == 0) continue;
        const bool carries = std::search(buffer.begin(), buffer.begin() + n, lost_.begin(), lost_.end()) != buffer.begin() + n;
        const int64_t now = platform::MonotonicMicros();
        if (carries && losing_until == 0) losing_until = now + 1000000;
        if (carries && now < losing_until) {
          ++held_back_;
          continue;
        }
        sendto(to_member_, buffer.data(), size_t(n), 0, reinterpret_cast<const sockaddr*>(&member), sizeof member);
      }
    }
  }

  std::vector<uint8_t> lost_;
  uint16_t port_ = 0;
  int to_member_ = -1, to_host_ = -1;
  sockaddr_in host_{};
  std::atomic<bool> stop_ = false;
  std::atomic<int> held_back_ = 0;
  std::thread thread_;
};

// One piece of a message from the host is lost for a second while the
// messages after it arrive and wait behind it, more than a link may hold
// waiting: once the piece comes, it should be taken and every message
// arrive, in order.
TEST_F(UdpDelivery, AMessageBehindALostPieceStillArrives) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  const std::vector<uint8_t> tenth = Numbered(10, kLongest);
  CLossyRelay relay(port_, std::vector<uint8_t>(tenth.begin(), tenth.begin() + 32));
  auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
  std::vector<platform::RFoundSession> found;
  for (int i = 0; i < 5 && found.empty(); ++i) found = member->FindSessions(game_.application);
  ASSERT_EQ(found.size(), 1u);
  found[0].port = relay.port();
  platform::RSessionRequest request = game_;
  request.player_name = "member";
  ASSERT_TRUE(member->JoinSession(found[0], request, member_id));
  ASSERT_TRUE(ServiceUntil({host.get(), member.get()}, [&] { return host->RemotePlayers().size() == 1; }));
  constexpr uint32_t kCount = 200;
  uint32_t sent = 0;
  RReceived at_member;
  const int64_t end = platform::MonotonicMicros() + 120000000;
  while (at_member.next < kCount && platform::MonotonicMicros() < end) {
    host->Service();
    for (; sent < kCount; ++sent) {
      const std::vector<uint8_t> bytes = Numbered(sent, kLongest);
      if (!host->Send(member_id, bytes.data(), bytes.size(), true)) break;
    }
    member->Service();
    ReadAll(*member, host_id, at_member, kLongest);
    platform::SleepMicros(1000);
  }
  EXPECT_GT(relay.held_back(), 0) << "the piece was never held back";
  EXPECT_EQ(at_member.next, kCount);
  EXPECT_TRUE(at_member.in_order);
}

// A member sends 20,000 bytes a step to everyone at thirty steps a second;
// the host stops servicing for four seconds, well within a player's
// timeout, then goes on: the host and the other member still get every
// message, in order. The stall is timed on the clock, so that a loaded
// machine's slow steps do not stretch it past the timeout.
TEST_F(UdpDelivery, AStallOfTheHostLosesNothing) {
  platform::SetSessionTimes({10000});
  struct RReset {
    ~RReset() { platform::ResetSessionTimes(); }
  } reset;
  uint32_t host_id = 0, sender_id = 0, other_id = 0;
  auto host = Host(host_id);
  auto sender = Member("sender", sender_id);
  auto other = Member("other", other_id);
  ASSERT_TRUE(ServiceUntil({host.get(), sender.get(), other.get()},
                           [&] { return sender->RemotePlayers().size() == 2 && other->RemotePlayers().size() == 2; }));
  constexpr size_t kSize = 20000;
  constexpr uint32_t kCount = 300;
  uint32_t sent = 0;
  RReceived at_host, at_other;
  int steps = 0;
  int64_t stall_from = 0;
  const int64_t end = platform::MonotonicMicros() + 180000000;
  while ((at_host.next < kCount || at_other.next < kCount) && platform::MonotonicMicros() < end) {
    if (++steps == 60) stall_from = platform::MonotonicMicros();
    sender->Service();
    if (sent < kCount) {
      const std::vector<uint8_t> bytes = Numbered(sent, kSize);
      if (sender->Send(0, bytes.data(), bytes.size(), true)) ++sent;
    }
    other->Service();
    ReadAll(*other, sender_id, at_other, kSize);
    // From step 60 the host does nothing for four seconds.
    if (stall_from == 0 || platform::MonotonicMicros() - stall_from >= 4000000) {
      host->Service();
      ReadAll(*host, sender_id, at_host, kSize);
    }
    platform::SleepMicros(33000);
  }
  EXPECT_EQ(at_host.next, kCount);
  EXPECT_EQ(at_other.next, kCount);
  EXPECT_TRUE(at_host.in_order && at_other.in_order);
  EXPECT_EQ(host->Dropped() + other->Dropped(), 0u);
}

// The host sends the longest message to everyone each step; one member's
// game reads only every half second, the other every step. The slow
// member's runner takes what its game has not read, so none of the host's
// sends fails, the host's memory stays bounded, and both members get every
// message.
TEST_F(UdpDelivery, ASlowMemberFailsNoSendOfTheHost) {
  uint32_t host_id = 0, fast_id = 0, slow_id = 0;
  auto host = Host(host_id);
  auto fast = Member("fast", fast_id);
  auto slow = Member("slow", slow_id);
  ASSERT_TRUE(ServiceUntil({host.get(), fast.get(), slow.get()},
                           [&] { return fast->RemotePlayers().size() == 2 && slow->RemotePlayers().size() == 2; }));
  uint32_t sent = 0;
  int refused = 0;
  RReceived at_fast, at_slow;
  const size_t heap_before = HeapInUse();
  size_t heap_most = heap_before;
  int64_t slow_serviced = 0;
  // Eight seconds at sixty steps a second.
  for (int step = 0; step < 480; ++step) {
    host->Service();
    const std::vector<uint8_t> bytes = Numbered(sent, kLongest);
    if (host->Send(0, bytes.data(), bytes.size(), true))
      ++sent;
    else
      ++refused;
    fast->Service();
    ReadAll(*fast, host_id, at_fast, kLongest);
    if (platform::MonotonicMicros() - slow_serviced >= 500000) {
      slow_serviced = platform::MonotonicMicros();
      slow->Service();
      ReadAll(*slow, host_id, at_slow, kLongest);
    }
    heap_most = std::max(heap_most, HeapInUse());
    platform::SleepMicros(16000);
  }
  std::printf("[ figure ] %u sends accepted, %d refused; the host held at most %.1f MB more\n", sent, refused,
              double(heap_most - heap_before) / (1 << 20));
  EXPECT_EQ(refused, 0) << "the slow member's game held the host's sends";
  EXPECT_LT(heap_most - heap_before, size_t(12) << 20);
  ASSERT_TRUE(ServiceUntil({host.get(), fast.get(), slow.get()}, [&] {
    ReadAll(*fast, host_id, at_fast, kLongest);
    ReadAll(*slow, host_id, at_slow, kLongest);
    return at_fast.next == sent && at_slow.next == sent;
  }, 120000));
  EXPECT_TRUE(at_fast.in_order && at_slow.in_order);
  EXPECT_EQ(slow->RemotePlayers().size(), 2u) << "a member that reads slowly stays";
}

// The host's game does not run for longer than half a player's timeout
// (once a stall of its links) while it has a window of the longest messages
// on their way to a member whose game does not read: its runner keeps the
// link, so the member stays, and the host's sends are taken at once after.
TEST_F(UdpDelivery, AHeldHostGameDropsNoMemberWithMessagesOnTheirWay) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  ASSERT_TRUE(ServiceUntil({host.get(), member.get()}, [&] { return host->RemotePlayers().size() == 1; }));
  const std::vector<uint8_t> bytes(kLongest, 7);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(host->Send(member_id, bytes.data(), bytes.size(), true)) << i;
  // Longer than half the timeout, shorter than the timeout.
  platform::SleepMicros(3500000);
  EXPECT_EQ(host->RemotePlayers().size(), 1u) << "the held game dropped the member";
  EXPECT_TRUE(host->Send(member_id, bytes.data(), bytes.size(), true)) << "the held game doubts its session";
  int taken = 0;
  ASSERT_TRUE(ServiceUntil({host.get(), member.get()}, [&] {
    platform::RArrivedMessage arrived;
    while (member->Receive(arrived)) ++taken;
    return taken == 65;
  }));
  EXPECT_EQ(member->RemotePlayers().size(), 1u);
}

// A member whose game stops reading altogether while the host sends it the
// longest messages every step: once its runner holds all it keeps for its
// game, it goes out and everyone sees it leave; the host's sends to
// everyone go through all along and the member that stayed has every
// message they accepted. The member that went out is told so: its session
// is over and its sends fail. It must not take its going for the host gone
// and take the session over, though it is next in line to host.
TEST_F(UdpDelivery, AMemberThatTakesNothingLeavesTheSession) {
  game_.migrate_host = true;
  uint32_t host_id = 0, live_id = 0, dead_id = 0;
  auto host = Host(host_id);
  auto dead = Member("dead", dead_id);
  auto live = Member("live", live_id);
  ASSERT_TRUE(ServiceUntil({host.get(), live.get(), dead.get()},
                           [&] { return live->RemotePlayers().size() == 2 && dead->RemotePlayers().size() == 2; }));
  uint32_t sent = 0, sent_after = 0;
  RReceived at_live;
  const int64_t end = platform::MonotonicMicros() + 120000000;
  while ((live->RemotePlayers().size() != 1 || sent_after < 60) && platform::MonotonicMicros() < end) {
    host->Service();
    const std::vector<uint8_t> bytes = Numbered(sent, kLongest);
    if (host->Send(0, bytes.data(), bytes.size(), true)) {
      ++sent;
      if (live->RemotePlayers().size() == 1) ++sent_after;
    }
    live->Service();
    ReadAll(*live, host_id, at_live, kLongest);
    platform::SleepMicros(16000);
  }
  ASSERT_EQ(live->RemotePlayers().size(), 1u) << "the member that takes nothing is still listed";
  ASSERT_TRUE(ServiceUntil({host.get(), live.get()}, [&] {
    ReadAll(*live, host_id, at_live, kLongest);
    return at_live.next == sent;
  }, 60000));
  EXPECT_TRUE(at_live.in_order);
  // Its link, had nobody told it, would end by timing out well within the
  // minute.
  EXPECT_TRUE(ServiceUntil({host.get(), live.get(), dead.get()}, [&] {
    platform::RArrivedMessage arrived;
    while (dead->Receive(arrived)) {
    }
    return dead->RemotePlayers().empty();
  }, 60000)) << "the dropped member still sees " << dead->RemotePlayers().size() << " players";
  const uint8_t byte = 1;
  EXPECT_FALSE(dead->Send(0, &byte, 1, true)) << "the dropped member hosts a session of its own";
  EXPECT_TRUE(dead->SessionEnded());
  EXPECT_FALSE(live->SessionEnded());
  ASSERT_EQ(live->RemotePlayers().size(), 1u);
  EXPECT_EQ(live->RemotePlayers()[0].id, host_id);
  ASSERT_EQ(host->RemotePlayers().size(), 1u);
  EXPECT_EQ(host->RemotePlayers()[0].id, live_id);
}

// Whether every thread of the process has stopped: a stop signal is only
// queued when kill returns, and a thread of the host that still runs could
// take the message first.
bool AllThreadsStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    if (ProcessState((task.path() / "stat").string()) != 'T') return false;
    any = true;
  }
  return any;
}

// A member leaves while its host's process runs (it takes the last message
// at once: the leave says everything arrived) and, joined again, while the
// host's process is stopped: the leave waits no longer than a timeout and
// says that what it sent may never arrive.
TEST_F(UdpDelivery, ALeaveSaysWhetherEveryPlayerTookWhatItSent) {
  platform::SetSessionTimes({2000});
  struct RReset {
    ~RReset() { platform::ResetSessionTimes(); }
  } reset;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The host: its runner keeps the session until the process is killed.
    close(ready[0]);
    uint32_t id = 0;
    auto host = Host(id);
    (void)!write(ready[1], &id, sizeof id);
    for (;;) platform::SleepMicros(100000);
  }
  close(ready[1]);
  uint32_t host_id = 0;
  ASSERT_EQ(read(ready[0], &host_id, sizeof host_id), ssize_t(sizeof host_id));
  close(ready[0]);
  struct RKill {
    pid_t pid;
    ~RKill() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } killed{child};
  const std::vector<uint8_t> bytes = Numbered(0, 100);
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "host stopped" : "host running");
    uint32_t id = 0;
    auto member = Member("member", id);
    ASSERT_TRUE(ServiceUntil({member.get()}, [&] { return member->RemotePlayers().size() == 1; }));
    if (stopped) {
      kill(child, SIGSTOP);
      ASSERT_TRUE(ServiceUntil({}, [&] { return AllThreadsStopped(child); }));
    }
    ASSERT_TRUE(member->Send(host_id, bytes.data(), bytes.size(), true));
    const int64_t start = platform::MonotonicMicros();
    EXPECT_EQ(member->LeaveSession(), !stopped);
    if (stopped) {
      // The wait is a timeout, counted on the clock: a busy machine only
      // lengthens it by the member's own late rounds.
      EXPECT_GE(platform::MonotonicMicros() - start, 1900000);
      EXPECT_LT(platform::MonotonicMicros() - start, 60000000);
      kill(child, SIGCONT);
    }
  }
}

}  // namespace
