/*
 * Implements the six per-kind tables. Create reuses the lowest freed slot before appending, and
 * Destroy empties a slot without removing it, so indices stay stable. Each table is a
 * function-local static built on first use.
 */
#include "structures/tables.h"

#include <utility>

#include "structures/data_structures.h"
#include "structures/grid.h"
#include "structures/maps.h"
#include "structures/sequences.h"
#include "structures/structures_state.h"

template <class T>
int32_t CDS_Table<T>::Create(std::unique_ptr<T> structure) {
  // The scan runs only when empty_ counts a freed slot, so a table with no gaps appends at once.
  if (empty_ > 0) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i]) continue;
      slots_[i] = std::move(structure);
      --empty_;
      return static_cast<int32_t>(i);
    }
  }
  slots_.push_back(std::move(structure));
  return static_cast<int32_t>(slots_.size() - 1);
}

template <class T>
bool CDS_Table<T>::Destroy(int64_t index) {
  // Get rejects out-of-range indices and empty slots, so a second Destroy of one index returns
  // false.
  if (!Get(index)) return false;
  slots_[static_cast<size_t>(index)].reset();
  ++empty_;
  return true;
}

template <class T>
void CDS_Table<T>::Reset() {
  // Swapping frees the slot vector's storage and destroys every structure it held.
  std::vector<std::unique_ptr<T>>().swap(slots_);
  empty_ = 0;
}

// Explicit instantiations, since the member definitions exist only in this file.
template class CDS_Table<CDS_Stack>;
template class CDS_Table<CDS_Queue>;
template class CDS_Table<CDS_List>;
template class CDS_Table<CDS_Map>;
template class CDS_Table<CDS_Priority>;
template class CDS_Table<CDS_Grid>;

CDS_Table<CDS_Stack>& StackTable() {
  static CDS_Table<CDS_Stack> table;
  return table;
}
CDS_Table<CDS_Queue>& QueueTable() {
  static CDS_Table<CDS_Queue> table;
  return table;
}
CDS_Table<CDS_List>& ListTable() {
  static CDS_Table<CDS_List> table;
  return table;
}
CDS_Table<CDS_Map>& MapTable() {
  static CDS_Table<CDS_Map> table;
  return table;
}
CDS_Table<CDS_Priority>& PriorityTable() {
  static CDS_Table<CDS_Priority> table;
  return table;
}
CDS_Table<CDS_Grid>& GridTable() {
  static CDS_Table<CDS_Grid> table;
  return table;
}

void ResetDataStructures() {
  StackTable().Reset();
  QueueTable().Reset();
  ListTable().Reset();
  MapTable().Reset();
  PriorityTable().Reset();
  GridTable().Reset();
  ResetStructuresState();
}
