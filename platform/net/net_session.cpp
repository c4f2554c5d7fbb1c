// The provider the multiplayer layer opens its services from, and the list
// of open system services the event pump keeps alive.
#include "platform/net/net_session.h"

#include <algorithm>

#include "platform/net/net_links.h"

namespace platform {

namespace {

class CSystemProvider : public CSessionProvider {
 public:
  std::unique_ptr<CSessionService> OpenTcpIp(const std::string& host, uint16_t port) override {
    return OpenUdpService(host, port);
  }
  std::unique_ptr<CSessionService> OpenSerial(const RSerialSettings& settings) override {
    return OpenSerialService(settings);
  }
};

// The providers: the system's and the one a test plugged in its place (null:
// the system's). Plugs, not run-time state: a game never changes them, so
// nothing resets them.
struct NetSessionState {
  CSystemProvider system;
  CSessionProvider* plugged = nullptr;
};
NetSessionState g_net_session;

// The services now open. Made on first use and never freed, as a service may
// close itself while the process ends, after file-scope objects are gone.
std::vector<CSessionService*>& OpenServices() {
  static auto* services = new std::vector<CSessionService*>;
  return *services;
}

}  // namespace

CSessionProvider& SessionProvider() {
  return g_net_session.plugged != nullptr ? *g_net_session.plugged : g_net_session.system;
}

void SetSessionProvider(CSessionProvider* provider) { g_net_session.plugged = provider; }

void AddServicedLink(CSessionService* service) { OpenServices().push_back(service); }

void RemoveServicedLink(CSessionService* service) { std::erase(OpenServices(), service); }

void ServiceOtherLinks(CSessionService* waiting) {
  const std::vector<CSessionService*> services = OpenServices();
  for (CSessionService* s : services)
    if (s != waiting) s->Service();
}

void ServiceSessionLinks() {
  // A copy: servicing never opens or closes services, but stays safe if it did.
  const std::vector<CSessionService*> services = OpenServices();
  for (CSessionService* s : services) s->Service();
}

}  // namespace platform
