// Which link gives way when the room a host keeps for links that have not
// joined (or not finished their handshake) is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A link of those the room holds, as the room sees it: where it comes from,
// since when it is there, and whether it may be dropped for a new one.
struct RLinkAge {
  uint32_t address = 0;
  int64_t since = 0;
  bool may_go = true;
};

// The link to drop so a new one has room: the oldest that may go of the
// address holding the most, so a flood from a few addresses gives way before
// anyone else does, and a link of that address that is about to join keeps
// its time. The index into links; -1 when none may go.
ptrdiff_t OldestOfBusiestAddress(const std::vector<RLinkAge>& links);

}  // namespace platform
