// The stack, the queue and the list: values kept in the order the script
// gives them. Values go in and come out as whole copies (kind, real and
// string alike). The stack and the list grow their storage geometrically,
// which no script can observe; the queue keeps the capacity that its string
// form shows (grown by 16 slots at a time) and every slot of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "structures/data_structures.h"

class CDS_Stack {
 public:
  void Assign(const CDS_Stack* source);
  void Clear();
  std::string WriteToString() const;
  EReadResult ReadFromString(const std::string& text);

  void Push(const RValue& value) { items_.push_back(value); }
  // Real 0 from an empty stack.
  void Pop(RValue& value);
  void Top(RValue& value) const;
  bool IsEmpty() const { return items_.empty(); }
  int32_t Size() const { return static_cast<int32_t>(items_.size()); }

 private:
  std::vector<RValue> items_;  // bottom first
};

// Values lie in slots head to tail - 1 of a storage of capacity slots;
// 0 <= head <= tail <= capacity. Slots outside keep what they last held.
class CDS_Queue {
 public:
  void Assign(const CDS_Queue* source);
  void Clear();
  std::string WriteToString() const;
  EReadResult ReadFromString(const std::string& text);

  void Enqueue(const RValue& value);
  // Real 0 from an empty queue; compacts the storage once more than 16 slots
  // and more than half of tail lie before head.
  void Dequeue(RValue& value);
  void Head(RValue& value) const;
  void Tail(RValue& value) const;
  int32_t Size() const { return tail_ - head_; }
  bool IsEmpty() const { return head_ == tail_; }

 private:
  int32_t tail_ = 0;
  int32_t head_ = 0;
  std::vector<RValue> items_;  // its size is the capacity
};

class CDS_List {
 public:
  void Assign(const CDS_List* source);
  void Clear();
  std::string WriteToString() const;
  EReadResult ReadFromString(const std::string& text);

  void Add(const RValue& value) { items_.push_back(value); }
  // Each does nothing for a position outside its range (insert: 0 to count).
  void Insert(int32_t pos, const RValue& value);
  void Replace(int32_t pos, const RValue& value);
  void Delete(int32_t pos);
  // The first position equal to value, -1 when none.
  int32_t FindIndex(const RValue& value) const;
  // Real 0 outside the list.
  void FindValue(int32_t pos, RValue& value) const;
  // Ascending, values that compare equal keep their order; descending, they
  // end in the reverse of it.
  void Sort(bool ascending);
  // count * 8 exchanges of two positions drawn from the shared generator.
  void Shuffle();
  bool IsEmpty() const { return items_.empty(); }
  int32_t Size() const { return static_cast<int32_t>(items_.size()); }

 private:
  bool Contains(int32_t pos) const { return pos >= 0 && pos < Size(); }
  void InsertionSort(bool ascending);
  // Slot i takes the value that slot order[i] held; order is used up.
  void Permute(std::vector<uint32_t>& order);
  std::vector<RValue> items_;
};
