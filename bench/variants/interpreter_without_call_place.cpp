// The tree walker as the engine builds it, but with no call place recorded:
// the scope every built-in call takes (two stores on the way in, two on the
// way out) does nothing here. Linked into bench_call_place_off ahead of the
// engine's libraries, it stands in for the engine's own interpreter object,
// which the linker then never takes from the archive.
#include "script/error_report.h"

namespace {

class CNoCallPlace {
 public:
  CNoCallPlace(const CCode*, int32_t) {}
  CNoCallPlace(const CNoCallPlace&) = delete;
  CNoCallPlace& operator=(const CNoCallPlace&) = delete;
};

}  // namespace

#define CBuiltinCallScope CNoCallPlace
#include "script/interpreter.cpp"
#undef CBuiltinCallScope
