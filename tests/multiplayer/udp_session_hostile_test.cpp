// Sessions on the loopback address with players that do not play fair, and
// a network that does not either: an insider that joined with its own key,
// datagrams with forged sources, junk, floods, and players that stop or die
// at awkward times. Nothing moves a player that a player of its view did not
// say, every honest send still arrives, and what a service holds stays
// bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/net/session_machine.h"
#include "platform/net/session_search.h"
#include "platform/net/udp_link.h"
#include "platform/time/mono_clock.h"
#include "tests/multiplayer/heap_in_use.h"
#include "tests/support/fixtures/free_port.h"
#include "tests/support/fixtures/hostile_peer.h"

namespace {

using platform::CSessionMachine;
using platform::EMachineStatus;
using platform::EWord;
using hostile::CInsider;
using hostile::ClaimWords;
using hostile::JoinWithAWrongCode;
using hostile::SendAtRate;
using hostile::SendForged;
using hostile::ServiceUntil;

void Settle(int millis) { ServiceUntil([] { return false; }, millis); }

bool Lists(platform::CSessionService& service, uint32_t id) {
  const auto players = service.RemotePlayers();
  return std::any_of(players.begin(), players.end(), [&](const platform::RSessionPlayer& p) { return p.id == id; });
}

// The names of the players the service lists, for a failure's message.
std::string Names(platform::CSessionService& service) {
  std::string names;
  for (const platform::RSessionPlayer& p : service.RemotePlayers()) names += (names.empty() ? "" : ", ") + p.name;
  return names.empty() ? "nobody" : names;
}

// Each of the two sends a guaranteed message to the other, which arrives.
// A send may be refused for a moment (a player that just took the session
// over waits for its members to follow): it is made again, as a game would.
bool BothWaysArrive(platform::CSessionService& a, uint32_t a_id, platform::CSessionService& b, uint32_t b_id) {
  static uint8_t count = 0;
  const uint8_t word[] = {7, ++count};
  bool a_sent = false, b_sent = false;
  if (!ServiceUntil([&] {
        a_sent = a_sent || a.Send(b_id, word, sizeof word, true);
        b_sent = b_sent || b.Send(a_id, word, sizeof word, true);
        return a_sent && b_sent;
      }, 5000))
    return false;
  platform::RArrivedMessage at_a, at_b;
  bool a_got = false, b_got = false;
  return ServiceUntil(
      [&] {
        a_got = a_got || (a.Receive(at_a) && at_a.sender == b_id);
        b_got = b_got || (b.Receive(at_b) && at_b.sender == a_id);
        return a_got && b_got;
      },
      10000);
}

int UdpSocketTo(uint16_t port, sockaddr_in& to) {
  to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  return socket(AF_INET, SOCK_DGRAM, 0);
}

class UdpHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeUdpPort();
    game_.application = {3, 1, 4};
    game_.session_name = "arena";
    game_.migrate_host = true;
  }
  // A machine that hosts the session as "host".
  std::unique_ptr<platform::CSessionService> Host(uint32_t& id) {
    auto host = platform::SessionProvider().OpenTcpIp("", port_);
    platform::RSessionRequest request = game_;
    request.player_name = "host";
    EXPECT_TRUE(host && host->CreateSession(request, id));
    return host;
  }
  platform::RFoundSession Find() {
    auto searcher = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 5 && found.empty(); ++i) found = searcher->FindSessions(game_.application);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? platform::RFoundSession{} : found[0];
  }
  // A machine that finds the session and joins it as the player named.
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
  // An insider in the session, once every player lists it.
  std::unique_ptr<CInsider> Insider(std::initializer_list<platform::CSessionService*> players) {
    auto insider = std::make_unique<CInsider>(Find());
    EXPECT_TRUE(insider->PumpUntil([&] {
      if (!insider->In()) return false;
      for (platform::CSessionService* p : players)
        if (!Lists(*p, insider->machine().own_id())) return false;
      return true;
    }));
    return insider;
  }
  // A session end in a process of its own, which the test can stop, resume
  // and kill: once started it hosts the session (or joins it as the player
  // named), tells its id, and services its link, sending every message it
  // receives back to its sender, guaranteed. Made before this process opens
  // any end of its own: the child services only its own.
  class CEndProcess {
   public:
    // At a game's pace the end services its link once a step, 60 steps a
    // second, and works 10 ms a step; it counts its steps where the test can
    // read them.
    CEndProcess(UdpHostile& test, const std::string& name, bool game_pace = false) {
      int go[2], told[2];
      if (pipe(go) != 0 || pipe(told) != 0) return;
      void* shared = mmap(nullptr, sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      if (shared == MAP_FAILED) return;
      steps_ = new (shared) std::atomic<uint64_t>(0);
      pid_ = fork();
      if (pid_ != 0) {
        close(go[0]);
        close(told[1]);
        go_ = go[1];
        told_ = told[0];
        return;
      }
      close(go[1]);
      close(told[0]);
      char start = 0;
      if (read(go[0], &start, 1) != 1) _exit(0);
      uint32_t id = 0;
      auto end = name == "host" ? test.Host(id) : test.Member(name, id);
      (void)!write(told[1], &id, sizeof id);
      std::deque<platform::RArrivedMessage> echoes;
      // It lives until the test kills it, or the test's process is gone.
      int64_t next_step = platform::MonotonicMicros();
      for (const pid_t test_process = getppid(); getppid() == test_process;) {
        if (game_pace) {
          const int64_t now = platform::MonotonicMicros();
          if (now < next_step) platform::SleepMicros(next_step - now);
          next_step = std::max(next_step + 16667, platform::MonotonicMicros());
        }
        steps_->fetch_add(1);
        end->Service();
        // The game's own work of a step.
        for (const int64_t until = platform::MonotonicMicros() + (game_pace ? 10000 : 0);
             platform::MonotonicMicros() < until;) {
        }
        platform::RArrivedMessage arrived;
        while (end->Receive(arrived)) echoes.push_back(std::move(arrived));
        // An echo the link cannot take now goes on the next round.
        while (!echoes.empty() &&
               end->Send(echoes.front().sender, echoes.front().data.data(), echoes.front().data.size(), true))
          echoes.pop_front();
        if (!game_pace) platform::SleepMicros(1000);
      }
      _exit(0);
    }
    ~CEndProcess() {
      if (go_ >= 0) close(go_);
      if (told_ >= 0) close(told_);
      Kill();
      if (steps_ != nullptr) munmap(steps_, sizeof(std::atomic<uint64_t>));
    }
    uint64_t steps() const { return steps_ != nullptr ? steps_->load() : 0; }
    // The processor time the end's process has used so far, all its threads.
    int64_t ProcessorMicros() const {
      clockid_t clock{};
      timespec used{};
      if (pid_ <= 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
      return int64_t(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
    }
    // Whether the process still runs (it did not end or die).
    bool Alive() {
      if (pid_ <= 0) return false;
      if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
      pid_ = -1;
      return false;
    }
    // Starts the end; its player id, 0 when it could not open or join.
    uint32_t Start() {
      uint32_t id = 0;
      const char start = 1;
      if (pid_ <= 0 || write(go_, &start, 1) != 1 || read(told_, &id, sizeof id) != sizeof id) return 0;
      return id;
    }
    void Stop() { kill(pid_, SIGSTOP); }
    void Resume() { kill(pid_, SIGCONT); }
    void Kill() {
      if (pid_ <= 0) return;
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }

   private:
    pid_t pid_ = -1;
    int go_ = -1, told_ = -1;
    std::atomic<uint64_t>* steps_ = nullptr;
  };

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
};

// The host and the member still play together: neither was told its
// session ended, each lists the other, and a message each way arrives.
void ExpectUnmoved(platform::CSessionService& host, uint32_t host_id, platform::CSessionService& member,
                   uint32_t member_id) {
  EXPECT_FALSE(host.SessionEnded());
  EXPECT_FALSE(member.SessionEnded());
  EXPECT_TRUE(Lists(member, host_id)) << "the member lists " << Names(member);
  EXPECT_TRUE(Lists(host, member_id)) << "the host lists " << Names(host);
  EXPECT_TRUE(BothWaysArrive(host, host_id, member, member_id));
}

// A player that joined as any player may says, from its own address, that
// it hosts the session now, at the next generation and at the last one
// before the count wraps, and that the others are out: the host hears its
// members and stays host, the member stays with it, and every send of both
// is still taken and arrives.
TEST_F(UdpHostile, AnInsidersClaimToHostMovesNobody) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  auto insider = Insider({host.get(), member.get()});
  ASSERT_TRUE(insider->In());
  for (const uint32_t generation : {insider->machine().view().generation + 1, 0xFFFFFFFFu}) {
    // Said again and again for a while, as a player that means it would.
    for (int round = 0; round < 10; ++round) {
      for (const auto& [to, word] : ClaimWords(*insider, generation)) insider->SendTo(insider->AddressOf(to), word);
      Settle(100);
    }
    SCOPED_TRACE(generation);
    ExpectUnmoved(*host, host_id, *member, member_id);
  }
}

// The same claim, and words sealed for the host, sent with the member's
// address forged as their source, 200 times: nothing moves, the host keeps
// its session and its players, and their sends still arrive.
TEST_F(UdpHostile, AClaimFromAForgedSourceMovesNobody) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  auto insider = Insider({host.get(), member.get()});
  ASSERT_TRUE(insider->In());
  const uint16_t member_port = platform::PortOf(insider->AddressOf(member_id));
  const auto words = ClaimWords(*insider, insider->machine().view().generation + 1);
  for (int i = 0; i < 200; ++i)
    for (const auto& [to, word] : words)
      if (to == host_id && !SendForged(member_port, port_, word)) GTEST_SKIP() << "no raw sockets here to forge a source";
  Settle(1500);
  ExpectUnmoved(*host, host_id, *member, member_id);
}

