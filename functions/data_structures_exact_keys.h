// An index from finite reals, by exact value, to an int32 slot: a hash table
// with open addressing and linear probing. The map
// uses it to reach a real key's value without a search.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class CExactRealIndex {
 public:
  // The slot of key, -1 when absent. -0 and +0 are one key.
  int32_t Find(double key) const {
    if (used_ == 0) return -1;
    const uint64_t bits = Bits(key);
    for (size_t i = Home(bits);; i = (i + 1) & mask_) {
      const REntry& e = entries_[i];
      if (e.bits == bits) return e.slot;
      if (e.bits == kEmpty) return -1;
    }
  }
  // Adds key with slot, or gives key the slot when present. key must be
  // finite.
  void Set(double key, int32_t slot);
  // Adds key with slot only when absent.
  void SetIfAbsent(double key, int32_t slot);
  void Erase(double key);
  void Clear();

 private:
  struct REntry {
    uint64_t bits;
    int32_t slot;
  };
  // A NaN's bits: no finite key has them.
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  static uint64_t Bits(double key) {
    const double normal = key == 0 ? 0.0 : key;
    uint64_t bits;
    std::memcpy(&bits, &normal, sizeof bits);
    return bits;
  }
  // Whole reals leave the low bits zero, so the bits are mixed before the
  // top ones pick the home entry.
  size_t Home(uint64_t bits) const {
    bits ^= bits >> 33;
    bits *= 0xFF51AFD7ED558CCDull;
    bits ^= bits >> 33;
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  // The entry holding bits, or the empty entry where it would go.
  size_t Probe(uint64_t bits) const;
  // The entry of key, added with slot -1 when absent.
  REntry& EntryFor(double key);
  void Grow();

  std::vector<REntry> entries_;
  size_t mask_ = 0;
  int shift_ = 64;
  size_t used_ = 0;
};
