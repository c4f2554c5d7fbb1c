// For every event type and number, the objects that have that event (their
// own or inherited), and the pairs of objects with a collision event between
// them, so that each step pass visits only the instances that can react.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Builds every list and the collision pairs from the objects as they are
// now; at game start (and in tests that set up objects by hand).
void BuildEventObjectLists();

// Brings the lists up to date after a change to one object: added, deleted,
// its own events or its parent changed. Only the object and what inherits
// from it are read again. Gives the object and every object that inherited
// from it before the change (every object when the lists had to be built
// whole: the object table was loaded or cleared since they were built).
std::vector<int32_t> ObjectChanged(int32_t object);

// The objects of a list in increasing index order; empty for a number
// outside the built lists. Both give copies: a pass walks its list while
// the events it runs may rebuild every list.
std::vector<int32_t> EventObjectList(int32_t type, int32_t number);
// Pairs (i, j), i <= j, in order of i then j.
std::vector<std::pair<int32_t, int32_t>> CollisionPairs();
// How many times the builds and updates have read an object's events since
// the start: the measure of their work.
uint64_t ObjectListSlotsRead();
