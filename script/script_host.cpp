// The installed host and the "no game" host that stands in before one is.
#include "script/script_host.h"

namespace {

int32_t NoInstances() { return 0; }
CInstance* NoInstanceAt(int32_t) { return nullptr; }
// Clears shared so callers never walk an empty list.
CInstance* NoSoleInstance(int32_t, int32_t&, bool& shared) {
  shared = false;
  return nullptr;
}
int32_t NoObjectInstances(int32_t) { return 0; }
CInstance* NoObjectInstanceAt(int32_t, int32_t) { return nullptr; }
CInstance* NoScratchInstance() { return nullptr; }
void NoDisposal(CInstance*) {}
// No resources and no extension functions exist, so every name answers -1.
int32_t NoName(const std::string&) { return -1; }
// -100 means no such function, matching the host table's convention.
int32_t NoArgumentCount(int32_t) { return -100; }
bool NoExtensionCall(int32_t, CInstance*, CInstance*, int32_t, RValue*, RValue&) { return false; }
// Reading a variable that was never set is an error.
bool UnsetVariablesFail() { return false; }
RErrorPlace NoPlace() { return RErrorPlace{}; }
void NothingAfterError(bool) {}
void NoMessage(const std::string&) {}

// Constant, so the table is in place before any start-up code runs.
constexpr RScriptHost kNoGameHost{
    .instance_count = NoInstances,
    .instance_at = NoInstanceAt,
    .find_instance = NoInstanceAt,
    .find_sole_instance = NoSoleInstance,
    .object_instance_count = NoObjectInstances,
    .object_instance_at = NoObjectInstanceAt,
    .create_scratch_instance = NoScratchInstance,
    .destroy_scratch_instance = NoDisposal,
    .find_resource = NoName,
    .find_extension_function = NoName,
    .extension_argument_count = NoArgumentCount,
    .call_extension_function = NoExtensionCall,
    .uninitialised_variables_are_zero = UnsetVariablesFail,
    .error_place = NoPlace,
    .error_handled = NothingAfterError,
    .show_message = NoMessage,
};

}  // namespace

// Constant-initialised from the no-game table, so ScriptHost() answers before any SetScriptHost
// call.
constinit RScriptHost g_installed_script_host = kNoGameHost;

// Overwrites the whole table with a copy, so the caller's host may be temporary.
void SetScriptHost(const RScriptHost& host) { g_installed_script_host = host; }
