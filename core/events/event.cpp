/*
 * Holds an event's list of actions; every change to the list, and the event's destruction,
 * invalidates the dispatch table so no cached row keeps a freed event or a stale sole-code route.
 * Loading clears first, and a failed load keeps the actions read before it.
 */
#include "core/events/event.h"

#include "core/events/event_context.h"
#include "base/stream.h"
#include "core/events/action.h"
#include "core/events/dispatch_table.h"

namespace {
// The shortest action record is its version alone; a count that the bytes
// left cannot hold is refused before anything is allocated.
constexpr size_t kMinActionRecordBytes = 4;
}  // namespace

CEvent::CEvent() = default;
CEvent::~CEvent() { InvalidateDispatchTable(); }

CAction* CEvent::GetAction(int32_t i) const {
  if (i < 0 || i >= ActionCount()) return nullptr;
  return actions[size_t(i)].get();
}

void CEvent::AddCodeAction(const std::string& code) {
  actions.push_back(CAction::CreateCodeAction(code));
  InvalidateDispatchTable();
}

void CEvent::Clear() {
  actions.clear();
  InvalidateDispatchTable();
}

bool CEvent::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kEventVersion) return false;
  int32_t count = s.ReadInteger();
  // With 40 bytes left, at most 10 actions can pass; a larger count is refused before reserve
  // allocates.
  if (count < 0 || size_t(count) > s.Remaining() / kMinActionRecordBytes) return false;
  actions.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    auto action = std::make_unique<CAction>(0);
    bool ok = action->Load(s);
    actions.push_back(std::move(action));
    if (!ok) return false;
  }
  return true;
}

bool CEvent::Compile() {
  for (int32_t i = 0; i < ActionCount(); ++i) {
    // Set before each compile so that a compile error names this action.
    g_event.action = i;
    if (!actions[size_t(i)]->Compile()) return false;
  }
  return true;
}
