#include "core/loading/read_once_input.h"

#include <cstddef>

#include "base/stream.h"
#include "platform/memory/large_memory.h"

namespace {

// The stream being loaded and how much of it has been given back. Set and
// cleared around one load; EndReadOnceInput is its reset.
struct RReadOnceInput {
  const CStream* stream = nullptr;
  size_t released = 0;  // bytes from the start already given back
};

RReadOnceInput g_read_once;

}  // namespace

void BeginReadOnceInput(CStream& s) { g_read_once = RReadOnceInput{&s, 0}; }

void EndReadOnceInput() { g_read_once = RReadOnceInput{}; }

void ReleaseReadPart(const CStream& s) {
  if (&s != g_read_once.stream) return;
  // Only a few megabytes at a time are worth a system call.
  constexpr size_t kStep = size_t(4) << 20;
  const size_t read = s.Position() < s.Size() ? s.Position() : s.Size();
  size_t& released = g_read_once.released;
  if (read < released + kStep) return;
  platform::DiscardPages(s.Data() + released, read - released);
  released = read;
}