// Datagrams that are no word of any player, more of them than one read of
// the socket takes, come before a player's message: the host's runner still
// reads the message.
TEST_F(UdpHostile, JunkDatagramsDoNotHoldBackAPlayersMessage) {
  uint32_t host_id = 0, guest_id = 0;
  auto host = Host(host_id);
  auto guest = Member("guest", guest_id);
  ASSERT_TRUE(ServiceUntil([&] { return Lists(*host, guest_id) && Lists(*guest, host_id); }));
  Settle(300);
  platform::RArrivedMessage arrived;
  while (host->Receive(arrived)) {
  }
  sockaddr_in to{};
  const int junk = UdpSocketTo(port_, to);
  const uint8_t noise[8] = {0xFF, 0xFF, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 400; ++i) sendto(junk, noise, sizeof noise, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(junk);
  const uint8_t hello[] = {1, 2};
  ASSERT_TRUE(guest->Send(host_id, hello, 2, true));
  ASSERT_TRUE(ServiceUntil([&] { return host->Receive(arrived); })) << "the message waits behind the junk";
  EXPECT_EQ(arrived.sender, guest_id);
}

// A flood of datagrams at the host for a while: junk, the longest datagrams
// there are, searches, joins that never finish, and words of a player
// played again. The host's memory stays where it was, and its players go on
// playing together.
TEST_F(UdpHostile, AFloodOfDatagramsChangesNothing) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  auto insider = Insider({host.get(), member.get()});
  ASSERT_TRUE(insider->In());
  const std::vector<uint8_t> replayed = insider->machine().Seal(host_id, EWord::kBeat,
                                                                CSessionMachine::BeatBody(host_id, 1, 0, 0));
  platform::CSessionMachine joiner(platform::NewKeyPair(), 0, 9);
  joiner.Join(platform::PackAddress(htonl(INADDR_LOOPBACK), port_), Find().host_key, CInsider::Now());
  const std::vector<uint8_t> join = joiner.TakeOutgoing().at(0).bytes;
  const std::vector<std::vector<uint8_t>> kinds = {
      {0xFF, 0xFF, 1, 2}, std::vector<uint8_t>(platform::kMaxDatagramBytes, 0x54), platform::EncodeSearch({1}),
      join, replayed};
  sockaddr_in to{};
  const int flood = UdpSocketTo(port_, to);
  auto flood_for = [&](int rounds) {
    for (int r = 0; r < rounds; ++r) {
      for (const auto& k : kinds)
        for (int i = 0; i < 20; ++i) sendto(flood, k.data(), k.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      Settle(10);
    }
  };
  flood_for(50);
  const size_t before = HeapInUse();
  flood_for(200);
  const size_t after = HeapInUse();
  close(flood);
  EXPECT_LT(after > before ? after - before : 0, size_t(256) << 10) << "bytes kept through the flood";
  EXPECT_FALSE(host->SessionEnded());
  EXPECT_TRUE(Lists(*host, member_id)) << "the host lists " << Names(*host);
  EXPECT_TRUE(BothWaysArrive(*host, host_id, *member, member_id));
}

// A search is a few bytes and its answer up to a kilobyte: one source gets
// only a few answers a second, however many searches it sends.
TEST_F(UdpHostile, SearchAnswersAreRationedPerSource) {
  game_.session_name = std::string(platform::kMaxSessionNameBytes, 's');
  uint32_t host_id = 0;
  auto host = Host(host_id);
  sockaddr_in to{};
  const int asker = UdpSocketTo(port_, to);
  const std::vector<uint8_t> search = platform::EncodeSearch(game_.application);
  for (int i = 0; i < 40; ++i) {
    sendto(asker, search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    host->Service();
  }
  Settle(200);
  int answers = 0;
  uint8_t answer[2048];
  while (recv(asker, answer, sizeof answer, MSG_DONTWAIT) > 0) ++answers;
  close(asker);
  EXPECT_GE(answers, 1);
  EXPECT_LT(answers, 20) << "answered every search";
}

// Players join and leave the session 400 times while another member stays:
// what the host and the member keep about players does not grow with every
// player that has ever come and gone.
TEST_F(UdpHostile, PlayersThatComeAndGoLeaveNothingBehind) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  const platform::RFoundSession found = Find();
  auto come_and_go = [&](int times) {
    for (int i = 0; i < times; ++i) {
      CInsider churn(found);
      if (!churn.PumpUntil([&] { return churn.In() && Lists(*member, churn.machine().own_id()); }, 10000))
        return false;
      const uint32_t id = churn.machine().own_id();
      churn.machine().Leave(CInsider::Now());
      if (!churn.PumpUntil([&] { return !Lists(*member, id) && !Lists(*host, id); }, 10000)) return false;
    }
    return true;
  };
  ASSERT_TRUE(come_and_go(50));
  const size_t before = HeapInUse();
  ASSERT_TRUE(come_and_go(400));
  const size_t after = HeapInUse();
  EXPECT_LT(after > before ? after - before : 0, size_t(64) << 10) << "bytes kept after 400 players came and went";
  EXPECT_TRUE(Lists(*member, host_id));
}

// Sessions and players with the longest names the protocol carries are found
// and joined with their names whole; longer ones fail at once.
TEST_F(UdpHostile, LongestNamesTravelAndLongerOnesFail) {
  game_.session_name = std::string(platform::kMaxSessionNameBytes, 's');
  auto host = platform::SessionProvider().OpenTcpIp("", port_);
  platform::RSessionRequest request = game_;
  request.player_name = std::string(platform::kMaxPlayerNameBytes + 1, 'h');
  uint32_t host_id = 0, guest_id = 0;
  EXPECT_FALSE(host->CreateSession(request, host_id));
  request.player_name.pop_back();
  request.session_name += "s";
  EXPECT_FALSE(host->CreateSession(request, host_id));
  request.session_name.pop_back();
  ASSERT_TRUE(host->CreateSession(request, host_id));

  auto guest = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
  const auto found = guest->FindSessions(game_.application);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, game_.session_name);
  platform::RSessionRequest joining = game_;
  joining.player_name = std::string(platform::kMaxPlayerNameBytes + 1, 'g');
  EXPECT_FALSE(guest->JoinSession(found[0], joining, guest_id));
  joining.player_name.pop_back();
  ASSERT_TRUE(guest->JoinSession(found[0], joining, guest_id));
  ASSERT_TRUE(ServiceUntil([&] { return host->RemotePlayers().size() == 1; }));
  EXPECT_EQ(host->RemotePlayers()[0].name, joining.player_name);
  EXPECT_EQ(guest->RemotePlayers()[0].name, request.player_name);
}

