/*
 * Implements the stack, queue and list over vectors of RValue, each with Assign, Clear and a
 * tagged hex string form. The stack and the list share one counted-values form. The queue instead
 * writes its tail, its head and every storage slot. Reading from an empty structure gives real 0
 * rather than failing. The list's Sort ranks reals by cluster and other values by CompareNonReals,
 * sorts positions stably and moves the values once through Permute, falling back to an insertion
 * sort when clustering fails.
 */
#include "structures/sequences.h"

#include <algorithm>
#include <utility>

#include "script/random.h"

namespace {

// Reads n values into a fresh array.
std::vector<RValue> ReadValues(CStream& s, int32_t n) {
  std::vector<RValue> values(static_cast<size_t>(n));
  for (RValue& v : values) ReadValue(s, v);
  return values;
}

std::string WriteCountedValues(int32_t tag, const std::vector<RValue>& values) {
  CStream s = StartStringForm(tag);
  s.WriteInteger(static_cast<int32_t>(values.size()));
  for (const RValue& v : values) WriteValue(s, v);
  return s.ToHexString();
}

// The target is swapped in only after every value has been read, so a read that throws part way
// leaves the stack or list as it was.
EReadResult ReadCountedValues(const std::string& text, int32_t tag, std::vector<RValue>& values) {
  return ReadStringForm(text, tag, [&](CStringFormReader& r) {
    const int32_t n = r.ReadCount(1);
    std::vector<RValue> read = ReadValues(r.stream(), n);
    values.swap(read);
  });
}

}  // namespace

// Stack.

void CDS_Stack::Assign(const CDS_Stack* source) {
  // A null source empties the structure; assigning a structure to itself copies nothing.
  if (!source) return Clear();
  if (source != this) items_ = source->items_;
}

// Swapping with an empty vector frees the storage, which clear() alone would keep.
void CDS_Stack::Clear() { std::vector<RValue>().swap(items_); }

std::string CDS_Stack::WriteToString() const { return WriteCountedValues(kTagStack, items_); }

EReadResult CDS_Stack::ReadFromString(const std::string& text) { return ReadCountedValues(text, kTagStack, items_); }

void CDS_Stack::Pop(RValue& value) {
  // An empty stack gives real 0 and stays unchanged.
  if (items_.empty()) return value.SetReal(0);
  // Moves rather than copies, since the slot is removed right after.
  value = std::move(items_.back());
  items_.pop_back();
}

void CDS_Stack::Top(RValue& value) const {
  if (items_.empty()) return value.SetReal(0);
  value = items_.back();
}

// Queue.

void CDS_Queue::Assign(const CDS_Queue* source) {
  if (!source) return Clear();
  if (source == this) return;
  // Head, tail and all capacity slots are copied, so the copy writes the same string form as the
  // source.
  tail_ = source->tail_;
  head_ = source->head_;
  items_ = source->items_;
}

void CDS_Queue::Clear() {
  tail_ = head_ = 0;
  std::vector<RValue>().swap(items_);
}

std::string CDS_Queue::WriteToString() const {
  CStream s = StartStringForm(kTagQueue);
  // Tail comes before head, then the whole storage follows, including slots outside head..tail;
  // ReadFromString reads in this order.
  s.WriteInteger(tail_);
  s.WriteInteger(head_);
  s.WriteInteger(static_cast<int32_t>(items_.size()));
  for (const RValue& v : items_) WriteValue(s, v);
  return s.ToHexString();
}

EReadResult CDS_Queue::ReadFromString(const std::string& text) {
  return ReadStringForm(text, kTagQueue, [&](CStringFormReader& r) {
    const int32_t tail = r.stream().ReadInteger();
    const int32_t head = r.stream().ReadInteger();
    const int32_t capacity = r.ReadCount(1);
    // Positions that break 0 <= head <= tail <= capacity are rejected before any value is read or
    // any member changes.
    if (head < 0 || head > tail || tail > capacity) throw EStreamError("Queue positions out of order");
    std::vector<RValue> items = ReadValues(r.stream(), capacity);
    // Members change only once the whole storage has been read.
    tail_ = tail;
    head_ = head;
    items_.swap(items);
  });
}

void CDS_Queue::Enqueue(const RValue& value) {
  // The capacity grows by 16 slots; resize grows the allocation geometrically.
  if (static_cast<int32_t>(items_.size()) <= tail_) items_.resize(static_cast<size_t>(tail_) + 16);
  // For example, in an empty queue size 0 <= tail 0, so the storage grows to 16 slots, the value
  // lands in slot 0 and tail becomes 1.
  items_[static_cast<size_t>(tail_++)] = value;
}

void CDS_Queue::Dequeue(RValue& value) {
  if (head_ == tail_) {
    value.SetReal(0);
  } else {
    value = items_[static_cast<size_t>(head_++)];
  }
  // This also runs when nothing was dequeued. For example, with head 17 and tail 30, 17 > 16 and
  // 17 > 15, so the 13 values move to slots 0..12, tail becomes 13 and head 0.
  if (head_ > 16 && head_ > tail_ / 2) {
    // Copies, not moves: the slots above the new tail keep their values.
    std::copy(items_.begin() + head_, items_.begin() + tail_, items_.begin());
    tail_ -= head_;
    head_ = 0;
  }
}

