/*
 * Walks the system's interface list once, keeping the first up IPv4 address of a non-loopback
 * interface and the first loopback one, and returns the former when there is one.
 */
#include "platform/net/net_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {

std::string LocalIpAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string outside, loopback;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const in_addr& address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
    // An address that cannot be formatted is skipped, so an empty text is never kept.
    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) continue;
    if (a->ifa_flags & IFF_LOOPBACK) {
      if (loopback.empty()) loopback = text;
    } else if (outside.empty()) {
      outside = text;
    }
  }
  freeifaddrs(list);
  return outside.empty() ? loopback : outside;
}

}  // namespace platform
