// The system's session services, one per kind of link, and the list of open
// ones that ServiceSessionLinks walks. Used by net_session.cpp only.
#pragma once

#include <memory>
#include <string>

#include "platform/net/net_session.h"

namespace platform {

// Our session protocol over UDP (reliable ordered and unreliable channels).
// Null when the host name cannot be resolved.
std::unique_ptr<CSessionService> OpenUdpService(const std::string& host, uint16_t port);
// Our session protocol over a terminal device; null when the device or its
// settings cannot be had.
std::unique_ptr<CSessionService> OpenSerialService(const RSerialSettings& settings);

void AddServicedLink(CSessionService* service);
void RemoveServicedLink(CSessionService* service);
// Services every open link but the one that waits (a search or a join that
// blocks), so that sessions of the same process still answer it.
void ServiceOtherLinks(CSessionService* waiting);

}  // namespace platform