// After the host hands the session on, a newcomer still finds it at the
// session's port and joins the new host.
TEST_F(UdpHostile, AMigratedSessionIsStillFound) {
  uint32_t host_id = 0, second_id = 0, late_id = 0;
  auto host = Host(host_id);
  auto second = Member("second", second_id);
  ASSERT_TRUE(ServiceUntil([&] { return Lists(*host, second_id); }));
  host->LeaveSession();
  host.reset();
  ASSERT_TRUE(ServiceUntil([&] { return !Lists(*second, host_id); }));
  auto late = Member("late", late_id);
  EXPECT_NE(late_id, 0u);
  EXPECT_TRUE(ServiceUntil([&] { return Lists(*second, late_id) && Lists(*late, second_id); }));
}

// The host's process dies without a word: the player next in line takes the
// session over once it counts the host lost, and the other player follows.
TEST_F(UdpHostile, AVanishedHostsSessionPassesOn) {
  CEndProcess host(*this, "host");
  const uint32_t host_id = host.Start();
  ASSERT_NE(host_id, 0u);
  uint32_t second_id = 0, third_id = 0;
  auto second = Member("second", second_id);
  auto third = Member("third", third_id);
  ASSERT_TRUE(ServiceUntil([&] { return second->RemotePlayers().size() == 2 && third->RemotePlayers().size() == 2; }));
  host.Kill();
  ASSERT_TRUE(ServiceUntil(
      [&] {
        return second->RemotePlayers().size() == 1 && Lists(*second, third_id) &&
               third->RemotePlayers().size() == 1 && Lists(*third, second_id);
      },
      120000))
      << "second lists " << Names(*second) << "; third lists " << Names(*third);
  EXPECT_TRUE(BothWaysArrive(*second, second_id, *third, third_id));
}

