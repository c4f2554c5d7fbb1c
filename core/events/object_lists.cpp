#include "core/events/object_lists.h"

#include <array>

#include "core/events/dispatch_table.h"
#include "core/events/event_dispatch.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/trigger_table.h"

namespace {

// Built from the objects as loaded (like the object table, not reset with
// the game); game start and the run-time resource functions rebuild them.
struct RObjectListsState {
  // By event type, then event number: the objects that have that event.
  std::array<std::vector<std::vector<int32_t>>, kEventTypeCount> lists;
  std::vector<std::pair<int32_t, int32_t>> collision_pairs;
  uint64_t slots_read = 0;
};

RObjectListsState g_object_lists;

bool HasEvent(int32_t object, int32_t type, int32_t number) {
  int32_t owner = -1;
  return FindEvent(object, type, number, owner) != nullptr;
}

}  // namespace

// Highest event number listed per type (collisions use the pair list; the
// trigger type lists the trigger count - 1).
static int32_t HighestListedEventNumber(int32_t type) {
  switch (type) {
    case 0: case 1: case 8: return 0;
    case 2: return 12;
    case 3: return 16;
    case 4: return -1;
    case 11: return GetTriggerCount() - 1;
    default: return 128;
  }
}

static void BuildEventObjectList(int32_t type, int32_t highest) {
  if (type < 0 || type >= kEventTypeCount) return;
  auto& lists = g_object_lists.lists[size_t(type)];
  lists.assign(size_t(highest < 0 ? 0 : highest + 1), {});
  const int32_t count = GetObjectCount();
  for (int32_t n = 0; n <= highest; ++n)
    for (int32_t o = 0; o < count; ++o, ++g_object_lists.slots_read)
      if (ObjectExists(o) && HasEvent(o, type, n)) lists[size_t(n)].push_back(o);
}

static void BuildCollisionPairs() {
  auto& pairs = g_object_lists.collision_pairs;
  pairs.clear();
  const int32_t count = GetObjectCount();
  for (int32_t i = 0; i < count; ++i) {
    ++g_object_lists.slots_read;
    if (!ObjectExists(i)) continue;
    for (int32_t j = i; j < count; ++j) {
      ++g_object_lists.slots_read;
      if (!ObjectExists(j)) continue;
      if (HasEvent(i, kEventTypeCollision, j) || HasEvent(j, kEventTypeCollision, i)) pairs.emplace_back(i, j);
    }
  }
}

void BuildEventObjectLists() {
  // Whatever changed the lists may have changed what each dispatch finds.
  InvalidateDispatchTable();
  for (int32_t type = 0; type < kEventTypeCount; ++type) BuildEventObjectList(type, HighestListedEventNumber(type));
  BuildCollisionPairs();
}

std::vector<int32_t> EventObjectList(int32_t type, int32_t number) {
  if (type < 0 || type >= kEventTypeCount) return {};
  const auto& lists = g_object_lists.lists[size_t(type)];
  if (number < 0 || size_t(number) >= lists.size()) return {};
  return lists[size_t(number)];
}

std::vector<std::pair<int32_t, int32_t>> CollisionPairs() { return g_object_lists.collision_pairs; }

uint64_t ObjectListSlotsRead() { return g_object_lists.slots_read; }
