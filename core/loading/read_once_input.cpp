#include "core/loading/read_once_input.h"

#include <cstddef>

#include "base/stream.h"
#include "platform/large_memory.h"

namespace {

const CStream* g_input = nullptr;
size_t g_released = 0;  // bytes from the start already given back

}  // namespace

void BeginReadOnceInput(CStream& s) {
  g_input = &s;
  g_released = 0;
}

void EndReadOnceInput() {
  g_input = nullptr;
  g_released = 0;
}

void ReleaseReadPart(const CStream& s) {
  if (&s != g_input) return;
  // Only a few megabytes at a time are worth a system call.
  constexpr size_t kStep = size_t(4) << 20;
  const size_t read = s.Position() < s.Size() ? s.Position() : s.Size();
  if (read < g_released + kStep) return;
  platform::DiscardPages(s.Data() + g_released, read - g_released);
  g_released = read;
}
