#include "platform/net/udp_link.h"

#include <enet/enet.h>

#include <sys/socket.h>

namespace platform {

namespace {

// The socket buffers: a burst of a few windows of the longest messages is
// held rather than dropped while the game is in a step.
constexpr int kSocketBufferBytes = 4 << 20;

bool EnsureEnet() {
  static const bool ready = enet_initialize() == 0;
  return ready;
}

ENetAddress Unpack(uint64_t address) { return ENetAddress{enet_uint32(address >> 16), enet_uint16(address)}; }

void EnlargeBuffers(ENetSocket socket) {
  const int bytes = kSocketBufferBytes;
  if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  if (setsockopt(socket, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes) != 0)
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

}  // namespace

uint64_t PackAddress(uint32_t host, uint16_t port) { return uint64_t(host) << 16 | port; }

uint16_t PortOf(uint64_t address) { return uint16_t(address); }

std::string HostTextOf(uint64_t address) {
  const ENetAddress a = Unpack(address);
  char text[64] = {};
  if (enet_address_get_host_ip(&a, text, sizeof text) != 0) return {};
  return text;
}

bool ResolveAddress(const std::string& host, uint16_t port, uint64_t& out) {
  if (!EnsureEnet()) return false;
  ENetAddress a{0, port};
  if (enet_address_set_host(&a, host.c_str()) != 0) return false;
  out = PackAddress(a.host, port);
  return true;
}

uint64_t BroadcastAddress(uint16_t port) { return PackAddress(ENET_HOST_BROADCAST, port); }

bool CUdpLink::Open(uint16_t port, bool broadcast) {
  Close();
  if (!EnsureEnet()) return false;
  ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (socket == ENET_SOCKET_NULL) return false;
  ENetAddress address{ENET_HOST_ANY, port};
  ENetAddress bound{};
  if (enet_socket_bind(socket, &address) != 0 || enet_socket_get_address(socket, &bound) != 0) {
    enet_socket_destroy(socket);
    return false;
  }
  enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
  if (broadcast) enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
  EnlargeBuffers(socket);
  socket_ = socket;
  port_ = bound.port;
  return true;
}

void CUdpLink::Close() {
  if (socket_ >= 0) enet_socket_destroy(socket_);
  socket_ = -1;
  port_ = 0;
}

bool CUdpLink::SendTo(uint64_t to, const uint8_t* bytes, size_t size) {
  if (socket_ < 0 || size > kMaxDatagramBytes) return false;
  const ENetAddress address = Unpack(to);
  ENetBuffer buffer{const_cast<uint8_t*>(bytes), size};
  return enet_socket_send(socket_, &address, &buffer, 1) == int(size);
}

bool CUdpLink::Read(uint64_t& from, uint8_t* buffer, size_t& size) {
  if (socket_ < 0) return false;
  // An error the socket holds (an earlier datagram refused) or a datagram
  // too long to read counts as nothing; a few are skipped, then the read
  // ends so a flood of them cannot hold the caller.
  for (int tries = 0; tries < 16; ++tries) {
    ENetAddress address{};
    ENetBuffer in{buffer, kMaxDatagramBytes};
    const int n = enet_socket_receive(socket_, &address, &in, 1);
    if (n == 0) return false;
    if (n < 0) continue;
    from = PackAddress(address.host, address.port);
    size = size_t(n);
    return true;
  }
  return false;
}

void CUdpLink::Wait(int millis) {
  if (socket_ < 0 || millis <= 0) return;
  enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
  enet_socket_wait(socket_, &condition, enet_uint32(millis));
}

}  // namespace platform