void CDS_Queue::Head(RValue& value) const {
  if (head_ == tail_) return value.SetReal(0);
  value = items_[static_cast<size_t>(head_)];
}

void CDS_Queue::Tail(RValue& value) const {
  if (head_ == tail_) return value.SetReal(0);
  // The newest value sits just below tail.
  value = items_[static_cast<size_t>(tail_ - 1)];
}

// List.

void CDS_List::Assign(const CDS_List* source) {
  if (!source) return Clear();
  if (source != this) items_ = source->items_;
}

void CDS_List::Clear() { std::vector<RValue>().swap(items_); }

std::string CDS_List::WriteToString() const { return WriteCountedValues(kTagList, items_); }

EReadResult CDS_List::ReadFromString(const std::string& text) { return ReadCountedValues(text, kTagList, items_); }

void CDS_List::Insert(int32_t pos, const RValue& value) {
  // A pos equal to Size() appends at the end.
  if (pos < 0 || pos > Size()) return;
  items_.insert(items_.begin() + pos, value);
}

void CDS_List::Replace(int32_t pos, const RValue& value) {
  if (Contains(pos)) items_[static_cast<size_t>(pos)] = value;
}

void CDS_List::Delete(int32_t pos) {
  if (Contains(pos)) items_.erase(items_.begin() + pos);
}

int32_t CDS_List::FindIndex(const RValue& value) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (CompareValues(items_[i], value) == 0) return static_cast<int32_t>(i);
  return -1;
}

void CDS_List::FindValue(int32_t pos, RValue& value) const {
  if (!Contains(pos)) return value.SetReal(0);
  value = items_[static_cast<size_t>(pos)];
}

void CDS_List::Sort(bool ascending) {
  // An insertion sort defines the order. Where the values' order is a strict
  // weak one (always, unless reals chain into clusters wider than the
  // precision), a stable sort gives the same list in n log n: ascending keeps
  // equal values in their order, and descending is the ascending order
  // reversed, equal values included. The sort runs over positions keyed by
  // each real's cluster, and the values move once at the end.
  std::vector<double> reals;
  for (const RValue& v : items_)
    if (v.IsReal()) reals.push_back(v.real);
  // Sorted so that lower_bound below finds each real's position.
  std::sort(reals.begin(), reals.end());
  std::vector<int32_t> cluster;
  // ClusterReals fills one entry per sorted real; when it reports failure, InsertionSort, which
  // defines the order, does the whole job.
  if (!ClusterReals(reals, cluster)) return InsertionSort(ascending);
  std::vector<int32_t> rank(items_.size(), -1);  // -1 for strings
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].IsReal()) continue;
    // lower_bound gives the first of equal reals, so equal reals share one entry of cluster.
    const auto at = std::lower_bound(reals.begin(), reals.end(), items_[i].real);
    rank[i] = cluster[static_cast<size_t>(at - reals.begin())];
  }
  std::vector<uint32_t> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    // Two reals compare by cluster rank alone, so reals in one cluster tie and keep their order;
    // any pair involving a non-real goes to CompareNonReals.
    if (rank[a] >= 0 && rank[b] >= 0) return rank[a] < rank[b];
    return CompareNonReals(items_[a], items_[b]) < 0;
  });
  // Reversing the stable ascending order leaves equal values in reverse order, as the descending
  // insertion sort does.
  if (!ascending) std::reverse(order.begin(), order.end());
  Permute(order);
}

void CDS_List::Permute(std::vector<uint32_t>& order) {
  // Slot i takes the value of slot order[i], cycle by cycle, in place; a
  // slot done is marked by order[i] = i.
  for (size_t start = 0; start < order.size(); ++start) {
    // This slot is already in place or was finished in an earlier cycle.
    if (order[start] == start) continue;
    // For example, with order [2,0,1], held takes slot 0, slot 0 takes slot 2, slot 2 takes slot 1
    // and slot 1 takes held, leaving order [0,1,2].
    RValue held = std::move(items_[start]);
    size_t i = start;
    while (order[i] != start) {
      const size_t from = order[i];
      items_[i] = std::move(items_[from]);
      order[i] = static_cast<uint32_t>(i);
      i = from;
    }
    items_[i] = std::move(held);
    order[i] = static_cast<uint32_t>(i);
  }
}

void CDS_List::InsertionSort(bool ascending) {
  for (size_t i = 1; i < items_.size(); ++i) {
    for (size_t j = i; j >= 1; --j) {
      const bool greater = CompareValues(items_[j - 1], items_[j]) > 0;
      // Ascending stops once the left value is not greater. Descending swaps while the left value
      // is not greater, so equal values pass each other and end reversed.
      if (greater != ascending) break;
      std::swap(items_[j - 1], items_[j]);
    }
  }
}

void CDS_List::Shuffle() {
  const int32_t n = Size();
  // The 64-bit bound keeps n * 8 from overflowing; an empty list runs no rounds, so RandomBelow is
  // never called with 0.
  for (int64_t round = 0; round < int64_t{n} * 8; ++round) {
    const int32_t a = RandomBelow(n);
    const int32_t b = RandomBelow(n);
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  }
}
