// The bytes the process has allocated and not freed, for tests that check
// what a hostile peer can make it hold.
#pragma once

#include <malloc.h>

#include <cstddef>

// The address sanitizer takes over the allocator, whose own figures then
// read 0; clang says it is on only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_BY_SANITIZER 1
#endif
#endif

#if defined(HEAP_BY_SANITIZER)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline size_t HeapInUse() {
#if defined(HEAP_BY_SANITIZER)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}
