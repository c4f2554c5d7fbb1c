// Memory for large buffers that are written in full right after they are
// made (decoded images). Such a buffer is mapped on its own, aligned for huge
// pages and advised to use them where the kernel offers transparent huge
// pages: touching a fresh 4 MB image then costs two page faults instead of a
// thousand, which on a virtual machine is most of the cost of loading one.
#pragma once

#include <cstddef>
#include <new>

#include "base/uninitialized_allocator.h"

namespace platform {

// Buffers from this size up (one huge page) are mapped on their own.
constexpr size_t kLargeBufferBytes = size_t(2) << 20;

// Null when the memory cannot be mapped.
void* MapLargeBuffer(size_t bytes);
void UnmapLargeBuffer(void* p, size_t bytes);

// Gives the whole pages inside [begin, begin + bytes) back to the system while
// the memory stays allocated: for input that has been read and will not be
// read again. Their contents read as zero afterwards.
void DiscardPages(const void* begin, size_t bytes);

}  // namespace platform

// An allocator for vectors of plain numbers that may grow large: elements are
// left uninitialised on resize, and large buffers come from MapLargeBuffer.
template <class T>
struct RLargeBufferAllocator : RUninitializedAllocator<T> {
  template <class U>
  struct rebind {
    using other = RLargeBufferAllocator<U>;
  };
  RLargeBufferAllocator() = default;
  template <class U>
  RLargeBufferAllocator(const RLargeBufferAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (bytes < platform::kLargeBufferBytes) return static_cast<T*>(::operator new(bytes));
    void* p = platform::MapLargeBuffer(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < platform::kLargeBufferBytes) {
      ::operator delete(p);
    } else {
      platform::UnmapLargeBuffer(p, bytes);
    }
  }
  friend bool operator==(const RLargeBufferAllocator&, const RLargeBufferAllocator&) { return true; }
};
