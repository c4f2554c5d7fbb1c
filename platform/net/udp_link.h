// Datagrams over one UDP socket, through ENet's socket calls: the link layer
// the session's state machine speaks over. An address is the IPv4 address
// (as the socket calls keep it) and the port in one number, so the machine
// can compare and store addresses without knowing sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Longest datagram read or sent; a longer one that arrives is read as none.
constexpr size_t kMaxDatagramBytes = 65507;

uint64_t PackAddress(uint32_t host, uint16_t port);
uint16_t PortOf(uint64_t address);
// The address's host as dotted text ("127.0.0.1").
std::string HostTextOf(uint64_t address);
// Looks the host name up; false when it does not resolve.
bool ResolveAddress(const std::string& host, uint16_t port, uint64_t& out);
// The address that reaches every machine of the local network at the port.
uint64_t BroadcastAddress(uint16_t port);

class CUdpLink {
 public:
  CUdpLink() = default;
  ~CUdpLink() { Close(); }
  CUdpLink(const CUdpLink&) = delete;
  CUdpLink& operator=(const CUdpLink&) = delete;

  // Binds a non-blocking socket to the port on every interface (0: any free
  // port); false when the port is taken or no socket can be had.
  bool Open(uint16_t port, bool broadcast = false);
  void Close();
  bool IsOpen() const { return socket_ >= 0; }
  uint16_t port() const { return port_; }
  // Hands the datagram to the system; false when it was not taken (the
  // socket's buffer is full, the address cannot be reached).
  bool SendTo(uint64_t to, const uint8_t* bytes, size_t size);
  // Reads the next waiting datagram into the buffer (at least
  // kMaxDatagramBytes); false when none waits. Errors the socket holds (an
  // earlier send refused) are skipped.
  bool Read(uint64_t& from, uint8_t* buffer, size_t& size);
  // Waits at most the time for a datagram to read.
  void Wait(int millis);

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
};

}  // namespace platform
