// The six tables that hold the live data structures under their indices, one
// per kind, so stack 0 and list 0 are different structures. They live as long
// as the process: rooms, restarts and saved games leave them alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

// Slots below the slot count exist, each holding a structure or empty; a
// destroyed structure's slot stays and is the first to be taken again.
template <class T>
class CDS_Table {
 public:
  // Takes the lowest empty slot, else a new one at the end; gives its index.
  int32_t Create(std::unique_ptr<T> structure);
  // The structure at index, null for an index outside or an empty slot.
  T* Get(int64_t index) const {
    return index >= 0 && index < static_cast<int64_t>(slots_.size()) ? slots_[static_cast<size_t>(index)].get()
                                                                     : nullptr;
  }
  // Frees the structure; false when there was none.
  bool Destroy(int64_t index);
  // Frees every structure and forgets every slot.
  void Reset();

 private:
  std::vector<std::unique_ptr<T>> slots_;
  size_t empty_ = 0;  // empty slots below the slot count
};

CDS_Table<CDS_Stack>& StackTable();
CDS_Table<CDS_Queue>& QueueTable();
CDS_Table<CDS_List>& ListTable();
CDS_Table<CDS_Map>& MapTable();
CDS_Table<CDS_Priority>& PriorityTable();
CDS_Table<CDS_Grid>& GridTable();

// The family back at its start-up state: every table empty, the precision at
// its default. For a new run within one process, such as a test.
void ResetDataStructures();
