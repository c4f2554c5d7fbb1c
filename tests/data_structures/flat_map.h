// The map as one plain array, searched by the bisection that defines the
// map's lookups and changed by moving pairs one by one: what the map's own
// storage must answer like.
#pragma once

#include <string>
#include <vector>

#include "base/stream.h"
#include "structures/data_structures.h"

namespace dstest {

struct RFlatMap {
  std::vector<RValue> keys, values;
  int32_t FirstAtLeast(const RValue& key, int32_t lo, int32_t hi) const {
    while (hi - lo >= 8) {
      const int32_t mid = (lo + hi) / 2;
      if (CompareValues(keys[size_t(mid)], key) < 0) lo = mid + 1;
      else hi = mid;
    }
    for (int32_t i = lo; i <= hi; ++i)
      if (CompareValues(keys[size_t(i)], key) >= 0) return i;
    return -1;
  }
  int32_t LastAtMost(const RValue& key, int32_t lo, int32_t hi) const {
    while (hi - lo >= 8) {
      const int32_t mid = (lo + hi) / 2;
      if (CompareValues(keys[size_t(mid)], key) > 0) hi = mid - 1;
      else lo = mid;
    }
    for (int32_t i = hi; i >= lo; --i)
      if (CompareValues(keys[size_t(i)], key) <= 0) return i;
    return -1;
  }
  int32_t Count() const { return int32_t(keys.size()); }
  void Add(const RValue& k, const RValue& v) {
    const int32_t p = LastAtMost(k, 0, Count() - 1) + 1;
    keys.insert(keys.begin() + p, k);
    values.insert(values.begin() + p, v);
  }
  int32_t Lookup(const RValue& k) const {
    const int32_t i = FirstAtLeast(k, 0, Count() - 1);
    return i >= 0 && CompareValues(keys[size_t(i)], k) == 0 ? i : -1;
  }
  void Delete(const RValue& k) {
    const int32_t i = Lookup(k);
    if (i < 0) return;
    keys.erase(keys.begin() + i);
    values.erase(values.begin() + i);
  }
  // The string form of a map holding these pairs.
  std::string Written() const {
    CStream s;
    s.WriteInteger(401);
    s.WriteInteger(Count());
    for (const RValue& k : keys) WriteValue(s, k);
    for (const RValue& v : values) WriteValue(s, v);
    return s.ToHexString();
  }
};

}  // namespace dstest
