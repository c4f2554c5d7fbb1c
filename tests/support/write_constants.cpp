// Writes the user constants section: the inverse of LoadConstants.
#include "tests/support/section_writers.h"

void WriteConstantsSection(CStream& s, const std::vector<WConstant>& constants) {
  s.WriteInteger(800);
  s.WriteInteger(static_cast<int32_t>(constants.size()));
  for (const WConstant& constant : constants) {
    s.WriteString(constant.name);
    s.WriteString(constant.value);
  }
}
