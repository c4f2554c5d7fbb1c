/*
 * Holds one trigger: LoadFromStream reads its fields after a version check, and Compile turns the
 * condition text into a CCode, reporting any compile error together with the trigger's name.
 */
#include "core/resources/trigger.h"

#include "base/stream.h"
#include "script/error_report.h"
#include "script/value.h"

CTrigger::CTrigger() = default;
CTrigger::~CTrigger() = default;

void CTrigger::Clear() {
  name.clear();
  condition.clear();
  compiled_condition.reset();
  constant_name.clear();
  moment = 1;
}

bool CTrigger::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kTriggerVersion) return false;
  name = s.ReadString();
  condition = s.ReadString();
  moment = s.ReadInteger();
  constant_name = s.ReadString();
  return true;
}

// The condition is a program whose returned value decides.
bool CTrigger::Compile() {
  // Each call replaces the earlier compiled condition; a condition that fails to compile stays
  // held here.
  compiled_condition = std::make_unique<CCode>(condition, false);
  if (compiled_condition->Compile()) return true;
  ReportError("COMPILATION ERROR in condition of trigger " + name + "\r" + g_errors.code_error_text, true);
  return false;
}