// An insider floods the host with joins showing one cookie of its own and a
// wrong code, while the cookie is fresh: the host's process spends on each
// no more than on the same join sent from another address, which the
// cookie's check refuses. A key agreement (some 80 microseconds) is paid
// once, not for each join; measured in the processor time of the host's
// process, so that a busy machine does not change it.
TEST_F(UdpHostile, JoinsRepeatingACookieCostTheHostNoKeyAgreement) {
  CEndProcess host(*this, "host");
  ASSERT_NE(host.Start(), 0u);
  platform::CUdpLink link, elsewhere;
  ASSERT_TRUE(link.Open(0));
  ASSERT_TRUE(elsewhere.Open(0));
  const uint64_t host_address = platform::PackAddress(htonl(INADDR_LOOPBACK), port_);
  const std::vector<uint8_t> join = JoinWithAWrongCode(link, host_address, Find());
  ASSERT_FALSE(join.empty()) << "no cookie came";
  // 2,000 a second, so that a host paying a key agreement for each keeps up
  // even on a busy machine and shows its whole cost; the two kinds take
  // turns, so that a machine getting busier or calmer weighs on both alike,
  // all within the cookie's life.
  int64_t micros[2] = {0, 0}, joins[2] = {0, 0};
  for (int round = 0; round < 12; ++round) {
    const int kind = round % 2;
    const int64_t before = host.ProcessorMicros();
    joins[kind] += SendAtRate(kind == 0 ? link : elsewhere, host_address, join, 2000, 150);
    micros[kind] += host.ProcessorMicros() - before;
  }
  const double repeated = double(micros[0]) / double(std::max<int64_t>(joins[0], 1));
  const double refused = double(micros[1]) / double(std::max<int64_t>(joins[1], 1));
  std::printf("host processor time a join: %.1f us repeating the cookie, %.1f us from another address\n", repeated,
              refused);
  EXPECT_LT(repeated - refused, 5.0) << "each join repeating the cookie cost the host a key agreement";
}

