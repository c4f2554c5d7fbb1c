#include "script/script_state.h"

#include "script/constants.h"
#include "script/error_report.h"
#include "script/random.h"
#include "script/user_constants.h"

// Constant-initialised: code that runs before the program entry (module
// registrations) finds the record in place.
constinit ScriptState g_script;

void RArgumentPool::Grow() { arrays.push_back(std::make_unique<RValues>()); }

void ResetScriptState() {
  g_script = ScriptState{};
  RandomizeSeed();
  ClearUserConstants();
  ResetConstantsToBuiltin();
  ResetErrorReporting();
}
