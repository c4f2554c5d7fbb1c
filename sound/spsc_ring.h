// A fixed-size ring that one thread fills and one other thread empties, with
// no lock: each side owns its own index and publishes it to the other with a
// release store, read there with an acquire load. A slot is written before
// the producer's index moves past it and read before the consumer's does, so
// neither side ever touches a slot the other may be using. The storage is
// part of the object: pushing and popping never allocate.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

template <class T, size_t N>
class CSpscRing {
  static_assert(N > 0 && (N & (N - 1)) == 0, "the capacity is a power of two");

 public:
  static constexpr size_t kCapacity = N;

  // Producer side. False (and nothing stored) when the ring is full.
  bool Push(const T& value) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == N) return false;
    slots_[tail & (N - 1)] = value;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Producer side: slots that a Push is sure to find free.
  size_t FreeSlots() const { return N - (tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire)); }

  // Consumer side: the oldest value, or null when the ring is empty. It stays
  // in the ring until Pop.
  const T* Front() const {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head & (N - 1)];
  }
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::array<T, N> slots_{};
  // Apart, so the two threads do not keep taking one cache line from each other.
  alignas(64) std::atomic<size_t> head_{0};  // next slot to read
  alignas(64) std::atomic<size_t> tail_{0};  // next slot to write
};
