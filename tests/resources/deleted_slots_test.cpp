// A resource added and deleted at run time keeps its index for good (ids are
// never given again), but its slot keeps only a few bytes: measured with
// the address sanitizer's count of the bytes allocated.
#include <functional>

#include "core/events/retired_code.h"
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/object_table.h"
#include "core/resources/path_table.h"
#include "core/resources/resource_table.h"
#include "core/resources/sprite_table.h"
#include "core/resources/timeline_table.h"
#include "tests/support/fixtures/world_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNNER_COUNTS_ALLOCATIONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RUNNER_COUNTS_ALLOCATIONS 1
#endif

#ifdef RUNNER_COUNTS_ALLOCATIONS
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using DeletedSlots = WorldTest;

struct RChurn {
  const char* what;
  std::function<int32_t()> add;
  std::function<bool(int32_t)> remove;
};

TEST_F(DeletedSlots, KeepAFewBytesEach) {
#ifndef RUNNER_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "needs the address sanitizer's count of allocated bytes";
#else
  const RChurn churns[] = {
      {"sprite", AddEmptySprite, DeleteSprite},
      {"background", AddEmptyBackground, DeleteBackground},
      {"path", AddPath, DeletePath},
      {"time line", AddTimeLine, DeleteTimeLine},
      {"object", AddObject, DeleteObject},
  };
  constexpr int32_t kRounds = 20000;
  for (const RChurn& c : churns) {
    auto round = [&] {
      EXPECT_TRUE(c.remove(c.add())) << c.what;
      FreeRetiredCode();
    };
    round();  // whatever is made once
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int32_t i = 0; i < kRounds; ++i) round();
    const size_t after = __sanitizer_get_current_allocated_bytes();
    // A pointer a slot, and at most as much again of the array's room to grow.
    EXPECT_LE(double(after) - double(before), 16.0 * kRounds) << c.what;
  }
  BackgroundTable().Clear();
  ClearTimeLines();
#endif
}

// A lookup by name finds the first existing slot that holds the name, through
// additions, replacements, deletions and the table's own resizing.
TEST(ResourceTableNames, FindGivesTheFirstExistingSlotOfTheName) {
  CResourceTable<int> table;
  auto item = [](int v) { return std::make_unique<int>(v); };
  EXPECT_EQ(table.Append(item(0), "a"), 0);
  EXPECT_EQ(table.Append(item(1), "b"), 1);
  EXPECT_EQ(table.Append(item(2), "a"), 2);
  EXPECT_EQ(table.Find("a"), 0);
  EXPECT_NE(table.Take(0), nullptr);
  EXPECT_EQ(table.Find("a"), 2);
  table.Set(1, item(5), "a");
  EXPECT_EQ(table.Find("a"), 1);
  EXPECT_EQ(table.Find("b"), -1);
  table.Set(0, item(6), "a");
  EXPECT_EQ(table.Find("a"), 0);
  table.Set(0, nullptr, "a");  // emptied
  EXPECT_EQ(table.Find("a"), 1);
  table.RemoveLast();
  table.Resize(1);
  EXPECT_EQ(table.Find("a"), -1);
  EXPECT_EQ(table.Append(item(7), "b"), 1);
  EXPECT_EQ(table.Find("b"), 1);
  EXPECT_EQ(table.Find(""), -1);
  table.Clear();
  EXPECT_EQ(table.Find("b"), -1);
}

}  // namespace
