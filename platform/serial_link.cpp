#include "platform/net_links.h"

namespace platform {

std::unique_ptr<CSessionService> OpenSerialService(const RSerialSettings&) { return nullptr; }

}  // namespace platform
