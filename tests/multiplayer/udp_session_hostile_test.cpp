// The UDP session service against hostile ends on the loopback address: links
// that speak our protocol by hand (a forged join, links that never join,
// packets that never finish) and a host that vanishes without a word.
#include <dlfcn.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "multiplayer/messages.h"
#include "platform/time/mono_clock.h"
#include "platform/net/guaranteed_ledger.h"
#include "platform/net/net_session.h"
#include "platform/net/session_protocol.h"
#include "tests/multiplayer/heap_in_use.h"
#include "tests/support/fixtures/free_port.h"

namespace {

// Sends a guaranteed packet of the bytes on a raw link; ENet keeps a packet
// only when it takes it, so one it refuses (the link is gone) is freed here.
void SendRaw(ENetPeer* link, const void* data, size_t size) {
  ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
  if (packet != nullptr && enet_peer_send(link, 0, packet) != 0) enet_packet_destroy(packet);
}

using platform::EControl;
using platform::RControl;

// Services every session link until the condition holds (at most the time:
// by default a minute, a deadline only a hung link reaches).
template <class F>
bool ServiceUntil(F done, int millis = 60000) {
  const int64_t end = platform::MonotonicMicros() + int64_t(millis) * 1000;
  while (!done()) {
    if (platform::MonotonicMicros() > end) return false;
    platform::ServiceSessionLinks();
    platform::SleepMicros(1000);
  }
  return true;
}

// Sends a guaranteed message to the player, which sends it back (an end in
// a process of its own does); whether it came back from that player.
bool EchoesBack(platform::CSessionService& service, uint32_t to) {
  static uint8_t count = 0;
  const uint8_t sent[] = {9, ++count};
  if (!service.Send(to, sent, sizeof sent, true)) return false;
  platform::RArrivedMessage arrived;
  return ServiceUntil([&] {
    return service.Receive(arrived) && arrived.sender == to &&
           arrived.data == std::vector<uint8_t>(std::begin(sent), std::end(sent));
  });
}

bool Lists(platform::CSessionService& service, uint32_t id) {
  const auto players = service.RemotePlayers();
  return std::any_of(players.begin(), players.end(), [&](const platform::RSessionPlayer& p) { return p.id == id; });
}

// The socket a session end of this process has bound to the port.
int SocketOnPort(uint16_t port) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    int type = 0;
    socklen_t type_length = sizeof type;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) continue;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) != 0 || type != SOCK_DGRAM) continue;
    if (ntohs(a.sin_port) == port) return fd;
  }
  return -1;
}

// The names of the players the service lists, for a failure's message.
std::string Names(platform::CSessionService& service) {
  std::string names;
  for (const platform::RSessionPlayer& p : service.RemotePlayers()) names += (names.empty() ? "" : ", ") + p.name;
  return names.empty() ? "nobody" : names;
}

// An end of the protocol the test drives by hand, bound to a loopback address.
class CRawEnd {
 public:
  explicit CRawEnd(const char* ip, size_t links = 4, uint16_t port = 0) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, ip);
    address.port = port;
    host_ = enet_host_create(&address, links, 2, 0, 0);
    // Our links' packets carry a checksum; an end that speaks to them must too.
    if (host_ != nullptr) host_->checksum = enet_crc32;
  }
  ~CRawEnd() {
    if (host_ != nullptr) enet_host_destroy(host_);
  }
  bool ok() const { return host_ != nullptr; }
  void Reconnect(ENetPeer*) { Connect(port_); }
  ENetPeer* Connect(uint16_t port) {
    port_ = port;
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = port;
    return enet_host_connect(host_, &target, 2, 0);
  }
  void Send(ENetPeer* peer, const RControl& message) {
    const std::vector<uint8_t> bytes = platform::EncodeControl(message);
    SendRaw(peer, bytes.data(), bytes.size());
    enet_host_flush(host_);
  }
  // Services this end and the session links until the condition holds.
  template <class F>
  bool PumpUntil(F done, int millis = 60000) {
    return ServiceUntil(
        [&] {
          ENetEvent event;
          while (enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) ++connected;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) ++disconnected;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
              RControl m;
              if (platform::DecodeControl(event.packet->data, event.packet->dataLength, m))
                received.push_back({{event.peer, event.peer->connectID}, m});
              enet_packet_destroy(event.packet);
            }
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && reconnect) Reconnect(event.peer);
          }
          return done();
        },
        millis);
  }
  // The last message of the type that came on the link, if any: on this
  // connection of the peer, not an earlier one that used the same slot.
  const RControl* Last(ENetPeer* peer, EControl type) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->first == std::make_pair(peer, peer->connectID) && it->second.type == type) return &it->second;
    return nullptr;
  }
  ENetHost* host() { return host_; }

  int connected = 0;
  int disconnected = 0;
  // Whether a dropped link connects again at once, to the same port.
  bool reconnect = false;
  std::vector<std::pair<std::pair<ENetPeer*, enet_uint32>, RControl>> received;

 private:
  ENetHost* host_ = nullptr;
  uint16_t port_ = 0;  // where the last link went
};

