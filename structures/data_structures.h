// What the six data structures share: the order of values with its
// precision, the combination of grid cells, and the pieces of the string form
// (hexadecimal digits of a stream holding a tag, counts and whole values).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/stream.h"
#include "structures/structures_state.h"
#include "script/value.h"

// The precision of real comparisons, process-wide (g_structures): 1e-8 at
// start. Setting it reorders and re-checks nothing already stored.
double DataStructurePrecision();
void SetDataStructurePrecision(double precision);

// Whether two reals are equal: within the precision, or with precision 0
// within max(min(|a|, |b|) * 1e-12, 1e-12). Not transitive: 1, 1 + 0.6e-8 and
// 1 + 1.2e-8 at the default precision are a chain of equal neighbours with
// unequal ends.
bool RealsEqualSlow(double a, double b);
inline bool RealsEqual(double a, double b) {
  // The difference counts in extended precision, as the language's
  // arithmetic does; only near the limit can that differ from double.
  const double diff = a > b ? a - b : b - a;
  const double limit = g_structures.precision;
  if (limit > 0 && (diff > limit * 1.5 || diff < limit * 0.5)) return diff <= limit;
  return RealsEqualSlow(a, b);
}

// The string and mixed cases of CompareValues.
int32_t CompareNonReals(const RValue& a, const RValue& b);

// Negative when a comes before b, 0 when equal, positive when after. Reals
// are ordered by value and equal by RealsEqual; every real comes before every
// string; strings compare byte by byte, the shorter first when one begins
// the other.
inline int32_t CompareValues(const RValue& a, const RValue& b) {
  if (a.IsReal() && b.IsReal()) [[likely]] {
    if (RealsEqual(a.real, b.real)) return 0;
    return a.real < b.real ? -1 : 1;
  }
  return CompareNonReals(a, b);
}

// Numbers the clusters of equal neighbours of reals sorted ascending (0, 1,
// ...) into cluster. False when the values' order is not a strict weak one:
// a non-finite real, or a cluster whose members are not all equal to each
// other. When true, CompareValues orders any values as the clusters (then
// the strings) do, and a stable sort gives what an insertion sort gives.
bool ClusterReals(const std::vector<double>& sorted, std::vector<int32_t>& cluster);

// How a grid cell takes a value.
enum : int32_t { kCombineSet = 1, kCombineAdd = 2, kCombineMultiply = 3 };

// Set: the value's kind and the field that kind names; the other field of the
// cell stays. Add: reals add, strings append, kinds that differ set. Multiply:
// reals multiply, anything with a string is left alone. False, with the cell
// unchanged, when an appended string would pass the language's longest string.
bool CombineValue(int32_t operation, RValue& cell, const RValue& value);

// A value in the string form: kind (int32), real, string, all three always.
void WriteValue(CStream& stream, const RValue& value);
void ReadValue(CStream& stream, RValue& value);
// The fewest bytes one value takes in the string form.
constexpr size_t kMinValueBytes = 4 + 8 + 4;

// The tags that open each kind's string form.
enum : int32_t {
  kTagStack = 101,
  kTagQueue = 201,
  kTagList = 301,
  kTagMap = 401,
  kTagPriority = 501,
  kTagGrid = 601,
};

// What reading a string form did. On anything but kRead the structure is
// exactly as it was.
enum class EReadResult {
  kRead,       // the content was replaced
  kOtherTag,   // the text carries another kind's tag: nothing to say
  kMalformed,  // not hexadecimal, too short, or counts the data cannot hold
};

// A string form being read: the bytes of the text and the position after
// the tag. Readers parse everything into a fresh structure first and take it
// over only when the whole text was sound.
class CStringFormReader {
 public:
  // Decodes the digits and checks the tag.
  CStringFormReader(const std::string& text, int32_t tag);
  EReadResult status() const { return status_; }
  CStream& stream() { return stream_; }
  // A count or size of entries of values_per_entry values each: throws the
  // stream error when negative or when the bytes left cannot hold them.
  int32_t ReadCount(int64_t values_per_entry);

 private:
  CStream stream_;
  EReadResult status_ = EReadResult::kMalformed;
};

// Runs parse (which throws EStreamError on bad data) against the reader's
// stream and gives what the read did; parse runs only for a good tag.
template <class F>
EReadResult ReadStringForm(const std::string& text, int32_t tag, F&& parse) {
  CStringFormReader reader(text, tag);
  if (reader.status() != EReadResult::kRead) return reader.status();
  try {
    parse(reader);
  } catch (const EStreamError&) {
    return EReadResult::kMalformed;
  }
  return EReadResult::kRead;
}

// A stream opened with the tag, for the writers.
CStream StartStringForm(int32_t tag);
