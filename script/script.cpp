/*
 * Holds one script's source and owns its compiled code; loading clears both, and Compile replaces
 * any earlier code.
 */
#include "script/script.h"

#include "script/value.h"

CScript::CScript() = default;
CScript::~CScript() = default;

void CScript::Clear() {
  source.clear();
  code.reset();
}

bool CScript::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kScriptRecordVersion) return false;
  source = s.ReadString();
  return true;
}

void CScript::SaveToStream(CStream& s) const {
  s.WriteInteger(kScriptRecordVersion);
  s.WriteString(source);
}

bool CScript::Compile() {
  // The new code is kept even when its compilation fails.
  code = std::make_unique<CCode>(source, false);
  return code->Compile();
}
