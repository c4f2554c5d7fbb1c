// The machine's own network address, as other machines reach it.
#pragma once

#include <string>

namespace platform {

// The first IPv4 address of an interface that is up and not the loopback,
// else the loopback address, else "" (dotted decimal).
std::string LocalIpAddress();

}  // namespace platform
