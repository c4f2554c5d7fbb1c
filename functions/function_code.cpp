#include "functions/function_code.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/events/code_arguments.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/variable_list.h"
#include "script/variable_names.h"
#include "script/variables.h"

namespace {

// ---------------------------------------------------------------------------
// Events.

// User event n is the other event 10 + n.
constexpr int32_t kFirstUserEvent = 10;

bool F_event_perform(CInstance* self, CInstance* other, int, RValue* args, RValue&) {
  PerformInstanceEvent(self, other, ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

bool F_event_user(CInstance* self, CInstance* other, int, RValue* args, RValue&) {
  // A number past the int32 range names no event.
  const int64_t number = int64_t(kFirstUserEvent) + ArgInt(args, 0);
  if (number <= INT32_MAX) PerformInstanceEvent(self, other, kEventTypeOther, int32_t(number));
  return true;
}

bool F_event_perform_object(CInstance* self, CInstance* other, int, RValue* args, RValue&) {
  if (self == nullptr) return true;
  PerformEvent(self, other, ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2));
  return true;
}

// ---------------------------------------------------------------------------
// Code given as text.

// Compiles the text as a program and runs it with the further arguments as
// argument0 upward; a compile error is reported with the heading and the
// code does not run. The code reports its own run-time errors.
void CompileAndRun(CInstance* self, CInstance* other, const std::string& text, const char* heading, int argc,
                   const RValue* args, RValue& result) {
  CCode code(text, false);
  if (!code.Compile()) {
    ReportError(std::string(heading) + "\r" + g_errors.code_error_text, false);
    g_errors.code_error_latched = false;
    return;
  }
  if (!RunCodeWithArguments(ExecuteCodeReportingErrors, self, other, &code, argc, args, result))
    result.SetReal(0.0);
}

// Text file lines: a line ends at LF, CR LF counts as one line end, a lone
// CR is dropped and Ctrl-Z ends the readable text. Each line is followed by
// a single CR in the code.
std::string CodeOfTextFile(const std::vector<uint8_t>& bytes) {
  std::string code;
  std::string line;
  bool open_line = false;
  for (uint8_t byte : bytes) {
    if (byte == 26) break;
    if (byte == 10) {
      code += line;
      code += '\r';
      line.clear();
      open_line = false;
    } else if (byte != 13) {
      line.push_back(char(byte));
      open_line = true;
    }
  }
  if (open_line) code += line + '\r';
  return code;
}

bool F_execute_string(CInstance* self, CInstance* other, int argc, RValue* args, RValue& result) {
  if (argc <= 0) return true;
  argc = std::min(argc, int(kMaxCallArguments));
  CompileAndRun(self, other, ArgString(args, 0), "COMPILATION ERROR in string to be executed", argc - 1,
                args + 1, result);
  return true;
}

bool F_execute_file(CInstance* self, CInstance* other, int argc, RValue* args, RValue& result) {
  if (argc <= 0) return true;
  argc = std::min(argc, int(kMaxCallArguments));
  const std::string path = platform::NativePath(ArgString(args, 0));
  std::vector<uint8_t> bytes;
  if (platform::IsFolder(path) || !platform::ReadWholeFile(path, bytes)) {
    ShowRuntimeError("Trying to execute non-existing file.", false);
    return true;
  }
  CompileAndRun(self, other, CodeOfTextFile(bytes), "COMPILATION ERROR in file to be executed", argc - 1,
                args + 1, result);
  return true;
}

// ---------------------------------------------------------------------------
// Variables by name.

// The flat index of an element, or none: an index of 32000 or more is
// reported (the first index checked first); a negative one reaches no
// element, so reads give 0 and writes do nothing, without a message.
std::optional<int32_t> FlatIndex(const RValue* args, int first, int dimensions) {
  int64_t flat = 0;
  bool negative = false;
  for (int d = 0; d < dimensions; ++d) {
    const int64_t index = ArgInt64(args, first + d);
    if (index >= kArrayRowSize) {
      ShowRuntimeError("Array index >= 32000", false);
      return std::nullopt;
    }
    // Once an index is negative the element is none; the flat index is not
    // formed, so an index beyond every integer cannot overflow it.
    negative = negative || index < 0;
    if (!negative) flat = flat * kArrayRowSize + index;
  }
  if (negative) return std::nullopt;
  return int32_t(flat);
}

// Where a variable lives: the global scope or the calling instance.
struct RScope {
  bool global;
  bool Get(CInstance* self, int32_t id, int32_t index, RValue& value) const {
    if (global) return GetGlobalVariable(id, index, value);
    return self != nullptr && GetInstanceVariable(self, id, index, value);
  }
  void Set(CInstance* self, int32_t id, int32_t index, const RValue& value) const {
    if (global) {
      SetGlobalVariable(id, index, value);
    } else if (self != nullptr) {
      SetInstanceVariable(self, id, index, value);
    }
  }
};

template <bool kGlobal>
bool F_variable_exists(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  RValue value;
  SetResultBool(result, RScope{kGlobal}.Get(self, GetVariableId(ArgString(args, 0)), 0, value));
  return true;
}

// Reads element (args after the name) of the named variable; the preset 0
// when it cannot be read.
template <bool kGlobal, int kDimensions>
bool F_variable_get(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  const std::optional<int32_t> index = kDimensions == 0 ? 0 : FlatIndex(args, 1, kDimensions);
  if (!index) return true;
  RValue value;
  if (RScope{kGlobal}.Get(self, GetVariableId(ArgString(args, 0)), *index, value)) result = std::move(value);
  return true;
}

// Writes the last argument, unchanged, to the element named by the others.
template <bool kGlobal, int kDimensions>
bool F_variable_set(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  const std::optional<int32_t> index = kDimensions == 0 ? 0 : FlatIndex(args, 1, kDimensions);
  if (!index) return true;
  RScope{kGlobal}.Set(self, GetVariableId(ArgString(args, 0)), *index, args[1 + kDimensions]);
  return true;
}

constexpr RFunctionRow kRows[] = {
    // The inherited event is the action's own behaviour.
    {"event_inherited", action_inherited, 0, ""},
    {"event_perform", F_event_perform, 2, "type, numb"},
    {"event_user", F_event_user, 1, "numb"},
    {"event_perform_object", F_event_perform_object, 3, "obj, type, numb"},
    {"execute_string", F_execute_string, -1, "str, ..."},
    {"execute_file", F_execute_file, -1, "fname, ..."},
    {"variable_global_exists", F_variable_exists<true>, 1, "name"},
    {"variable_global_get", F_variable_get<true, 0>, 1, "name"},
    {"variable_global_array_get", F_variable_get<true, 1>, 2, "name, ind"},
    {"variable_global_array2_get", F_variable_get<true, 2>, 3, "name, ind1, ind2"},
    {"variable_global_set", F_variable_set<true, 0>, 2, "name, value"},
    {"variable_global_array_set", F_variable_set<true, 1>, 3, "name, ind, value"},
    {"variable_global_array2_set", F_variable_set<true, 2>, 4, "name, ind1, ind2, value"},
    {"variable_local_exists", F_variable_exists<false>, 1, "name"},
    {"variable_local_get", F_variable_get<false, 0>, 1, "name"},
    {"variable_local_array_get", F_variable_get<false, 1>, 2, "name, ind"},
    {"variable_local_array2_get", F_variable_get<false, 2>, 3, "name, ind1, ind2"},
    {"variable_local_set", F_variable_set<false, 0>, 2, "name, value"},
    {"variable_local_array_set", F_variable_set<false, 1>, 3, "name, ind, value"},
    {"variable_local_array2_set", F_variable_set<false, 2>, 4, "name, ind1, ind2, value"},
};

}  // namespace

std::span<const RFunctionRow> CodeExecutionRows() { return kRows; }
