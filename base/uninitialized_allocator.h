// An allocator whose vectors grow without zero-filling: resize leaves new
// elements default-initialised (indeterminate for plain numbers). For large
// buffers that are written in full right after they are sized, such as
// decoded images, this saves a pass over memory and the page faults of
// touching it twice.
#pragma once

#include <memory>
#include <utility>

template <class T>
struct RUninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = RUninitializedAllocator<U>;
  };
  RUninitializedAllocator() = default;
  template <class U>
  RUninitializedAllocator(const RUninitializedAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
