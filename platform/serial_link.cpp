// Serial links: not available on this system yet, so a serial connection
// fails as a missing device would.
#include "platform/net_links.h"

namespace platform {

std::unique_ptr<CSessionService> OpenSerialService(const RSerialSettings&) { return nullptr; }

}  // namespace platform