// Ends at loopback addresses that keep asking the host for links and never
// finish a handshake (they flush their requests and never read). Whenever
// the host has read all that came to its socket, each end asks for a few
// more, so the host always has fresh requests to weigh against the links it
// holds, at whatever pace the machine lets it read: the requests never pile
// up past the socket's buffer, where the kernel would drop an honest
// player's datagrams with them, and a player's request waits behind a few of
// the flood's at most. An end whose links are all used forgets them and
// asks again.
class CHalfOpenFlood {
 public:
  CHalfOpenFlood(const std::vector<std::string>& ips, uint16_t port) : port_(port) {
    for (const std::string& ip : ips) {
      ends_.push_back(std::make_unique<CRawEnd>(ip.c_str(), 1024));
      if (!ends_.back()->ok()) {
        unbound_ = ip;
        return;
      }
    }
  }
  ~CHalfOpenFlood() { Stop(); }
  // The address that could not be bound here, if any.
  const std::string& unbound() const { return unbound_; }
  void Start(int host_socket) {
    thread_ = std::thread([this, host_socket] {
      while (!stop_) {
        pollfd unread{host_socket, POLLIN, 0};
        if (poll(&unread, 1, 0) != 0) {
          platform::SleepMicros(200);
          continue;
        }
        for (auto& end : ends_) {
          for (int i = 0; i < kPerRound; ++i) {
            if (end->Connect(port_) != nullptr) continue;
            for (size_t p = 0; p < end->host()->peerCount; ++p) enet_peer_reset(&end->host()->peers[p]);
          }
          enet_host_flush(end->host());
        }
        asked_ += int(ends_.size()) * kPerRound;
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Requests for links sent so far.
  int asked() const { return asked_; }

 private:
  static constexpr int kPerRound = 4;
  uint16_t port_;
  std::vector<std::unique_ptr<CRawEnd>> ends_;
  std::string unbound_;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> asked_ = 0;
};

// The proof of a secret is its SHA-256 digest (checked at one and two
// blocks of padding); a zero proof, given to no player, proves nothing.
TEST(PlayerSecrets, ProofsAreDigestsAndZeroProvesNothing) {
  auto hex = [](const std::array<uint8_t, 32>& d) {
    std::string out;
    for (uint8_t b : d) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
  };
  const std::string abc = "abc", long_text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(hex(platform::Sha256(reinterpret_cast<const uint8_t*>(abc.data()), abc.size())),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(platform::Sha256(reinterpret_cast<const uint8_t*>(long_text.data()), long_text.size())),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  const platform::RPlayerSecret a = platform::NewPlayerSecret(), b = platform::NewPlayerSecret();
  EXPECT_NE(a, b);
  EXPECT_TRUE(platform::Proves(a, platform::ProofOf(a)));
  EXPECT_FALSE(platform::Proves(b, platform::ProofOf(a)));
  EXPECT_FALSE(platform::Proves(platform::RPlayerSecret{}, platform::RSecretProof{}));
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
  // A machine that finds the session and joins it as the player named.
  std::unique_ptr<platform::CSessionService> Member(const std::string& name, uint32_t& id) {
    auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 5 && found.empty(); ++i) found = member->FindSessions(game_.application);
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return member;
    found_ = found[0];
    platform::RSessionRequest request = game_;
    request.player_name = name;
    EXPECT_TRUE(member->JoinSession(found[0], request, id)) << name;
    return member;
  }
  // Joins the host's session by hand from `end` as the player named, and
  // waits until the host's list of `players` players came back; the link to
  // the host, or nullptr when the join did not get that far.
  ENetPeer* JoinByHand(CRawEnd& end, const char* name, size_t players) {
    const int links = end.connected;
    ENetPeer* to_host = end.Connect(port_);
    if (!end.PumpUntil([&] { return end.connected > links; })) return nullptr;
    end.Send(to_host, Join(0, name));
    const bool listed = end.PumpUntil([&] {
      const RControl* list = end.Last(to_host, EControl::kPlayers);
      return list != nullptr && list->players.size() == players;
    });
    return listed ? to_host : nullptr;
  }
  // A new machine at 127.0.0.1 finds the session (searching again while no
  // answer comes: a search is one datagram, and what is judged is the join)
  // and tries once to join it as the player named; whether it got in.
  bool JoinsOnce(const std::string& name) {
    auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
    std::vector<platform::RFoundSession> found;
    for (int i = 0; i < 30 && found.empty(); ++i) found = member->FindSessions(game_.application);
    EXPECT_EQ(found.size(), 1u) << name << " found no session";
    platform::RSessionRequest request = game_;
    request.player_name = name;
    uint32_t id = 0;
    return found.size() == 1 && member->JoinSession(found[0], request, id);
  }
  // A session end in a process of its own, which the test can stop, resume
  // and kill: once started it hosts the session (or joins it as the player
  // named), tells its id, and services its link, sending every message it
  // receives back to its sender, guaranteed. Made before this process opens
  // any end of its own: the child services only its own.
  class CEndProcess {
   public:
    CEndProcess(UdpHostile& test, const std::string& name) {
      int go[2], told[2];
      if (pipe(go) != 0 || pipe(told) != 0) return;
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
      for (const pid_t test_process = getppid(); getppid() == test_process;) {
        end->Service();
        platform::RArrivedMessage arrived;
        while (end->Receive(arrived)) echoes.push_back(std::move(arrived));
        // An echo the link cannot take now goes on the next round.
        while (!echoes.empty() &&
               end->Send(echoes.front().sender, echoes.front().data.data(), echoes.front().data.size(), true))
          echoes.pop_front();
        platform::SleepMicros(1000);
      }
      _exit(0);
    }
    ~CEndProcess() {
      if (go_ >= 0) close(go_);
      if (told_ >= 0) close(told_);
      Kill();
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
  };

  RControl Join(uint32_t earlier_id, const std::string& name) const {
    RControl join;
    join.type = EControl::kJoin;
    join.application = game_.application;
    join.instance = found_.instance;
    join.id = earlier_id;
    join.name = name;
    return join;
  }

  uint16_t port_ = 0;
  platform::RSessionRequest game_;
  platform::RFoundSession found_;
};

// A member joins the session by hand, learns where the player next in line
// to host takes links, and there claims to be the third player: the next in
// line keeps its host and refuses the claim; once the host really leaves,
// the third player comes back with its secret and the forger still cannot
// take its place.
TEST_F(UdpHostile, AForgedJoinOnTheNextHostsLinkTakesNothingOver) {
  uint32_t host_id = 0, second_id = 0, third_id = 0;
  auto host = Host(host_id);
  auto second = Member("second", second_id);
  auto third = Member("third", third_id);
  ASSERT_TRUE(ServiceUntil([&] { return host->RemotePlayers().size() == 2 && second->RemotePlayers().size() == 2; }));

  CRawEnd mallory("127.0.0.1");
  ASSERT_TRUE(mallory.ok());
  ENetPeer* to_host = JoinByHand(mallory, "mallory", 4);
  ASSERT_NE(to_host, nullptr);
  const RControl* welcome = mallory.Last(to_host, EControl::kWelcome);
  ASSERT_NE(welcome, nullptr);
  const RControl list = *mallory.Last(to_host, EControl::kPlayers);
  for (const platform::RPlayerEntry& p : list.players) {
    if (p.id == welcome->id) {
      EXPECT_EQ(p.proof, platform::ProofOf(welcome->secret));
    }
    if (p.id == third_id) {
      EXPECT_NE(p.proof, platform::RSecretProof{}) << "the third player can come back";
    }
  }
  auto next = std::find_if(list.players.begin(), list.players.end(),
                           [&](const platform::RPlayerEntry& p) { return p.id == second_id; });
  ASSERT_NE(next, list.players.end());

  auto forge = [&](const platform::RPlayerSecret& secret) {
    ENetAddress target{next->address, next->port};
    ENetPeer* link = enet_host_connect(mallory.host(), &target, 2, 0);
    const int connected = mallory.connected;
    EXPECT_TRUE(mallory.PumpUntil([&] { return mallory.connected > connected; }));
    RControl join = Join(third_id, "third");
    join.secret = secret;
    mallory.Send(link, join);
    mallory.PumpUntil([&] { return mallory.Last(link, EControl::kWelcome) || mallory.Last(link, EControl::kRefuse); });
    return link;
  };
  ENetPeer* forged = forge(platform::RPlayerSecret{});
  EXPECT_NE(mallory.Last(forged, EControl::kRefuse), nullptr);
  EXPECT_EQ(mallory.Last(forged, EControl::kWelcome), nullptr) << "welcomed under a stolen id";
  mallory.PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(Lists(*second, host_id)) << "the next in line dropped its host";
  EXPECT_TRUE(Lists(*third, host_id));
  EXPECT_EQ(host->RemotePlayers().size(), 3u);

  // The host leaves: the second player hosts, the third comes back to it.
  host->LeaveSession();
  ASSERT_TRUE(mallory.PumpUntil([&] {
    return Lists(*second, third_id) && Lists(*third, second_id) && !Lists(*second, host_id) &&
           !Lists(*third, host_id);
  }));
  // A wrong secret gets no player's place: the join is refused, or at most
  // taken as a newcomer's under an id of its own.
  forged = forge(platform::NewPlayerSecret());
  EXPECT_NE(mallory.Last(forged, EControl::kRefuse), nullptr) << "the wrong secret is refused on its own link";
  const RControl* taken = mallory.Last(forged, EControl::kWelcome);
  EXPECT_EQ(taken, nullptr) << "welcomed under id " << taken->id;
  const uint8_t hello[] = {1, 2, 3};
  ASSERT_TRUE(third->Send(second_id, hello, 3, true));
  platform::RArrivedMessage arrived;
  ASSERT_TRUE(mallory.PumpUntil([&] { return second->Receive(arrived); }));
  EXPECT_EQ(arrived.sender, third_id);
}

// Links from one address that connect and never join are limited and then
// dropped: an honest player still gets in, and the links are gone after a
// few seconds.
TEST_F(UdpHostile, LinksThatNeverJoinLockNobodyOut) {
  uint32_t host_id = 0, guest_id = 0;
  auto host = Host(host_id);
  CRawEnd idle("127.0.0.2", 64);
  if (!idle.ok()) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  for (int i = 0; i < 64; ++i) idle.Connect(port_);
  // The host takes as many as one address may hold before the guest comes.
  ASSERT_TRUE(idle.PumpUntil([&] { return idle.connected >= 8; }, 60000));
  auto guest = Member("guest", guest_id);
  EXPECT_NE(guest_id, 0u);
  EXPECT_TRUE(ServiceUntil([&] { return Lists(*host, guest_id); }));
  // Every idle link the host took is closed: at once past the few an address
  // may hold, the others at their deadline.
  EXPECT_GT(idle.connected, 0);
  EXPECT_TRUE(idle.PumpUntil([&] { return idle.disconnected >= idle.connected; }, 60000))
      << idle.connected << " connected, " << idle.disconnected << " closed";
  EXPECT_TRUE(Lists(*host, guest_id));
}

// Two links each send the first pieces of a packet far longer than any
// message and never the rest: the host keeps nothing of them.
TEST_F(UdpHostile, PacketsLongerThanAnyMessageAreNotGathered) {
  uint32_t host_id = 0;
  auto host = Host(host_id);
  CRawEnd sender("127.0.0.2");
  if (!sender.ok()) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  ENetPeer* links[2] = {sender.Connect(port_), sender.Connect(port_)};
  ASSERT_TRUE(sender.PumpUntil([&] { return sender.connected == 2; }));
  const size_t size = size_t(8) << 20;
  for (ENetPeer* link : links)
    SendRaw(link, nullptr, size);
  enet_host_flush(sender.host());  // the first pieces go out; the sender is never serviced again
  const size_t before = HeapInUse();
  ServiceUntil([] { return false; }, 500);
  const size_t after = HeapInUse();
  EXPECT_LT(after > before ? after - before : 0, size_t(2) << 20);
}

// A host lists a player at an address of its choosing and hands the session
// to it: the member never heard that player answer from there, so it sends
// no connection there (at most its few greetings) and the session is over.
TEST_F(UdpHostile, AHostCannotSendMembersToAnAddressItNames) {
  const int victim = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(bind(victim, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  getsockname(victim, reinterpret_cast<sockaddr*>(&a), &length);
  const uint16_t victim_port = ntohs(a.sin_port);

  CRawEnd evil("127.0.0.1", 4, port_);
  ASSERT_TRUE(evil.ok());
  const platform::RAppGuid instance = {9, 9, 9};
  std::atomic<bool> stop = false;
  std::thread hosting([&] {
    ENetEvent event;
    int64_t migrate_at = 0;
    ENetPeer* member = nullptr;
    while (!stop) {
      if (enet_host_service(evil.host(), &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
        RControl join;
        if (member == nullptr && platform::DecodeControl(event.packet->data, event.packet->dataLength, join) &&
            join.type == EControl::kJoin) {
          member = event.peer;
          RControl welcome;
          welcome.type = EControl::kWelcome;
          welcome.id = 2;
          evil.Send(member, welcome);
          RControl list;
          list.type = EControl::kPlayers;
          list.migrate = true;
          ENetAddress there{};
          enet_address_set_host_ip(&there, "127.0.0.1");
          list.players = {{1, "evil", there.host, port_, {}},
                          {2, "member", member->address.host, member->address.port, {}},
                          {3, "third", there.host, victim_port, {}}};
          evil.Send(member, list);
          migrate_at = platform::MonotonicMicros() + 300000;
        }
        enet_packet_destroy(event.packet);
      }
      if (migrate_at != 0 && platform::MonotonicMicros() > migrate_at) {
        migrate_at = 0;
        RControl migrate;
        migrate.type = EControl::kMigrate;
        migrate.id = 3;
        evil.Send(member, migrate);
        enet_peer_disconnect_later(member, 0);
      }
    }
  });
  auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port_);
  platform::RSessionRequest request = game_;
  request.player_name = "member";
  uint32_t id = 0;
  const bool joined = member->JoinSession({instance, "arena", "127.0.0.1", port_}, request, id);
  const bool ended = joined && ServiceUntil([&] { return member->RemotePlayers().empty(); });
  ServiceUntil([] { return false; }, 1000);
  stop = true;
  hosting.join();
  EXPECT_TRUE(joined);
  EXPECT_EQ(id, 2u);
  EXPECT_TRUE(ended);
  int greetings = 0, others = 0;
  uint8_t bytes[2048];
  ssize_t n;
  while ((n = recv(victim, bytes, sizeof bytes, MSG_DONTWAIT)) >= 0)
    (n >= 8 && std::memcmp(bytes, "VNTLSESS", 8) == 0 ? greetings : others) += 1;
  close(victim);
  EXPECT_EQ(others, 0) << "the member tried to connect to the address the host named";
  EXPECT_LE(greetings, 5);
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
// session over once its own link has timed out, and takes back the other
// player, which may come to it first.
TEST_F(UdpHostile, AVanishedHostsSessionPassesOn) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    uint32_t id = 0;
    auto host = platform::SessionProvider().OpenTcpIp("", port_);
    platform::RSessionRequest request = game_;
    request.player_name = "host";
    const char ok = host && host->CreateSession(request, id) ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    const int64_t end = platform::MonotonicMicros() + 60000000;
    while (platform::MonotonicMicros() < end) {
      host->Service();
      platform::SleepMicros(1000);
    }
    _exit(0);
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 1);
  uint32_t second_id = 0, third_id = 0;
  auto second = Member("second", second_id);
  auto third = Member("third", third_id);
  const bool all = ServiceUntil([&] { return second->RemotePlayers().size() == 2 && third->RemotePlayers().size() == 2; });
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(all);
  ASSERT_TRUE(ServiceUntil(
      [&] {
        return second->RemotePlayers().size() == 1 && Lists(*second, third_id) &&
               third->RemotePlayers().size() == 1 && Lists(*third, second_id);
      },
      120000))
      << "second lists " << Names(*second) << "; third lists " << Names(*third);
  const uint8_t hello[] = {4, 5};
  ASSERT_TRUE(second->Send(third_id, hello, 2, true));
  platform::RArrivedMessage arrived;
  ASSERT_TRUE(ServiceUntil([&] { return third->Receive(arrived); }));
  EXPECT_EQ(arrived.sender, second_id);
}

// The host vanishes and the player next in line is stopped for longer than
// the other player once waited for it: the other comes back to it however
// late it sees the loss, and is taken back.
TEST_F(UdpHostile, AMemberWaitsForANextHostThatSeesTheLossLate) {
  CEndProcess host(*this, "host"), second(*this, "second");
  const uint32_t host_id = host.Start(), second_id = second.Start();
  ASSERT_NE(host_id, 0u);
  ASSERT_NE(second_id, 0u);
  uint32_t third_id = 0;
  auto third = Member("third", third_id);
  ASSERT_TRUE(ServiceUntil([&] { return Lists(*third, host_id) && Lists(*third, second_id); }));
  // Two round trips through the host: the second player has answered the
  // third's greeting, sent before them.
  ASSERT_TRUE(EchoesBack(*third, second_id));
  ASSERT_TRUE(EchoesBack(*third, second_id));
  second.Stop();
  host.Kill();
  // The third player has seen the loss once its sends fail; the second stays
  // stopped well past that.
  const uint8_t probe[] = {1};
  int round = 0;
  ASSERT_TRUE(ServiceUntil([&] { return ++round % 50 == 0 && !third->Send(second_id, probe, 1, false); }));
  ServiceUntil([] { return false; }, 8000);
  second.Resume();
  ASSERT_TRUE(ServiceUntil([&] { return third->RemotePlayers().size() <= 1; }, 120000));
  ASSERT_EQ(third->RemotePlayers().size(), 1u) << "the session ended for the third player";
  EXPECT_TRUE(Lists(*third, second_id));
  EXPECT_TRUE(EchoesBack(*third, second_id));
}

// The host vanishes while the third player is stopped for longer than the
// next host once kept players that had not come back: it keeps the player
// until it comes back under its own id, with every guaranteed message a send
// accepted meanwhile; sends fail once what waits for it is at its limit.
TEST_F(UdpHostile, ANextHostKeepsAPlayerThatSeesTheLossLate) {
  CEndProcess host(*this, "host"), third(*this, "third");
  const uint32_t host_id = host.Start();
  ASSERT_NE(host_id, 0u);
  uint32_t second_id = 0;
  auto second = Member("second", second_id);
  const uint32_t third_id = third.Start();
  ASSERT_NE(third_id, 0u);
  ASSERT_TRUE(ServiceUntil([&] { return Lists(*second, host_id) && Lists(*second, third_id); }));
  // Two round trips through the host: the third player has the second's
  // answer to its greeting, sent before them.
  ASSERT_TRUE(EchoesBack(*second, third_id));
  ASSERT_TRUE(EchoesBack(*second, third_id));
  third.Stop();
  host.Kill();
  ASSERT_TRUE(ServiceUntil([&] { return !Lists(*second, host_id); }, 120000));
  auto numbered = [](uint32_t n) {
    std::vector<uint8_t> bytes(32000, uint8_t(n * 7));
    std::memcpy(bytes.data(), &n, sizeof n);
    return bytes;
  };
  const uint32_t tries = 2 * (platform::kMaxWaitingBytes / 32000);
  uint32_t accepted = 0;
  while (accepted < tries && second->Send(third_id, numbered(accepted).data(), 32000, true)) ++accepted;
  EXPECT_GT(accepted, 0u);
  EXPECT_LT(accepted, tries) << "sends past what may wait for the player were accepted";
  ServiceUntil([] { return false; }, 12000);
  third.Resume();
  uint32_t echoed = 0;
  platform::RArrivedMessage arrived;
  ServiceUntil(
      [&] {
        while (echoed < accepted && second->Receive(arrived)) {
          EXPECT_EQ(arrived.sender, third_id);
          if (arrived.data != numbered(echoed)) ADD_FAILURE() << "echo " << echoed << " differs";
          ++echoed;
        }
        return echoed == accepted;
      },
      300000);
  EXPECT_EQ(echoed, accepted) << "second lists " << Names(*second);
  EXPECT_TRUE(EchoesBack(*second, third_id)) << "second lists " << Names(*second);
  EXPECT_EQ(second->RemotePlayers().size(), 1u);
}

// A player that lost its host joins the next in line, which holds the join
// while it still has its host; once the host has dropped that player, the
// held join is refused, and the session goes on as it was.
TEST_F(UdpHostile, AHeldJoinIsRefusedOnceTheHostDropsThePlayer) {
  uint32_t host_id = 0, second_id = 0;
  auto host = Host(host_id);
  auto second = Member("second", second_id);
  CRawEnd late("127.0.0.1");
  ASSERT_TRUE(late.ok());
  ENetPeer* to_host = JoinByHand(late, "late", 3);
  ASSERT_NE(to_host, nullptr);
  const RControl welcome = *late.Last(to_host, EControl::kWelcome);
  const RControl list = *late.Last(to_host, EControl::kPlayers);
  auto next = std::find_if(list.players.begin(), list.players.end(),
                           [&](const platform::RPlayerEntry& p) { return p.id == second_id; });
  ASSERT_NE(next, list.players.end());
  ENetAddress target{next->address, next->port};
  ENetPeer* to_next = enet_host_connect(late.host(), &target, 2, 0);
  ASSERT_TRUE(late.PumpUntil([&] { return late.connected == 2; }));
  RControl join = Join(welcome.id, "late");
  join.secret = welcome.secret;
  late.Send(to_next, join);
  // The next in line has the join (acknowledged) and has serviced since.
  int rounds = 0;
  ASSERT_TRUE(late.PumpUntil([&] { return enet_list_empty(&to_next->sentReliableCommands) && ++rounds > 3; }));
  EXPECT_EQ(late.Last(to_next, EControl::kRefuse), nullptr) << "the join is held, not refused";
  RControl leave;
  leave.type = EControl::kLeave;
  late.Send(to_host, leave);
  EXPECT_TRUE(late.PumpUntil([&] { return late.Last(to_next, EControl::kRefuse) != nullptr; }));
  EXPECT_EQ(late.Last(to_next, EControl::kWelcome), nullptr);
  EXPECT_TRUE(Lists(*second, host_id) && !Lists(*second, welcome.id)) << "second lists " << Names(*second);
}

// Links that never join come from eight addresses, as many as the host has
// slots, and connect again whenever they are dropped: honest players still
// get in.
TEST_F(UdpHostile, IdleLinksFromManyAddressesLeaveRoomToJoin) {
  uint32_t host_id = 0;
  auto host = Host(host_id);
  std::vector<std::unique_ptr<CRawEnd>> idle;
  for (int a = 2; a < 10; ++a) {
    idle.push_back(std::make_unique<CRawEnd>(("127.0.0." + std::to_string(a)).c_str(), 8));
    if (!idle.back()->ok()) GTEST_SKIP() << "127.0.0." << a << " cannot be bound here";
    idle.back()->reconnect = true;
    for (int i = 0; i < 8; ++i) idle.back()->Connect(port_);
  }
  auto connected = [&] {
    int n = 0;
    for (auto& end_ : idle) n += end_->connected;
    return n;
  };
  // The attack goes on until its ends have made this many links in all.
  auto attack = [&](int links) {
    return ServiceUntil(
        [&] {
          for (auto& end_ : idle) end_->PumpUntil([] { return true; });
          return connected() >= links;
        },
        120000);
  };
  ASSERT_TRUE(attack(56)) << "the attack made its links";
  const int tries = 4;
  int joined = 0;
  for (int i = 0; i < tries; ++i) {
    joined += JoinsOnce("honest" + std::to_string(i));
    // Links dropped meanwhile connect again before the next player comes.
    ASSERT_TRUE(attack(connected() + 16));
  }
  std::printf("[ figure ] %d of %d honest joins during an attack of idle links from 8 addresses (%d links made)\n",
              joined, tries, connected());
  EXPECT_EQ(joined, tries);
}

// Two addresses keep all the room for links that have not joined taken,
// and connect again whenever one is dropped: the link dropped for a new one
// is always theirs, never that of a third address that has not joined yet.
TEST_F(UdpHostile, TheBusiestAddressGivesWayToNewLinks) {
  uint32_t host_id = 0;
  auto host = Host(host_id);
  CRawEnd slow("127.0.0.4", 1);
  if (!slow.ok()) GTEST_SKIP() << "127.0.0.4 cannot be bound here";
  slow.Connect(port_);
  ASSERT_TRUE(slow.PumpUntil([&] {
    platform::ServiceSessionLinks();
    return slow.connected == 1;
  }));
  std::vector<std::unique_ptr<CRawEnd>> flood;
  for (const char* ip : {"127.0.0.2", "127.0.0.3"}) {
    flood.push_back(std::make_unique<CRawEnd>(ip, 8));
    if (!flood.back()->ok()) GTEST_SKIP() << ip << " cannot be bound here";
    flood.back()->reconnect = true;
    for (int i = 0; i < 8; ++i) flood.back()->Connect(port_);
  }
  // The flood's links give way to its own new ones, twice the room over,
  // well within the time a link has to join.
  int dropped = 0;
  EXPECT_TRUE(ServiceUntil(
      [&] {
        for (auto& f : flood) f->PumpUntil([] { return true; });
        slow.PumpUntil([] { return true; });
        dropped = 0;
        for (auto& f : flood) dropped += f->disconnected;
        return dropped >= 32 || slow.disconnected != 0;
      },
      60000))
      << dropped << " of the flood's links gave way";
  EXPECT_EQ(slow.disconnected, 0);
}

// A sender that knows the host's and the next host's addresses (every member
// learns them from the player list) sends the next host the few bytes that
// end a link, from the host's address, for each of the link's four session
// numbers: nobody drops the host, and the session stays one.
TEST_F(UdpHostile, AForgedDisconnectDropsNoHost) {
  uint32_t host_id = 0, second_id = 0, third_id = 0;
  auto host = Host(host_id);
  auto second = Member("second", second_id);
  auto third = Member("third", third_id);
  ASSERT_TRUE(ServiceUntil([&] { return host->RemotePlayers().size() == 2 && Lists(*third, second_id); }));
  // The second player's link, where its own link to the host comes from.
  const int second_socket = [&] {
    for (int fd = 3; fd < 4096; ++fd) {
      sockaddr_in a{};
      socklen_t length = sizeof a;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) continue;
      if (ntohs(a.sin_port) != port_ && ntohs(a.sin_port) != 0 && fd != SocketOnPort(port_)) return fd;
    }
    return -1;
  }();
  ASSERT_GE(second_socket, 0);
  sockaddr_in second_address{};
  socklen_t length = sizeof second_address;
  getsockname(second_socket, reinterpret_cast<sockaddr*>(&second_address), &length);
  second_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int host_socket = SocketOnPort(port_);
  ASSERT_GE(host_socket, 0);
  for (int session = 0; session < 4; ++session) {
    // Header: the receiver's slot 0 with the session number and a sent
    // time; then a disconnect command with its data word.
    const uint16_t peer = uint16_t(0x8000 | session << 12);
    const uint8_t bytes[12] = {uint8_t(peer >> 8), uint8_t(peer), 0, 0, 4, 0xFF, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(sendto(host_socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&second_address),
                     sizeof second_address),
              ssize_t(sizeof bytes));
  }
  ServiceUntil([] { return false; }, 1500);
  EXPECT_TRUE(Lists(*second, host_id)) << "the next host dropped a live host";
  EXPECT_TRUE(Lists(*host, second_id));
  const uint8_t hello[] = {7};
  ASSERT_TRUE(second->Send(third_id, hello, 1, true));
  platform::RArrivedMessage arrived;
  ASSERT_TRUE(ServiceUntil([&] { return third->Receive(arrived); }));
  EXPECT_EQ(arrived.sender, second_id);
}

// Datagrams that are no packet of any link, more of them than one read of
// the socket takes, come before a player's message: one service of the host
// still reads the message.
TEST_F(UdpHostile, JunkDatagramsDoNotHoldBackAPlayersMessage) {
  uint32_t host_id = 0, guest_id = 0;
  auto host = Host(host_id);
  auto guest = Member("guest", guest_id);
  ASSERT_TRUE(ServiceUntil([&] { return Lists(*host, guest_id) && Lists(*guest, host_id); }));
  ServiceUntil([] { return false; }, 300);  // acknowledgements settle
  platform::RArrivedMessage arrived;
  while (host->Receive(arrived)) {
  }
  const int junk = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port_);
  const uint8_t noise[8] = {0xFF, 0xFF, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 400; ++i) sendto(junk, noise, sizeof noise, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(junk);
  const uint8_t hello[] = {1, 2};
  ASSERT_TRUE(guest->Send(host_id, hello, 2, true));
  host->Service();
  ASSERT_TRUE(host->Receive(arrived)) << "the message waits behind the junk";
  EXPECT_EQ(arrived.sender, guest_id);
}

// A search is a few bytes and its answer up to a kilobyte: one source gets
// only a few answers a second, however many searches it sends.
TEST_F(UdpHostile, SearchAnswersAreRationedPerSource) {
  game_.session_name = std::string(platform::kMaxSessionNameBytes, 's');
  uint32_t host_id = 0;
  auto host = Host(host_id);
  const int asker = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port_);
  RControl query;
  query.type = EControl::kFind;
  query.application = game_.application;
  std::vector<uint8_t> bytes = {'V', 'N', 'T', 'L', 'S', 'E', 'S', 'S'};
  const std::vector<uint8_t> control = platform::EncodeControl(query);
  bytes.insert(bytes.end(), control.begin(), control.end());
  for (int i = 0; i < 40; ++i) {
    sendto(asker, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    host->Service();
  }
  ServiceUntil([] { return false; }, 200);
  int answers = 0;
  uint8_t answer[2048];
  while (recv(asker, answer, sizeof answer, MSG_DONTWAIT) > 0) ++answers;
  close(asker);
  EXPECT_GE(answers, 1);
  EXPECT_LT(answers, 20) << "answered every search";
}

// ENet walks every piece each link of a host holds unsent whenever it sends
// (on every service and flush): the longest such queue the host's links had
// at any send while the test watched the host's own service. The two calls
// are taken over here and passed on to ENet's own.
thread_local bool watching_host = false;
size_t most_unsent_pieces = 0;

void WatchUnsentPieces(ENetHost* host) {
  if (!watching_host) return;
  for (size_t i = 0; i < host->peerCount; ++i)
    most_unsent_pieces = std::max(most_unsent_pieces, enet_list_size(&host->peers[i].outgoingCommands));
}

}  // namespace

extern "C" int enet_host_service(ENetHost* host, ENetEvent* event, enet_uint32 timeout) {
  static const auto real = reinterpret_cast<int (*)(ENetHost*, ENetEvent*, enet_uint32)>(
      dlsym(RTLD_NEXT, "enet_host_service"));
  WatchUnsentPieces(host);
  return real(host, event, timeout);
}

extern "C" void enet_host_flush(ENetHost* host) {
  static const auto real = reinterpret_cast<void (*)(ENetHost*)>(dlsym(RTLD_NEXT, "enet_host_flush"));
  WatchUnsentPieces(host);
  real(host);
}

namespace {

// Six members write the longest shared values as fast as their links take
// them while the host's game steps and sends an honest member one message a
// step: a step hands on only so much of the flood, so the host's messages
// come through between a bounded number of flood values, and the host keeps
// stepping (its rate is shown, not judged). Every send of the host walks the
// pieces its links hold unsent: those stay few whatever the flood, so the
// host's step stays short.
TEST_F(UdpHostile, FloodingMembersLeaveTheHostStepping) {
  uint32_t host_id = 0, honest_id = 0;
  auto host = Host(host_id);
  auto honest = Member("honest", honest_id);
  CRawEnd flood("127.0.0.1", 8);
  ASSERT_TRUE(flood.ok());
  std::vector<ENetPeer*> links;
  for (int i = 0; i < 6; ++i) {
    ENetPeer* link = flood.Connect(port_);
    ASSERT_TRUE(flood.PumpUntil([&] { return flood.connected == i + 1; }));
    flood.Send(link, Join(0, "flood" + std::to_string(i)));
    ASSERT_TRUE(flood.PumpUntil([&] { return flood.Last(link, EControl::kWelcome) != nullptr; }));
    links.push_back(link);
  }
  ASSERT_TRUE(ServiceUntil([&] { return honest->RemotePlayers().size() == 7; }));

  TMess value;
  value.kind = kMessShared;
  value.value = RValue(std::string(kMaxMessString, 'f'));
  RControl data;
  data.type = EControl::kData;
  EncodeMess(value, data.data);
  const std::vector<uint8_t> bytes = platform::EncodeControl(data);
  // The same steps without a flood, for comparison.
  const int64_t quiet_start = platform::MonotonicMicros();
  for (int i = 0; i < 40; ++i) {
    host->Service();
    honest->Service();
    platform::SleepMicros(1000);
  }
  const double quiet_rate = 40 / (double(platform::MonotonicMicros() - quiet_start) / 1e6);
  std::atomic<bool> stop = false;
  std::thread flooding([&] {
    ENetEvent event;
    while (!stop) {
      for (ENetPeer* link : links)
        if (enet_list_size(&link->outgoingCommands) < 64)
          SendRaw(link, bytes.data(), bytes.size());
      while (enet_host_service(flood.host(), &event, 1) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
  });
  // The host steps until the flood is well under way (at least 40 steps,
  // 200 flood values at the honest member), however slow
  // the machine makes that; then the flood ends and the host is serviced
  // until every mark it sent has arrived (the deadline only ends a hang).
  int steps = 0, sent = 0, marks = 0, flood_values = 0, flood_total = 0, most_between = 0;
  const int64_t start = platform::MonotonicMicros();
  int64_t stepped = 0;
  auto flooding_on = [&] { return steps < 40 || flood_total < 200; };
  most_unsent_pieces = 0;
  while ((stepped == 0 || marks < sent) && platform::MonotonicMicros() - start < 240000000) {
    watching_host = true;
    host->Service();
    watching_host = false;
    if (stepped == 0) {
      ++steps;
      TMess mark;
      mark.kind = kMessUser;
      mark.id = sent;
      std::vector<uint8_t> wire;
      EncodeMess(mark, wire);
      if (host->Send(honest_id, wire.data(), wire.size(), true)) ++sent;
      if (!flooding_on()) {
        stepped = platform::MonotonicMicros() - start;
        stop = true;
      }
    }
    honest->Service();
    platform::RArrivedMessage arrived;
    while (honest->Receive(arrived)) {
      if (arrived.sender != host_id) {
        ++flood_values;
        ++flood_total;
        continue;
      }
      most_between = std::max(most_between, flood_values);
      flood_values = 0;
      ++marks;
    }
    platform::SleepMicros(1000);
  }
  const double seconds = double(stepped) / 1e6;
  stop = true;
  flooding.join();
  std::printf("[ figure ] host: %d steps in %.1f s with 6 flooding members (%.1f steps/s); %d of %d marks arrived\n",
              steps, seconds, seconds > 0 ? steps / seconds : 0.0, marks, sent);
  std::printf("[ figure ] host without a flood: %.1f steps/s; at most %zu pieces unsent on a link of the host\n",
              quiet_rate, most_unsent_pieces);
  EXPECT_NE(stepped, 0) << "the flood never got under way";
  EXPECT_EQ(marks, sent);
  EXPECT_LE(most_between, 64) << "flood values handed on in one step of the host";
  EXPECT_EQ(host->Dropped(), 0u) << "the flood waits in its links; nothing it sent is dropped";
  // ENet holds about 256 KB of a link's sends at a time, some 190 pieces of
  // the longest messages; all that a link may hold (2 MB) would be 1,500.
  EXPECT_LE(most_unsent_pieces, 400u) << "pieces one of the host's links held unsent at a send";
}

}  // namespace

// Two addresses keep asking for links and never finish a handshake, as fast
// as the host frees the slots those hold: honest players still get in.
TEST_F(UdpHostile, HalfOpenLinksFromTwoAddressesLeaveRoomToJoin) {
  uint32_t host_id = 0;
  auto host = Host(host_id);
  CHalfOpenFlood flood({"127.0.0.2", "127.0.0.3"}, port_);
  if (!flood.unbound().empty()) GTEST_SKIP() << flood.unbound() << " cannot be bound here";
  ASSERT_GE(SocketOnPort(port_), 0);
  flood.Start(SocketOnPort(port_));
  ASSERT_TRUE(ServiceUntil([&] { return flood.asked() >= 200; }, 120000)) << "the flood asked for its links";
  const int tries = 3;
  int joined = 0;
  for (int i = 0; i < tries; ++i) joined += JoinsOnce("honest" + std::to_string(i));
  flood.Stop();
  EXPECT_EQ(joined, tries) << "honest joins while half-open links took the slots";
}

// Addresses enough to take every slot of the host each keep their share of
// handshakes open: only the room all of them together may hold leaves a
// player from another address a slot, every time.
TEST_F(UdpHostile, HalfOpenLinksFromManyAddressesLeaveRoomToJoin) {
  uint32_t host_id = 0;
  auto host = Host(host_id);
  std::vector<std::string> ips;
  for (int a = 2; a < 10; ++a) ips.push_back("127.0.0." + std::to_string(a));
  CHalfOpenFlood flood(ips, port_);
  if (!flood.unbound().empty()) GTEST_SKIP() << flood.unbound() << " cannot be bound here";
  ASSERT_GE(SocketOnPort(port_), 0);
  flood.Start(SocketOnPort(port_));
  ASSERT_TRUE(ServiceUntil([&] { return flood.asked() >= 1000; }, 120000)) << "the flood asked for its links";
  const int tries = 3;
  int joined = 0;
  for (int i = 0; i < tries; ++i) joined += JoinsOnce("honest" + std::to_string(i));
  flood.Stop();
  std::printf("[ figure ] %d of %d honest joins beside half-open links from %zu addresses (%d asked for)\n", joined,
              tries, ips.size(), flood.asked());
  EXPECT_EQ(joined, tries) << "honest joins while half-open links took the slots";
}

// A player joins and leaves again and again, under a new id each time, while
// another member stays: what the member keeps about players does not grow
// with every player that has ever come and gone.
TEST_F(UdpHostile, PlayersThatComeAndGoLeaveNothingBehind) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  CRawEnd churn("127.0.0.1");
  ASSERT_TRUE(churn.ok());
  auto come_and_go = [&](int times) {
    for (int i = 0; i < times; ++i) {
      ENetPeer* link = churn.Connect(port_);
      const int disconnected = churn.disconnected;
      if (!churn.PumpUntil([&] { return link->state == ENET_PEER_STATE_CONNECTED; })) return false;
      churn.Send(link, Join(0, "churn"));
      if (!churn.PumpUntil([&] { return churn.Last(link, EControl::kWelcome) != nullptr; })) return false;
      const uint32_t id = churn.Last(link, EControl::kWelcome)->id;
      if (!churn.PumpUntil([&] { return Lists(*member, id); })) return false;
      enet_peer_disconnect(link, 0);
      if (!churn.PumpUntil([&] { return churn.disconnected > disconnected && !Lists(*member, id); })) return false;
      churn.received.clear();
    }
    return true;
  };
  ASSERT_TRUE(come_and_go(50));
  const size_t before = HeapInUse();
  ASSERT_TRUE(come_and_go(400));
  const size_t after = HeapInUse();
  EXPECT_LT(after > before ? after - before : 0, size_t(16) << 10) << "bytes kept after 400 players came and went";
  EXPECT_TRUE(Lists(*member, host_id));
}

// Only a listed player at its address that shows its own secret may tell
// the host it was replaced: the notice with another secret ends nothing;
// with the player's own it ends the session.
TEST_F(UdpHostile, AReplacedNoticeCountsOnlyWithThePlayersSecret) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  CRawEnd raw("127.0.0.1");
  ASSERT_TRUE(raw.ok());
  ENetPeer* link = JoinByHand(raw, "raw", 3);
  ASSERT_NE(link, nullptr);
  const RControl welcome = *raw.Last(link, EControl::kWelcome);
  auto tell = [&](const platform::RPlayerSecret& secret) {
    RControl replaced;
    replaced.type = EControl::kReplaced;
    replaced.instance = found_.instance;
    replaced.id = welcome.id;
    replaced.secret = secret;
    std::vector<uint8_t> bytes = {'V', 'N', 'T', 'L', 'S', 'E', 'S', 'S'};
    const std::vector<uint8_t> body = platform::EncodeControl(replaced);
    bytes.insert(bytes.end(), body.begin(), body.end());
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port_;
    ENetBuffer buffer{bytes.data(), bytes.size()};
    enet_socket_send(raw.host()->socket, &to, &buffer, 1);
  };
  platform::RPlayerSecret forged = welcome.secret;
  forged[0] ^= 1;
  tell(forged);
  raw.PumpUntil([] { return false; }, 1000);
  EXPECT_FALSE(host->SessionEnded()) << "a notice without the player's secret ended the session";
  EXPECT_TRUE(Lists(*member, host_id));
  tell(welcome.secret);
  EXPECT_TRUE(raw.PumpUntil([&] { return host->SessionEnded(); }, 10000));
}

// A member cannot acknowledge for another: the host stamps every
// acknowledgement it relays with the player whose link it came on, so a
// forged one leaves the sender's window to a player that does not read
// full.
TEST_F(UdpHostile, AnAcknowledgementSpeaksOnlyForItsSender) {
  uint32_t host_id = 0, sender_id = 0, idle_id = 0;
  auto host = Host(host_id);
  auto sender = Member("sender", sender_id);
  auto idle = Member("idle", idle_id);
  CRawEnd raw("127.0.0.1");
  ASSERT_TRUE(raw.ok());
  ENetPeer* link = JoinByHand(raw, "raw", 4);
  ASSERT_NE(link, nullptr);
  const uint8_t byte[] = {1};
  uint32_t accepted = 0;
  ASSERT_TRUE(ServiceUntil([&] {
    while (sender->Send(idle_id, byte, 1, true)) ++accepted;
    return accepted >= platform::kMaxWindowMessages;
  }));
  ServiceUntil([] { return false; }, 500);
  EXPECT_FALSE(sender->Send(idle_id, byte, 1, true)) << "the window to a player that does not read is full";
  RControl ack;
  ack.type = EControl::kAck;
  ack.id = idle_id;
  ack.to = sender_id;
  ack.seq = accepted;
  raw.Send(link, ack);
  raw.PumpUntil([] { return false; }, 1000);
  EXPECT_FALSE(sender->Send(idle_id, byte, 1, true)) << "an acknowledgement in the idle player's name was believed";
}

namespace {

// A tagged lone datagram of our protocol, as a search or a greeting goes.
std::vector<uint8_t> LoneWord(const RControl& control) {
  std::vector<uint8_t> bytes = {'V', 'N', 'T', 'L', 'S', 'E', 'S', 'S'};
  const std::vector<uint8_t> body = platform::EncodeControl(control);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

uint16_t ListedPort(const RControl& list, uint32_t id) {
  for (const platform::RPlayerEntry& p : list.players)
    if (p.id == id) return p.port;
  return 0;
}

// Sends a UDP datagram with a source port of our choosing on the loopback
// address, as any machine of the network can forge one; false when this
// process may not (no raw sockets).
bool SendForged(uint16_t from_port, uint16_t to_port, const std::vector<uint8_t>& payload) {
  const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
  if (fd < 0) return false;
  // The kernel writes the IP header; the UDP header is ours, its checksum 0
  // (none, which IPv4 allows).
  std::vector<uint8_t> packet(8 + payload.size());
  const uint16_t length = uint16_t(packet.size());
  const uint16_t fields[] = {htons(from_port), htons(to_port), htons(length), 0};
  std::memcpy(packet.data(), fields, sizeof fields);
  std::memcpy(packet.data() + 8, payload.data(), payload.size());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool sent = sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                    ssize_t(packet.size());
  close(fd);
  return sent;
}

}  // namespace

// A player that joined as any player may says, from its own listed address,
// that it hosts the session now, at the next generation and at the last one
// before the count wraps: the host hears its members and stays host, the
// member stays with it, and every send of both is still taken and arrives.
TEST_F(UdpHostile, AnInsidersClaimToHostMovesNobody) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  CRawEnd insider("127.0.0.1");
  ASSERT_TRUE(insider.ok());
  ENetPeer* link = JoinByHand(insider, "insider", 3);
  ASSERT_NE(link, nullptr);
  const RControl welcome = *insider.Last(link, EControl::kWelcome);
  const RControl list = *insider.Last(link, EControl::kPlayers);
  const uint16_t member_port = ListedPort(list, member_id);
  ASSERT_NE(member_port, 0);
  for (const uint32_t generation : {list.generation + 1, 0xFFFFFFFFu}) {
    RControl claim;
    claim.type = EControl::kHosting;
    claim.instance = found_.instance;
    claim.id = welcome.id;
    claim.generation = generation;
    const std::vector<uint8_t> bytes = LoneWord(claim);
    for (const uint16_t port : {port_, member_port}) {
      ENetAddress to{};
      enet_address_set_host_ip(&to, "127.0.0.1");
      to.port = port;
      ENetBuffer buffer{const_cast<uint8_t*>(bytes.data()), bytes.size()};
      enet_socket_send(insider.host()->socket, &to, &buffer, 1);
    }
    insider.PumpUntil([] { return false; }, 1500);
    EXPECT_FALSE(host->SessionEnded()) << "generation " << generation;
    EXPECT_FALSE(member->SessionEnded()) << "generation " << generation;
    EXPECT_TRUE(Lists(*member, host_id)) << "the member lists " << Names(*member);
    const uint8_t word[] = {7, uint8_t(generation)};
    ASSERT_TRUE(member->Send(host_id, word, sizeof word, true)) << "a send was refused after the claim";
    ASSERT_TRUE(host->Send(member_id, word, sizeof word, true)) << "a send was refused after the claim";
    platform::RArrivedMessage at_host, at_member;
    bool host_got = false, member_got = false;
    EXPECT_TRUE(ServiceUntil([&] {
      host_got = host_got || (host->Receive(at_host) && at_host.sender == member_id);
      member_got = member_got || (member->Receive(at_member) && at_member.sender == host_id);
      return host_got && member_got;
    }, 10000)) << "generation " << generation;
  }
}

// The same claim with a member's address forged as its source: nothing
// moves, the host keeps its session and its players.
TEST_F(UdpHostile, AClaimFromAForgedSourceMovesNobody) {
  uint32_t host_id = 0, member_id = 0;
  auto host = Host(host_id);
  auto member = Member("member", member_id);
  CRawEnd observer("127.0.0.1");
  ASSERT_TRUE(observer.ok());
  ENetPeer* link = JoinByHand(observer, "observer", 3);
  ASSERT_NE(link, nullptr);
  const RControl list = *observer.Last(link, EControl::kPlayers);
  const uint16_t member_port = ListedPort(list, member_id);
  ASSERT_NE(member_port, 0);
  RControl claim;
  claim.type = EControl::kHosting;
  claim.instance = found_.instance;
  claim.id = member_id;
  claim.generation = list.generation + 1;
  if (!SendForged(member_port, port_, LoneWord(claim))) GTEST_SKIP() << "no raw sockets here to forge a source";
  for (int i = 0; i < 200; ++i) SendForged(member_port, port_, LoneWord(claim));
  observer.PumpUntil([] { return false; }, 1500);
  EXPECT_FALSE(host->SessionEnded());
  EXPECT_FALSE(member->SessionEnded());
  EXPECT_TRUE(Lists(*host, member_id)) << "the host lists " << Names(*host);
  EXPECT_TRUE(Lists(*member, host_id)) << "the member lists " << Names(*member);
  const uint8_t word[] = {5};
  EXPECT_TRUE(member->Send(host_id, word, 1, true)) << "a send was refused after the forged claim";
  EXPECT_TRUE(host->Send(member_id, word, 1, true)) << "a send was refused after the forged claim";
}
