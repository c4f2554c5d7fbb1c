// The choice of the link that gives way when a host's room for links that
// have not joined is full.
#include <gtest/gtest.h>

#include "platform/net/link_room.h"

namespace {

using platform::OldestOfBusiestAddress;
using platform::RLinkAge;

// The address holding the most links gives way with its oldest one, wherever
// that stands in the list; links that may not go never do.
TEST(LinkRoom, TheBusiestAddressGivesWayWithItsOldestLink) {
  struct RCase {
    const char* what;
    std::vector<RLinkAge> links;
    ptrdiff_t expected;
  };
  const RCase cases[] = {
      {"oldest first", {{2, 10, true}, {2, 30, true}, {2, 20, true}, {3, 5, true}}, 0},
      {"oldest last", {{2, 30, true}, {2, 20, true}, {3, 5, true}, {2, 10, true}}, 3},
      {"oldest in the middle", {{2, 30, true}, {2, 10, true}, {2, 20, true}, {3, 1, true}, {3, 2, true}}, 1},
      // The busier address gives way even though a quieter one holds an
      // older link.
      {"older elsewhere", {{4, 1, true}, {2, 40, true}, {2, 50, true}}, 1},
      // Its oldest may not go (a held join): its next oldest goes.
      {"oldest held", {{2, 10, false}, {2, 40, true}, {2, 20, true}, {3, 1, true}}, 2},
      {"none may go", {{2, 10, false}, {3, 1, false}}, -1},
      {"empty", {}, -1},
  };
  for (const RCase& c : cases) EXPECT_EQ(OldestOfBusiestAddress(c.links), c.expected) << c.what;
}

}  // namespace
