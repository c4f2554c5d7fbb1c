// The two directions of a saved form. Each record that is saved and restored
// has one routine, `template <class IO> void Transfer(IO& io, Record& r)`,
// that names its fields once in their stored order; io is a CSavedFormWriter
// (the fields go to a stream) or a CSavedFormReader (they come back from it).
// Writing and reading run the same routine, so the two cannot drift apart.
//
// Both directions offer the same calls, one per encoding of base/stream.h:
// Integer (int32, or a uint32 stored as its int32 bit pattern), Real,
// Boolean, String; Version for a leading version number; Count for the
// length of a list that follows; Nested for a record that has its own
// SaveToStream and LoadFromStream. A field whose type does not match the
// call fails to compile in the reader, which binds by reference.
//
// The reader throws EStreamError at any form it refuses: data that ends
// early, another version, a count the bytes left cannot hold (checked before
// anything is allocated) or a nested record that refuses its data. What it
// has read by then stays in the record; callers clear it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/stream.h"

class CSavedFormWriter {
 public:
  static constexpr bool kReading = false;
  explicit CSavedFormWriter(CStream& s) : s_(s) {}

  void Integer(int32_t v) { s_.WriteInteger(v); }
  void Integer(uint32_t v) { s_.WriteInteger(int32_t(v)); }
  void Real(double v) { s_.WriteReal(v); }
  void Boolean(bool v) { s_.WriteBoolean(v); }
  void String(const std::string& v) { s_.WriteString(v); }
  void Version(int32_t version) { s_.WriteInteger(version); }
  // Writes the count as it stands; the reader's minimum is unused here.
  void Count(int32_t& count, size_t /*min_record_bytes*/) { s_.WriteInteger(count); }
  template <class R>
  void Nested(const R& record) {
    record.SaveToStream(s_);
  }

 private:
  CStream& s_;
};

class CSavedFormReader {
 public:
  static constexpr bool kReading = true;
  explicit CSavedFormReader(CStream& s) : s_(s) {}

  void Integer(int32_t& v) { v = s_.ReadInteger(); }
  void Integer(uint32_t& v) { v = uint32_t(s_.ReadInteger()); }
  void Real(double& v) { v = s_.ReadReal(); }
  void Boolean(bool& v) { v = s_.ReadBoolean(); }
  void String(std::string& v) { v = s_.ReadString(); }
  void Version(int32_t version) {
    if (s_.ReadInteger() != version) throw EStreamError("saved form of another version");
  }
  // Reads a count of records of at least min_record_bytes (> 0) each;
  // refused when negative or more than the bytes left can hold.
  void Count(int32_t& count, size_t min_record_bytes) {
    count = s_.ReadInteger();
    if (count < 0 || size_t(count) > s_.Remaining() / min_record_bytes)
      throw EStreamError("saved form counts more records than it holds");
  }
  template <class R>
  void Nested(R& record) {
    if (!record.LoadFromStream(s_)) throw EStreamError("saved form holds a record that does not fit");
  }

 private:
  CStream& s_;
};
