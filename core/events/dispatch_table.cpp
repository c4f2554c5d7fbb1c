#include "core/events/dispatch_table.h"

#include <algorithm>

#include "core/events/action.h"
#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"

namespace dispatch_table {

RTable g_table;

namespace {

// The row of an object that is not in the table: no event of any type.
const RDispatchRow kNoEvents{};

// How many numbers of the type the object or an ancestor has a slot for
// (at most kDispatchNumbers): no number past them can find an event. The walk ends where FindEvent's
// does (a missing parent) and is bounded, so a cycle never loops.
size_t NumbersAlongChain(const CObject& object, int32_t type) {
  size_t count = 0;
  const CObject* o = &object;
  for (int32_t steps = GetObjectCount() + 1; o != nullptr && steps > 0; --steps) {
    count = std::max(count, o->events[size_t(type)].size());
    o = o->parent >= 0 ? GetObject(o->parent) : nullptr;
  }
  return std::min(count, size_t(kDispatchNumbers));
}

RDispatchEntry Resolve(int32_t object, int32_t type, int32_t number) {
  RDispatchEntry entry;
  entry.event = FindEvent(object, type, number, entry.owner);
  if (entry.event == nullptr) return entry;
  if (const CAction* action = SolePlainCodeAction(*entry.event)) {
    entry.sole = true;
    entry.sole_code = action->compiled_code.get();
    entry.relative = action->RelativeApplies();
  }
  return entry;
}

void FillRow(RDispatchRow& row, int32_t index, const CObject& object) {
  for (int32_t type = 0; type < kEventTypeCount; ++type) {
    row.start[size_t(type)] = uint32_t(row.entries.size());
    if (!InDispatchTable(type, 0)) continue;
    const size_t numbers = NumbersAlongChain(object, type);
    for (size_t n = 0; n < numbers; ++n) row.entries.push_back(Resolve(index, type, int32_t(n)));
    // Empty slots at the end need no entries.
    while (row.entries.size() > row.start[size_t(type)] && row.entries.back().event == nullptr)
      row.entries.pop_back();
  }
  row.start[kEventTypeCount] = uint32_t(row.entries.size());
}

}  // namespace

const RDispatchRow* BuildRow(int32_t object) {
  const CObject* o = GetObject(object);
  if (o == nullptr) return &kNoEvents;
  if (g_table.rows.size() < size_t(GetObjectCount())) g_table.rows.resize(size_t(GetObjectCount()));
  std::unique_ptr<RDispatchRow>& slot = g_table.rows[size_t(object)];
  if (slot == nullptr) slot = std::make_unique<RDispatchRow>();
  RDispatchRow& row = *slot;
  row.entries.clear();
  FillRow(row, object, *o);
  row.generation = g_table.generation;
  return &row;
}

void ForgetRow(int32_t object) {
  if (uint32_t(object) < g_table.rows.size()) g_table.rows[size_t(object)].reset();
}

}  // namespace dispatch_table
