// The provider the multiplayer layer opens its services from, and the list
// of open system services the event pump keeps alive.
#include "platform/net_session.h"

#include <algorithm>

#include "platform/net_links.h"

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

CSessionProvider* g_provider = nullptr;

std::vector<CSessionService*>& OpenServices() {
  static auto* services = new std::vector<CSessionService*>;
  return *services;
}

}  // namespace

CSessionProvider& SessionProvider() {
  static CSystemProvider system;
  return g_provider != nullptr ? *g_provider : system;
}

void SetSessionProvider(CSessionProvider* provider) { g_provider = provider; }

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
