// Linked into every fuzz target: lowers the decoders' picture limits before
// the first input, so that a few bytes claiming a huge canvas stay within the
// time a fuzzer allows one input. The checks and the paths past them are the
// ones the runner takes.
#include "platform/images/image_decode.h"

namespace {
const bool g_limits_lowered = [] {
  platform::SetImageLimits({2048, int64_t(1024) * 1024});
  return true;
}();
}  // namespace
