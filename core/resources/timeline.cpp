/*
 * Stores a time line as two parallel vectors, steps and moments, that stay the same length with
 * moments[i] belonging to steps[i]; AddMoment keeps the steps ascending and unique. LoadFromStream
 * fills both in stored order. The lookups scan linearly and rely on that ordering. CompileActions
 * writes the moment type and each step number into the global event context before compiling that
 * step's event.
 */
#include "core/resources/timeline.h"

#include "core/events/event_types.h"

#include "core/events/event_context.h"
#include "base/stream.h"

namespace {
// A moment is at least its step and an event's version and count.
constexpr size_t kMinMomentBytes = 12;
}  // namespace

CTimeLine::CTimeLine() = default;
CTimeLine::~CTimeLine() = default;

void CTimeLine::Clear() {
  moments.clear();
  steps.clear();
}

// Moments keep the order of the data. A moment whose event fails to read
// fails the time line, since the bytes after it would be misread.
bool CTimeLine::LoadFromStream(CStream& s) {
  // Clearing first keeps earlier moments from mixing with the newly read ones.
  Clear();
  if (s.ReadInteger() != kTimeLineVersion) return false;
  int32_t count = s.ReadInteger();
  // Refuses a count the remaining bytes cannot hold at 12 bytes per moment before reserving; with
  // 120 bytes left, at most 10 moments pass.
  if (count < 0 || size_t(count) > s.Remaining() / kMinMomentBytes) return false;
  moments.reserve(size_t(count));
  steps.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    // The step is pushed before its event is read, so the two vectors grow together even when that
    // read fails.
    steps.push_back(s.ReadInteger());
    moments.push_back(std::make_unique<CEvent>());
    if (!moments.back()->LoadFromStream(s)) return false;
  }
  return true;
}

CEvent* CTimeLine::GetMomentEvent(int32_t i) const {
  if (i < 0 || i >= MomentCount()) return nullptr;
  return moments[size_t(i)].get();
}

int32_t CTimeLine::GetMomentStep(int32_t i) const {
  // 0 is also a valid step, so callers must check the index themselves.
  if (i < 0 || i >= MomentCount()) return 0;
  return steps[size_t(i)];
}

int32_t CTimeLine::FindMoment(int32_t step) const {
  for (int32_t i = 0; i < MomentCount(); ++i)
    if (steps[size_t(i)] == step) return i;
  return -1;
}

// With steps {5, 10}: position 7.5 gives 1 and 12 gives 2 (the count); -1 only for an empty time
// line.
int32_t CTimeLine::FirstMomentAtOrAfter(double position) const {
  if (MomentCount() == 0) return -1;
  for (int32_t i = 0; i < MomentCount(); ++i)
    if (steps[size_t(i)] >= position) return i;
  return MomentCount();
}

// With steps {5, 10}: position 7.5 gives 0; -1 when every step is above the position or there are
// none.
int32_t CTimeLine::LastMomentAtOrBefore(double position) const {
  for (int32_t i = MomentCount() - 1; i >= 0; --i)
    if (steps[size_t(i)] <= position) return i;
  return -1;
}

// With steps {5, 10}, adding 7 gives {5, 7, 10}, while adding 10 changes nothing.
void CTimeLine::AddMoment(int32_t step) {
  size_t at = 0;
  while (at < steps.size() && steps[at] < step) ++at;
  if (at < steps.size() && steps[at] == step) return;
  steps.insert(steps.begin() + std::ptrdiff_t(at), step);
  // Inserted at the same position so moments[i] stays paired with steps[i].
  moments.insert(moments.begin() + std::ptrdiff_t(at), std::make_unique<CEvent>());
}

void CTimeLine::DeleteMoment(int32_t step) {
  int32_t i = FindMoment(step);
  if (i < 0) return;
  steps.erase(steps.begin() + i);
  moments.erase(moments.begin() + i);
}

bool CTimeLine::CompileActions() {
  // The type and the last step number remain in g_event after this returns.
  g_event.type = kEventTypeMoment;
  for (int32_t i = 0; i < MomentCount(); ++i) {
    g_event.number = steps[size_t(i)];
    if (!moments[size_t(i)]->Compile()) return false;
  }
  return true;
}