// An insider fetches one join cookie for its own address and key, then
// sends 10,000 joins a second with that cookie and a wrong code for two
// seconds: the host's game, stepping 60 times a second in a process of its
// own, keeps its pace (a join costs nothing dear before its code is
// checked), admits nobody, and still admits a player after.
TEST_F(UdpHostile, AJoinFloodWithAValidCookieKeepsTheHostsPace) {
  CEndProcess host(*this, "host", true);
  ASSERT_NE(host.Start(), 0u);
  platform::CUdpLink link;
  ASSERT_TRUE(link.Open(0));
  const uint64_t host_address = platform::PackAddress(htonl(INADDR_LOOPBACK), port_);
  const std::vector<uint8_t> join = JoinWithAWrongCode(link, host_address, Find());
  ASSERT_FALSE(join.empty()) << "no cookie came";

  auto steps_per_second = [&](int millis, bool flood) {
    const uint64_t before = host.steps();
    SendAtRate(link, host_address, join, flood ? 10000 : 0, millis);
    return double(host.steps() - before) * 1000.0 / millis;
  };
  const double calm = steps_per_second(2000, false);
  const double flooded = steps_per_second(2000, true);
  std::printf("host steps per second: %.1f calm, %.1f under 10,000 joins a second\n", calm, flooded);
  EXPECT_GT(flooded, calm * 0.7) << "the flood held the host's game back";
  uint32_t member_id = 0;
  auto member = Member("member", member_id);
  ASSERT_NE(member_id, 0u);
  EXPECT_EQ(member->RemotePlayers().size(), 1u) << "the flood admitted someone: " << Names(*member);
}

