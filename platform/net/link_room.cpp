/*
 * Counts the links of each address, then, among the links that may go, picks the one whose address
 * has the highest count, breaking ties by the earliest since.
 */
#include "platform/net/link_room.h"

#include <map>

namespace platform {

ptrdiff_t OldestOfBusiestAddress(const std::vector<RLinkAge>& links) {
  std::map<uint32_t, size_t> per_address;
  for (const RLinkAge& l : links) ++per_address[l.address];
  ptrdiff_t pick = -1;
  size_t most = 0;
  for (size_t i = 0; i < links.size(); ++i) {
    const RLinkAge& l = links[i];
    if (!l.may_go) continue;
    const size_t n = per_address[l.address];
    // While pick is still -1, n is at least one, so n > most holds and links[-1] is never read.
    if (n > most || (n == most && l.since < links[size_t(pick)].since)) {
      most = n;
      pick = ptrdiff_t(i);
    }
  }
  return pick;
}

}  // namespace platform
