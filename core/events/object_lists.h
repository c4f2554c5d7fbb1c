// For every event type and number, the objects that have that event (their
// own or inherited), and the pairs of objects with a collision event between
// them, so that each step pass visits only the instances that can react.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Rebuilds every list and the collision pairs from the objects as they are
// now; at game start and whenever objects' events or parents change.
void BuildEventObjectLists();

// The objects of a list in increasing index order; empty for a number
// outside the built lists. Both give copies: a pass walks its list while
// the events it runs may rebuild every list.
std::vector<int32_t> EventObjectList(int32_t type, int32_t number);
// Pairs (i, j), i <= j, in order of i then j.
std::vector<std::pair<int32_t, int32_t>> CollisionPairs();
// How many times the builds and updates have read an object's events since
// the start: the measure of their work.
uint64_t ObjectListSlotsRead();
