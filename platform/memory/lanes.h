// Sixteen bytes handled at once where the processor can (SSE2): a box of
// four 32-bit edges compared or stored in one instruction. Elsewhere the
// same results come from plain code.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Stores low and high (the first and last eight bytes) in one write. A load
// of all sixteen soon after is served from the store only when the store
// was whole, and waits for memory otherwise.
inline void StoreWhole16(void* to, uint64_t low, uint64_t high) {
#if defined(__SSE2__)
  _mm_storeu_si128(static_cast<__m128i*>(to),
                   _mm_unpacklo_epi64(_mm_cvtsi64_si128(int64_t(low)), _mm_cvtsi64_si128(int64_t(high))));
#else
  const uint64_t halves[2] = {low, high};
  std::memcpy(to, halves, sizeof halves);
#endif
}

// The sixteen bytes at from, their first and last eight xor-ed with the
// masks, stored whole at to.
inline void StoreWhole16Xor(void* to, const void* from, uint64_t low_mask, uint64_t high_mask) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(static_cast<const __m128i*>(from));
  _mm_storeu_si128(static_cast<__m128i*>(to), _mm_xor_si128(v, _mm_set_epi64x(int64_t(high_mask), int64_t(low_mask))));
#else
  uint64_t halves[2];
  std::memcpy(halves, from, sizeof halves);
  halves[0] ^= low_mask;
  halves[1] ^= high_mask;
  std::memcpy(to, halves, sizeof halves);
#endif
}

// Whether none of the four 32-bit lanes at a is greater than the same lane
// at b.
inline bool NoLaneGreater(const void* a, const void* b) {
#if defined(__SSE2__)
  const __m128i over = _mm_cmpgt_epi32(_mm_loadu_si128(static_cast<const __m128i*>(a)),
                                       _mm_loadu_si128(static_cast<const __m128i*>(b)));
  return _mm_movemask_epi8(over) == 0;
#else
  int32_t x[4], y[4];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return (x[0] <= y[0]) & (x[1] <= y[1]) & (x[2] <= y[2]) & (x[3] <= y[3]);
#endif
}

}  // namespace platform
