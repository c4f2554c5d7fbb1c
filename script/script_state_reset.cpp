#include "script/script_state.h"

#include <cstddef>
#include <cstdint>

#include "script/constants.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/operators.h"
#include "script/random.h"
#include "script/user_constants.h"
#include "script/variable_list.h"
#include "script/variables.h"

namespace {

// The budgets have constant initialisers, so they hold their start-up values
// before any dynamic initialisation, including these copies.
const int64_t start_step_budget = ScriptStepBudget;
const size_t start_stack_budget = ScriptStackBudget;
const int64_t start_element_budget = VariableElementBudget;
const int64_t start_string_length = MaxScriptStringLength;

}  // namespace

void ResetScriptState() {
  InitGlobalVariables();
  RandomizeSeed();
  ClearUserConstants();
  ResetConstantsToBuiltin();
  ResetErrorReporting();
  ScriptStepBudget = start_step_budget;
  ScriptStackBudget = start_stack_budget;
  VariableElementBudget = start_element_budget;
  MaxScriptStringLength = start_string_length;
}
