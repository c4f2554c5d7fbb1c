#include "structures/data_structures.h"

#include <algorithm>
#include <cmath>

#include "script/operators.h"

bool RealsEqualSlow(double a, double b) {
  const long double diff = std::fabs(static_cast<long double>(a) - static_cast<long double>(b));
  if (g_structures.precision > 0) return diff <= g_structures.precision;
  const long double smaller = std::min(std::fabs(static_cast<long double>(a)), std::fabs(static_cast<long double>(b)));
  return diff <= std::max(smaller * 1e-12L, 1e-12L);
}

double DataStructurePrecision() { return g_structures.precision; }
void SetDataStructurePrecision(double precision) { g_structures.precision = std::fabs(precision); }

int32_t CompareNonReals(const RValue& a, const RValue& b) {
  if (a.IsReal()) return -1;
  if (b.IsReal()) return 1;
  // std::string compares bytes as unsigned characters.
  const int c = a.Str().compare(b.Str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool ClusterReals(const std::vector<double>& sorted, std::vector<int32_t>& cluster) {
  const size_t n = sorted.size();
  cluster.assign(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(sorted[i])) return false;
  int32_t id = 0;
  size_t first = 0;
  while (first < n) {
    size_t last = first;
    while (last + 1 < n && RealsEqual(sorted[last], sorted[last + 1])) ++last;
    // Every pair of a cluster must be equal. Sorted ascending, a pair is at
    // most as far apart as the pair of its lower member with the last or of
    // the first with its upper member, and no better tolerated than the one
    // of those nearer zero, so comparing each member with both ends suffices.
    for (size_t m = first; m <= last; ++m) {
      if (!RealsEqual(sorted[first], sorted[m]) || !RealsEqual(sorted[m], sorted[last])) return false;
      cluster[m] = id;
    }
    ++id;
    first = last + 1;
  }
  return true;
}

bool CombineValue(int32_t operation, RValue& cell, const RValue& value) {
  if (operation == kCombineMultiply) {
    if (cell.IsReal() && value.IsReal()) cell.SetRealKeepingText(cell.real * value.real);
    return true;
  }
  if (operation == kCombineAdd && cell.IsReal() == value.IsReal()) {
    if (value.IsReal()) {
      cell.SetRealKeepingText(cell.real + value.real);
      return true;
    }
    if (static_cast<int64_t>(cell.Str().size() + value.Str().size()) > g_script.max_string_length) return false;
    cell.SetString(cell.Str() + value.Str());
    return true;
  }
  if (value.IsReal()) {
    cell.SetRealKeepingText(value.real);
  } else {
    cell.SetString(value.Str());
  }
  return true;
}

void WriteValue(CStream& stream, const RValue& value) {
  stream.WriteInteger(value.IsString() ? 1 : 0);
  stream.WriteReal(value.real);
  stream.WriteString(value.Str());
}

void ReadValue(CStream& stream, RValue& value) {
  const int32_t kind = stream.ReadInteger();
  const double real = stream.ReadReal();
  std::string text = stream.ReadString();
  // Both parts are kept whatever the kind: a real keeps the text it came with.
  value.SetString(std::move(text));
  value.real = real;
  if (kind != 1) value.SetRealKeepingText(real);
}

CStringFormReader::CStringFormReader(const std::string& text, int32_t tag) {
  try {
    stream_.FromHexString(text);
    status_ = stream_.ReadInteger() == tag ? EReadResult::kRead : EReadResult::kOtherTag;
  } catch (const EStreamError&) {
    status_ = EReadResult::kMalformed;
  }
}

int32_t CStringFormReader::ReadCount(int64_t values_per_entry) {
  const int32_t n = stream_.ReadInteger();
  if (n < 0 || static_cast<uint64_t>(n) * static_cast<uint64_t>(values_per_entry) * kMinValueBytes >
                   stream_.Remaining())
    throw EStreamError("Stream read error");
  return n;
}

CStream StartStringForm(int32_t tag) {
  CStream s;
  s.WriteInteger(tag);
  return s;
}
