// For every object, the event that runs for each event type and number (its
// own, or the one inherited from its nearest ancestor) and, when that event
// is a single plain code action, the code to run straight away. A dispatch
// is then a few indexed loads instead of a walk along the parent chain
// through the object, event and action records.
//
// A row is built per object on its first dispatch and rebuilt on the first
// dispatch after InvalidateDispatchTable, which everything that changes
// what a dispatch finds calls: loading or clearing the object table, adding
// or deleting an object, setting a parent, adding, clearing, loading or
// compiling an event or action, destroying any of them, and the rebuild of
// the event object lists (game start and the run-time resource functions).
// Collision events, and numbers from kDispatchNumbers on, are looked up
// without the table: a collision's number ranges over every object and its
// search also walks the other's ancestors, and a row must stay small even
// when the game gives an object an event with a huge number. A deleted
// object's row is let go of: the table keeps a pointer for each object slot
// and a row only for objects that exist, so a game that adds and deletes
// objects for hours leaves a few bytes per object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/events/event_types.h"

class CCode;
class CEvent;

// Event numbers below this are in the table.
constexpr int32_t kDispatchNumbers = 256;

// Whether the table holds the event (type, number) of every object.
inline bool InDispatchTable(int32_t type, int32_t number) {
  return uint32_t(type) < uint32_t(kEventTypeCount) && type != kEventTypeCollision &&
         uint32_t(number) < uint32_t(kDispatchNumbers);
}

struct RDispatchEntry {
  CEvent* event = nullptr;  // null: nothing runs
  // With sole set, the event is one code action without arguments for
  // self: its compiled code (possibly null) and its relative choice.
  const CCode* sole_code = nullptr;
  int32_t owner = -1;  // the object whose event it is
  bool sole = false;
  bool relative = false;
};

struct RDispatchRow {
  uint64_t generation = 0;  // the table generation it was built in (0: never)
  // Entries of type t are entries[start[t]] .. entries[start[t + 1] - 1],
  // indexed by event number; numbers past them have no event.
  std::array<uint32_t, kEventTypeCount + 1> start{};
  std::vector<RDispatchEntry> entries;
};

namespace dispatch_table {
// The last lookup: passes walk the instances of one object after another,
// so most lookups repeat the one before. Its entry stays valid until the
// table is invalidated (rows are only rebuilt after that), which forgets it.
struct RRecent {
  uint64_t key = ~uint64_t{0};
  const RDispatchEntry* entry = nullptr;
};
// The table as one record, read inline by every dispatch. It has no reset:
// the generation only ever grows (what was noted under an older one, here
// or by a caller, must never pass for current), and invalidating the table
// is what makes it forget the objects it was built from.
struct RTable {
  uint64_t generation = 1;
  std::vector<std::unique_ptr<RDispatchRow>> rows;  // by object; null: none built
  RRecent recent;
};
extern RTable g_table;
// Builds the object's row (growing the table to the object count first).
const RDispatchRow* BuildRow(int32_t object);
// Lets go of a deleted object's row.
void ForgetRow(int32_t object);

inline const RDispatchEntry& LookupInRow(int32_t object, int32_t type, int32_t number) {
  static const RDispatchEntry kNone;
  const RDispatchRow* row = uint32_t(object) < g_table.rows.size() ? g_table.rows[size_t(object)].get() : nullptr;
  if (row == nullptr || row->generation != g_table.generation) {
    if (object < 0) return kNone;
    row = BuildRow(object);
  }
  const uint32_t first = row->start[size_t(type)];
  if (uint32_t(number) >= row->start[size_t(type) + 1] - first) return kNone;
  return row->entries[first + uint32_t(number)];
}
}  // namespace dispatch_table

// Makes every row rebuild before its next use.
inline void InvalidateDispatchTable() {
  ++dispatch_table::g_table.generation;
  dispatch_table::g_table.recent.key = ~uint64_t{0};
}

// The entry whose event runs for (object, type, number), or nullptr when no
// event runs (no such object or event). Only where InDispatchTable holds.
// The entry is valid until the next dispatch: copy what is needed before
// running anything.
inline const RDispatchEntry* LookupDispatch(int32_t object, int32_t type, int32_t number) {
  // Type and number fit 8 bits each where the table holds them.
  const uint64_t key = uint64_t(uint32_t(object)) << 16 | uint32_t(type) << 8 | uint32_t(number);
  dispatch_table::RRecent& recent = dispatch_table::g_table.recent;
  if (recent.key != key) {
    recent.entry = &dispatch_table::LookupInRow(object, type, number);
    recent.key = key;
  }
  return recent.entry->event ? recent.entry : nullptr;
}
