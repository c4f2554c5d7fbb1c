// An index from the text of string keys to an int32 slot: a hash table with
// open addressing and linear probing. The map uses it to reach a string
// key's first pair without a bisection, whose every step would read another
// key's text from wherever it lies.
//
// An entry holds the text's hash, the slot and a pointer to the text, which
// the key stored in the map shares: texts of values never change and live
// while a value holds them, so the pointer stays good while the key is in
// the map. The owner takes an entry out before its key leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CStringKeyIndex {
 public:
  CStringKeyIndex() = default;
  CStringKeyIndex(const CStringKeyIndex&) = default;
  CStringKeyIndex(CStringKeyIndex&&) = default;
  CStringKeyIndex& operator=(const CStringKeyIndex&) = default;
  CStringKeyIndex& operator=(CStringKeyIndex&&) = default;
  ~CStringKeyIndex();

  void Clear();
  // The slot of the key with this text, -1 when absent.
  int32_t Find(const std::string& text) const;
  // Adds the key whose text text points to, with slot, or gives it the slot
  // and that text when present (unless only_if_absent).
  void Set(const std::string* text, int32_t slot, bool only_if_absent);
  void Erase(const std::string& text);

 private:
  struct REntry {
    uint32_t hash;
    int32_t slot;  // -1: empty
    const std::string* text;
    bool Empty() const { return slot < 0; }
  };
  static uint32_t HashOf(const std::string& text);
  size_t Home(uint32_t hash) const { return hash & mask_; }
  // The entry holding text, or the empty entry where it would go.
  size_t Probe(uint32_t hash, const std::string& text) const;
  void Grow();

  std::vector<REntry> entries_;
  size_t mask_ = 0;
  size_t used_ = 0;
};