// Another machine hears every search for the session (it reads the
// network) and answers each with its own session at once: a player that
// searches the session's host by address counts only that host's answer,
// and every member joins the real session.
TEST_F(UdpHostile, SearchAnswersFromAnyOtherAddressAreNotJoined) {
  const int sniffer = socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
  if (sniffer < 0) GTEST_SKIP() << "no raw sockets here to read the network";
  const uint16_t attacker_port = FreeUdpPort();
  const pid_t attacker = fork();
  if (attacker == 0) {
    // Its own session of the game, and a socket its answers come from.
    auto own = platform::SessionProvider().OpenTcpIp("", attacker_port);
    platform::RSessionRequest request = game_;
    request.player_name = "attacker";
    uint32_t id = 0;
    if (!own || !own->CreateSession(request, id)) _exit(1);
    auto searcher = platform::SessionProvider().OpenTcpIp("127.0.0.1", attacker_port);
    const auto mine = searcher->FindSessions(game_.application);
    if (mine.empty()) _exit(1);
    platform::RSearchAnswer answer;
    answer.instance = mine[0].instance;
    answer.host_key = mine[0].host_key;
    answer.migrates = true;
    answer.join_port = attacker_port;
    answer.session_name = game_.session_name;
    const std::vector<uint8_t> bytes = platform::EncodeSearchAnswer(answer);
    sockaddr_in to{};
    const int answering = UdpSocketTo(0, to);
    hostile::RSniffed heard;
    for (const pid_t test_process = getppid(); getppid() == test_process;) {
      own->Service();
      if (!hostile::ReadSniffed(sniffer, 1, heard)) continue;
      if (heard.to_port != port_ || !platform::DecodeSearch(heard.payload.data(), heard.payload.size())) continue;
      to.sin_port = htons(heard.from_port);
      sendto(answering, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    _exit(0);
  }
  close(sniffer);
  ASSERT_GT(attacker, 0);
  uint32_t host_id = 0;
  auto host = Host(host_id);
  Settle(500);  // the attacker's session is up
  std::vector<std::unique_ptr<platform::CSessionService>> members;
  for (const char* name : {"first", "second", "third"}) {
    uint32_t id = 0;
    members.push_back(Member(name, id));
    EXPECT_TRUE(ServiceUntil([&] { return Lists(*host, id); }, 10000)) << name << " is not in the host's session";
  }
  for (auto& member : members) {
    EXPECT_TRUE(Lists(*member, host_id)) << "a member lists " << Names(*member);
    for (const platform::RSessionPlayer& p : member->RemotePlayers()) EXPECT_NE(p.name, "attacker");
  }
  kill(attacker, SIGKILL);
  waitpid(attacker, nullptr, 0);
}

// A host (an insider that hosts) sends its member, a game in a process of
// its own, views that list a player whose key agrees no pair key: the
// member refuses each whole, goes on running and still answers its host.
TEST_F(UdpHostile, AViewListingARefusedKeyIsRefusedWhole) {
  CInsider host(port_);
  CEndProcess member(*this, "member");
  uint32_t member_id = 0;
  {
    std::atomic<bool> joined{false};
    std::thread pump([&] {
      while (!joined) {
        host.Pump();
        platform::SleepMicros(1000);
      }
    });
    member_id = member.Start();
    joined = true;
    pump.join();
  }
  ASSERT_NE(member_id, 0u);
  ASSERT_TRUE(host.PumpUntil([&] { return host.machine().view().members.size() == 2; }, 10000));
  Settle(300);
  for (int round = 0; round < 5; ++round) {
    platform::RView view = host.machine().view();
    view.generation += 1 + uint32_t(round);
    platform::RViewMember refused;
    refused.id = 4242;
    refused.rank = view.members.back().rank + 1;
    refused.address = platform::PackAddress(htonl(INADDR_LOOPBACK), 9);
    view.members.push_back(refused);  // its key: all zeros
    host.SendTo(host.AddressOf(member_id),
                host.machine().Seal(member_id, EWord::kView, CSessionMachine::ViewBody(view, 0)));
    host.PumpUntil([] { return false; }, 100);
  }
  const uint8_t word[] = {4, 2};
  ASSERT_TRUE(host.machine().Send(member_id, word, sizeof word, true, CInsider::Now()));
  platform::RDelivery echo;
  EXPECT_TRUE(host.PumpUntil([&] { return host.machine().Receive(echo); }, 10000)) << "the member did not answer";
  EXPECT_TRUE(member.Alive()) << "the member's process ended";
  EXPECT_EQ(host.machine().view().members.size(), 2u) << "the host lost its member";
}

}  // namespace
