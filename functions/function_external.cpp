/*
 * Defines, calls and frees functions of external libraries for scripts. Every handler first asks
 * RefusedInSecureMode and, in secure mode, reports and stops before any library call.
 * external_define checks its argument count, builds a zeroed array of argument types and hands it
 * to Define, which registers the function through ExternalDefine and returns its id. The
 * fixed-count templates external_defineN and external_callN read their arguments at fixed
 * positions. external_call passes the id and the remaining arguments to ExternalCall. kRows lists
 * every handler with its argument count and is exposed through ExternalFunctionRows.
 */
#include "functions/function_external.h"

#include "core/loop/run_state.h"
#include "functions/function_frame.h"
#include "script/error_report.h"
#include "script/external_functions.h"

namespace {

// Every one of these built-ins is refused in secure mode, before any library
// is touched.
bool RefusedInSecureMode() {
  if (!g_run.secure_mode) return false;
  ShowRuntimeError("In secure mode you cannot use DLLs", false);
  return true;
}

// A type argument is a string only when it rounds to exactly 1.
int32_t TypeOf(const RValue* args, int i) {
  return ArgInt64(args, i) == 1 ? kExternalTypeString : kExternalTypeReal;
}

void Define(const RValue* args, int32_t convention, int32_t count, const int32_t* types, int32_t result_type,
            RValue& result) {
  // The id becomes the result even when it is negative, so the script receives the failure value
  // as well as the report.
  const int32_t id = ExternalDefine(ArgString(args, 0), ArgString(args, 1), convention, count, types, result_type);
  if (id < 0) ShowRuntimeError("Error defining an external function.", false);
  SetResultReal(result, id);
}

// external_define(dll, name, calltype, restype, argnumb, argtype1 ...).
bool F_external_define(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  if (RefusedInSecureMode()) return true;
  // The count is read only when at least five arguments exist; otherwise -1 makes the next test
  // fail. With argc 7, argnumb must be exactly 2.
  const int64_t count = argc >= 5 ? ArgInt64(args, 4) : -1;
  if (argc < 5 || count != int64_t(argc) - 5) {
    ShowRuntimeError("Wrong number of arguments to external_define()", false);
    return true;
  }
  int32_t types[kExternalMaxArguments] = {};
  for (int32_t i = 0; i < int32_t(count); ++i) types[i] = TypeOf(args, 5 + i);
  // Above four arguments, any type other than 0 is refused. This is stricter than TypeOf, which
  // treats only 1 as a string.
  if (count > 4) {
    for (int32_t i = 0; i < int32_t(count); ++i)
      if (ArgInt64(args, 5 + i) != 0) {
        ShowRuntimeError("DLL functions with more than 4 arguments cannot have string arguments", false);
        return true;
      }
  }
  // The call type comes from argument 2 and the result type from argument 3.
  Define(args, ArgInt(args, 2), int32_t(count), types, TypeOf(args, 3), result);
  return true;
}

// external_defineN: cdecl; up to 4 arguments their types come before the
// result type, from 5 on every argument is a real.
template <int N>
bool F_external_define_n(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  if (RefusedInSecureMode()) return true;
  // For N above 4 no types are read, so the result type sits at index 2, just after dll and name.
  // For N = 2, the types are at 2 and 3 and the result type at 4.
  constexpr int kTyped = N <= 4 ? N : 0;
  int32_t types[kExternalMaxArguments] = {};
  for (int i = 0; i < kTyped; ++i) types[i] = TypeOf(args, 2 + i);
  Define(args, 0, N, types, TypeOf(args, 2 + kTyped), result);
  return true;
}

void Call(int argc, const RValue* args, RValue& result) {
  // With no arguments there is no id, and the result is left as it was.
  if (argc < 1) return;
  // args + 1 skips the id, so the library receives only the real arguments.
  ExternalCall(ArgInt(args, 0), argc - 1, args + 1, result);
}

bool F_external_call(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  if (RefusedInSecureMode()) return true;
  Call(argc, args, result);
  return true;
}

template <int N>
bool F_external_call_n(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  if (RefusedInSecureMode()) return true;
  // N + 1 counts the id in front of the N arguments.
  Call(N + 1, args, result);
  return true;
}

bool F_external_free(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (RefusedInSecureMode()) return true;
  ExternalFree(ArgString(args, 0));
  return true;
}

// For n = 2 this is 5 (dll, name, two types, result type); for n = 6 it is 3 (dll, name, result
// type).
constexpr int DefineArgCount(int n) { return n <= 4 ? 3 + n : 3; }

// A call's first argument is the id the definition returned; up to 4
// arguments the argument types come before the result type.
#define EXTERNAL_PAIR(n, define_arguments, call_arguments)                               \
  {"external_define" #n, F_external_define_n<n>, DefineArgCount(n), define_arguments}, { \
    "external_call" #n, F_external_call_n<n>, n + 1, call_arguments                      \
  }

// A count of -1 marks a handler that takes any number of arguments and checks the count itself.
constexpr RFunctionRow kRows[] = {
    {"external_define", F_external_define, -1, "dll, name, calltype, restype, argnumb, argtype1, ..."},
    {"external_call", F_external_call, -1, "id, arg1, ..."},
    {"external_free", F_external_free, 1, "dll"},
    EXTERNAL_PAIR(0, "dll, name, restype", "id"),
    EXTERNAL_PAIR(1, "dll, name, argtype1, restype", "id, arg1"),
    EXTERNAL_PAIR(2, "dll, name, argtype1, argtype2, restype", "id, arg1, arg2"),
    EXTERNAL_PAIR(3, "dll, name, argtype1, argtype2, argtype3, restype", "id, arg1, arg2, arg3"),
    EXTERNAL_PAIR(4, "dll, name, argtype1, argtype2, argtype3, argtype4, restype", "id, arg1, arg2, arg3, arg4"),
    EXTERNAL_PAIR(5, "dll, name, restype", "id, arg1, arg2, arg3, arg4, arg5"),
    EXTERNAL_PAIR(6, "dll, name, restype", "id, arg1, arg2, arg3, arg4, arg5, arg6"),
    EXTERNAL_PAIR(7, "dll, name, restype", "id, arg1, arg2, arg3, arg4, arg5, arg6, arg7"),
    EXTERNAL_PAIR(8, "dll, name, restype", "id, arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8"),
};

#undef EXTERNAL_PAIR

}  // namespace

std::span<const RFunctionRow> ExternalFunctionRows() { return kRows; }
