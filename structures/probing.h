// What the two key indexes of the map share: tables with open addressing
// and linear probing, whose entries say whether they are empty and where
// their home is.
#pragma once

#include <cstddef>
#include <vector>

// Puts entry e into the first empty entry from its home on.
template <class Entry>
void PlaceInRun(std::vector<Entry>& entries, size_t mask, size_t home, const Entry& e) {
  size_t i = home;
  while (!entries[i].Empty()) i = (i + 1) & mask;
  entries[i] = e;
}

// Empties the entry at hole. Later entries of the run move back into the
// hole when their home does not lie between the hole and where they sit, so
// every probe still reaches them without tombstones.
template <class Entry, class HomeOf>
void EmptyInRun(std::vector<Entry>& entries, size_t mask, size_t hole, HomeOf&& home_of) {
  for (size_t j = (hole + 1) & mask; !entries[j].Empty(); j = (j + 1) & mask) {
    const size_t home = home_of(entries[j]);
    const bool home_after_hole = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (home_after_hole) continue;
    entries[hole] = entries[j];
    hole = j;
  }
  entries[hole].slot = -1;
}
