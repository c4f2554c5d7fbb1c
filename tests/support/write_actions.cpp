/*
 * Writes an event and its actions into a stream in the field order that object and time-line
 * records use. WriteEventRecord writes kEventVersion and the action count, then hands each action
 * to WriteActionRecord. Changing the order of any write changes the record layout.
 */
#include "tests/support/write_actions.h"

#include "core/events/event.h"
#include "base/stream.h"
#include "core/events/action.h"

namespace {

void WriteActionRecord(CStream& s, const CAction& a) {
  s.WriteInteger(kActionVersion);
  s.WriteInteger(a.library_id);
  s.WriteInteger(a.action_id);
  s.WriteInteger(a.kind);
  s.WriteBoolean(a.may_be_relative);
  s.WriteBoolean(a.is_question);
  s.WriteBoolean(a.has_applies_to);
  s.WriteInteger(a.execution_type);
  s.WriteString(a.function_name);
  s.WriteString(a.code);
  s.WriteInteger(a.argument_count);
  s.WriteInteger(a.argument_kind_count);
  // argument_kinds is indexed up to argument_kind_count without a bounds check, so it must hold at
  // least that many entries; argument_texts at the loop below must hold at least
  // argument_text_count.
  for (int32_t i = 0; i < a.argument_kind_count; ++i) s.WriteInteger(a.argument_kinds[size_t(i)]);
  s.WriteInteger(a.applies_to);
  s.WriteBoolean(a.relative);
  s.WriteInteger(a.argument_text_count);
  for (int32_t i = 0; i < a.argument_text_count; ++i) s.WriteString(a.argument_texts[size_t(i)]);
  s.WriteBoolean(a.is_not);
}

}  // namespace

void WriteEventRecord(CStream& s, const CEvent& event) {
  s.WriteInteger(kEventVersion);
  // The count comes from ActionCount() while the loop walks actions, so the two must agree for the
  // record to line up.
  s.WriteInteger(event.ActionCount());
  for (const auto& a : event.actions) WriteActionRecord(s, *a);
}
