// The table of functions of shared libraries that games call: a definition
// names the library, export, calling convention, argument and result types
// and gives an id (its index in the table); a call by id passes script values.
// Entries are never removed: freeing a library only unbinds its entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "script/value.h"

constexpr int32_t kExternalMaxArguments = 16;
constexpr int32_t kExternalStdcall = 1;
constexpr int32_t kExternalTypeReal = 0;
constexpr int32_t kExternalTypeString = 1;

struct RFunction {
  std::string library_name;  // as given to the definition
  void* module = nullptr;    // none once the library is freed
  std::string function_name;
  void* procedure = nullptr;
  int32_t call_convention = 0;  // 1 stdcall, else cdecl (both are the C convention here)
  int32_t argument_count = 0;
  std::array<int32_t, kExternalMaxArguments + 1> argument_types{};  // 0 real, 1 string
  int32_t result_type = 0;                                        // 0 real, else string
};

// The id of a new entry, or -1: more than 16 arguments, a string argument
// among 5 or more, a library that does not load or an export it lacks. A
// library already bound by an entry of the same name (letters compared
// without regard to case) is reused, else loaded.
int32_t ExternalDefine(const std::string& library, const std::string& function_name, int32_t call_convention,
                       int32_t argument_count, const int32_t* argument_types, int32_t result_type);
// Calls entry id. The result is real 0 unless the id is defined, still bound
// and defined with exactly argc arguments; the defined types decide what is
// passed (a string's real part is passed as 0, a real as an empty text).
void ExternalCall(int32_t id, int32_t argc, const RValue* args, RValue& result);
// Frees the library once and unbinds every entry of it.
void ExternalFree(const std::string& library);
int32_t ExternalFunctionCount();
const RFunction* GetExternalFunction(int32_t id);
// Frees every library and empties the table (the end of a run, and tests).
void ResetExternalFunctions();
