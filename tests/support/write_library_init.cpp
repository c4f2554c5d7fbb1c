/*
 * Writes the library init code section: a leading integer, a count and each code string.
 */
#include "tests/support/section_writers.h"

void WriteLibraryInitCodeSection(CStream& s, const std::vector<std::string>& code) {
  s.WriteInteger(500);
  s.WriteInteger(int32_t(code.size()));
  for (const auto& c : code) s.WriteString(c);
}
