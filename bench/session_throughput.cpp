// Guaranteed messages of the longest size over the UDP session service on
// the loopback address, host -> member and member -> host, in MB/s: the
// sender sends as fast as its link takes (a send the link refuses is made
// again after the next service) and the receiver takes everything each
// round. The baseline, measured in the same run, is two bare ENet hosts
// passing packets of the same size on reliable channel 0 with the same
// loop, and two bare UDP sockets (the sockets the session runs over)
// passing datagrams of that size with at most 64 in flight: what the session
// layer adds on top of the transport it uses.
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/net/udp_link.h"

namespace {

// A UDP port nothing uses now: the one the system gives a socket bound to
// port 0.
uint16_t FreeUdpPort() {
  if (enet_initialize() != 0) return 0;
  ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ENetAddress address{ENET_HOST_ANY, 0};
  uint16_t port = 0;
  if (socket != ENET_SOCKET_NULL && enet_socket_bind(socket, &address) == 0 &&
      enet_socket_get_address(socket, &address) == 0)
    port = address.port;
  if (socket != ENET_SOCKET_NULL) enet_socket_destroy(socket);
  return port;
}

constexpr size_t kMessageBytes = 32000;
constexpr int kMessagesPerRound = 64;

struct RSession {
  std::unique_ptr<platform::CSessionService> host, member;
  uint32_t host_id = 0, member_id = 0;
  bool ok = false;
};

RSession OpenSession() {
  RSession s;
  const uint16_t port = FreeUdpPort();
  platform::RSessionRequest request;
  request.application = {4, 2};
  request.session_name = "bench";
  request.player_name = "host";
  s.host = platform::SessionProvider().OpenTcpIp("", port);
  s.member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  if (!s.host || !s.member || !s.host->CreateSession(request, s.host_id)) return s;
  const auto found = s.member->FindSessions(request.application);
  request.player_name = "member";
  if (found.empty() || !s.member->JoinSession(found[0], request, s.member_id)) return s;
  for (int i = 0; i < 1000 && s.host->RemotePlayers().empty(); ++i) {
    s.host->Service();
    s.member->Service();
  }
  s.ok = !s.host->RemotePlayers().empty();
  return s;
}

// Moves one round of messages from sender to receiver, all of them taken.
void Transfer(platform::CSessionService& sender, uint32_t to, platform::CSessionService& receiver) {
  const std::vector<uint8_t> bytes(kMessageBytes, 'm');
  int sent = 0, received = 0;
  platform::RArrivedMessage arrived;
  while (received < kMessagesPerRound) {
    while (sent < kMessagesPerRound && sender.Send(to, bytes.data(), bytes.size(), true)) ++sent;
    sender.Service();
    receiver.Service();
    while (receiver.Receive(arrived)) ++received;
  }
}

void BM_SessionHostToMember(benchmark::State& state) {
  RSession s = OpenSession();
  if (!s.ok) {
    state.SkipWithError("no session on the loopback address");
    return;
  }
  for (auto _ : state) Transfer(*s.host, s.member_id, *s.member);
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessagesPerRound * kMessageBytes);
}
BENCHMARK(BM_SessionHostToMember)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionMemberToHost(benchmark::State& state) {
  RSession s = OpenSession();
  if (!s.ok) {
    state.SkipWithError("no session on the loopback address");
    return;
  }
  for (auto _ : state) Transfer(*s.member, s.host_id, *s.host);
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessagesPerRound * kMessageBytes);
}
BENCHMARK(BM_SessionMemberToHost)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: bare ENet, the same packets and loop. The sender keeps as
// many packets queued as the session's link may hold.
void BM_BareEnetBaseline(benchmark::State& state) {
  if (enet_initialize() != 0) {
    state.SkipWithError("ENet does not start");
    return;
  }
  ENetAddress address{ENET_HOST_ANY, FreeUdpPort()};
  ENetHost* server = enet_host_create(&address, 1, 2, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
  if (server == nullptr || client == nullptr) {
    state.SkipWithError("no ENet hosts");
    return;
  }
  enet_address_set_host_ip(&address, "127.0.0.1");
  ENetPeer* link = enet_host_connect(client, &address, 2, 0);
  ENetEvent event;
  bool connected = false;
  for (int i = 0; i < 1000 && !connected; ++i) {
    enet_host_service(server, &event, 1);
    if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
  }
  const std::vector<uint8_t> bytes(kMessageBytes, 'm');
  for (auto _ : state) {
    int sent = 0, received = 0;
    while (received < kMessagesPerRound) {
      while (sent < kMessagesPerRound && sent - received < 64) {
        enet_peer_send(link, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        ++sent;
      }
      enet_host_service(client, &event, 0);
      while (enet_host_service(server, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_packet_destroy(event.packet);
          ++received;
        }
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessagesPerRound * kMessageBytes);
  enet_host_destroy(client);
  enet_host_destroy(server);
}
BENCHMARK(BM_BareEnetBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline of the sockets themselves: datagrams of the same size, at
// most 64 in flight, nothing numbered, acknowledged or coded.
void BM_BareUdpBaseline(benchmark::State& state) {
  platform::CUdpLink sender, receiver;
  uint64_t to = 0;
  if (!sender.Open(0) || !receiver.Open(0) || !platform::ResolveAddress("127.0.0.1", receiver.port(), to)) {
    state.SkipWithError("no UDP sockets");
    return;
  }
  const std::vector<uint8_t> bytes(kMessageBytes, 'm');
  std::vector<uint8_t> in(platform::kMaxDatagramBytes);
  uint64_t from = 0;
  size_t size = 0;
  int64_t lost = 0;
  for (auto _ : state) {
    int sent = 0, received = 0;
    while (received < kMessagesPerRound) {
      while (sent < kMessagesPerRound && sent - received < 64 && sender.SendTo(to, bytes.data(), bytes.size())) ++sent;
      bool any = false;
      while (receiver.Read(from, in.data(), size)) {
        ++received;
        any = true;
      }
      // A datagram the system dropped is counted and not waited for.
      if (!any && sent == kMessagesPerRound) {
        receiver.Wait(10);
        if (!receiver.Read(from, in.data(), size)) {
          lost += sent - received;
          break;
        }
        ++received;
      }
    }
  }
  state.counters["lost"] = double(lost);
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessagesPerRound * kMessageBytes);
}
BENCHMARK(BM_BareUdpBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
#else
int main() { return 0; }
#endif
