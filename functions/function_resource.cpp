// The resource family: its groups of built-in functions, registered in the
// order that fixes their ids.
#include "functions/function_resource.h"

#include "functions/function_families.h"
#include "script/error_report.h"

namespace resfn {

// Only a true done writes the result, as real 1; on false the report is the only effect and the
// caller's preset result stays.
void OneOrReport(bool done, RValue& result, const char* message) {
  if (done)
    SetResultReal(result, 1);
  else
    Report(message);
}

void Report(const char* message) { ShowRuntimeError(message, false); }

bool FoundOrReport(bool exists, const char* message) {
  if (!exists) Report(message);
  return exists;
}

// Index 0 is a valid copy; only a negative index is reported.
void CopyOrReport(int32_t copy, RValue& result, const char* message) {
  if (copy < 0)
    Report(message);
  else
    SetResultReal(result, copy);
}

}  // namespace resfn

// The call order fixes the ids of each group; sprites come first and rooms last.
void RegisterResourceFunctions() {
  RegisterSpriteResourceFunctions();
  RegisterBackgroundResourceFunctions();
  RegisterSoundResourceFunctions();
  RegisterFontResourceFunctions();
  RegisterScriptResourceFunctions();
  RegisterPathResourceFunctions();
  RegisterTimeLineResourceFunctions();
  RegisterObjectResourceFunctions();
  RegisterRoomResourceFunctions();
}
