#include "platform/memory/large_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

void* MapLargeBuffer(size_t bytes) {
  // Whole huge pages cover the buffer from its start; a tail shorter than a
  // huge page gets ordinary pages, so no memory is added to the buffer. One
  // huge page more is mapped and the ends cut off, so the buffer starts on a
  // huge-page boundary.
  const size_t length = RoundUp(bytes, kPage);
  const size_t mapped = length + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = uintptr_t(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + length;
  if (start + mapped > end) munmap(reinterpret_cast<void*>(end), start + mapped - end);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, length, MADV_HUGEPAGE);  // advice only: without it the buffer still works
  return p;
}

void UnmapLargeBuffer(void* p, size_t bytes) {
  if (p != nullptr) munmap(p, RoundUp(bytes, kPage));
}

void DiscardPages(const void* begin, size_t bytes) {
  const uintptr_t from = RoundUp(uintptr_t(begin), kPage);
  const uintptr_t to = (uintptr_t(begin) + bytes) / kPage * kPage;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace platform
