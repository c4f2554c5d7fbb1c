/*
 * Keeps the loaded extension packages and a table indexed by function id that records, for each
 * id, whether it is a DLL function bound to an external-call id or a script function with compiled
 * code. LoadExtensionPackages reads the package records. PrepareExtensionPackages must run next:
 * it defines the constants, sizes the table to the largest id, and binds or compiles each
 * function. Only then does CallExtensionFunction find its ids, and the initialization and
 * finalization calls go through it. All of this state lives in one function-local static, which
 * ClearExtensionPackages and ResetExtensionState empty.
 */
#include "core/resources/extension_table.h"

#include <memory>
#include <vector>

#include "core/events/code_arguments.h"
#include "core/resources/extension.h"
#include "core/loop/run_state.h"
#include "core/world/instance.h"
#include "platform/desktop/message_box.h"
#include "script/constants.h"
#include "script/error_report.h"
#include "script/external_functions.h"
#include "script/interpreter.h"
#include "script/value.h"

namespace {

// The three vectors are parallel and, after preparation, hold largest_id + 1 slots each.
// external_ids is -1 until a bind fills it, kinds defaults to DLL, and codes is null except for
// successfully compiled script functions.
struct RExtensionState {
  std::vector<std::unique_ptr<CExtensionPackage>> packages;
  int32_t largest_id = 0;
  std::vector<int32_t> external_ids;
  std::vector<int32_t> kinds;
  std::vector<std::unique_ptr<CCode>> codes;
};

// A function-local static is built on first use, so it does not depend on the initialization order
// of other translation units.
RExtensionState& State() {
  static RExtensionState state;
  return state;
}

// A package record is at least its version, two string lengths, a file
// count and the data block's length.
constexpr size_t kMinPackageBytes = 5 * 4;

// Visits functions in package, file and function order, and passes the owning package and file so
// a visitor can reach the folder path and the file kind.
template <class F>
void ForEachFunction(F&& visit) {
  for (const auto& p : State().packages)
    for (const auto& file : p->files)
      for (const auto& f : file->functions) visit(*p, *file, *f);
}

// When several packages hold the same id, the first package in order whose lookup finds it wins.
CExtensionFunction* FunctionWithId(int32_t id) {
  for (const auto& p : State().packages)
    if (CExtensionFunction* f = p->FindFunctionById(id)) return f;
  return nullptr;
}

// A DLL function is bound through the external-call table; one that cannot
// be bound keeps the id -1, so its calls give real 0. In secure mode no
// library is loaded at all: loading runs the library's own start-up code,
// and every call would be refused anyway.
void BindDllFunction(const CExtensionPackage& p, const CExtensionFile& file, const CExtensionFunction& f) {
  if (g_run.secure_mode) return;
  // All 17 slots are mapped, and GetArgumentType answers real beyond 15. Only a stored type of 1
  // becomes an external string; 0, 2 or any other value becomes real.
  int32_t types[kExtensionArgumentTypes];
  for (int32_t k = 0; k < kExtensionArgumentTypes; ++k)
    types[k] = f.GetArgumentType(k) == kExtensionTypeString ? kExternalTypeString : kExternalTypeReal;
  const int32_t result = f.result_type == kExtensionTypeString ? kExternalTypeString : kExternalTypeReal;
  // Only the cdecl code 12 gives convention 0; any other stored value is passed as stdcall.
  const int32_t convention = f.call_convention == kExtensionCdecl ? 0 : kExternalStdcall;
  // The library is opened from the package's temporary folder, where LoadFromStream wrote the
  // file. The tables were sized from the largest id, so the id indexes within them.
  State().external_ids[size_t(f.id)] = ExternalDefine(p.FolderPath() + "/" + file.file_name, f.external_name,
                                                     convention, f.argument_count, types, result);
  State().kinds[size_t(f.id)] = kExtensionFunctionDll;
}

// Script functions compile into the code table.
bool CompileScriptFunction(const CExtensionPackage& p, CExtensionFunction& f) {
  auto& st = State();
  const size_t id = size_t(f.id);
  // Any earlier code in the slot is dropped first. An empty body then leaves the slot null and the
  // kind at its DLL default, so a call goes to external id -1.
  st.codes[id].reset();
  if (f.code.empty()) return true;
  auto code = std::make_unique<CCode>(f.code, false);
  // The text is released only after the CCode has been constructed from it, so a second
  // preparation would find an empty body.
  f.code.clear();
  if (!code->Compile()) {
    ReportError("COMPILATION ERROR in extension package " + p.name + "\r" + g_errors.code_error_text, true);
    g_errors.code_error_latched = false;
    return false;
  }
  st.codes[id] = std::move(code);
  // The kind becomes script only after a successful compile.
  st.kinds[id] = kExtensionFunctionScript;
  return true;
}

// Files of the no-data and other kinds get neither step, so their functions' ids stay DLL with
// external id -1.
bool PrepareFunction(const CExtensionPackage& p, const CExtensionFile& file, CExtensionFunction& f) {
  if (file.kind == kExtensionFileDll) BindDllFunction(p, file, f);
  if (file.kind == kExtensionFileScript) return CompileScriptFunction(p, f);
  return true;
}

void SetCodeError(const std::string& text) {
  g_errors.code_error_latched = false;
  g_errors.code_error_text = text;
  g_errors.code_error_latched = true;
}

constexpr const char* kSecureModeRefusal = "In secure mode you cannot use extension packages.";

// Runs the named function of every file that has one, in package and file
// order, for a scratch instance outside any room; the first failure is a
// fatal error.
bool CallFileFunctions(std::string CExtensionFile::*which, const char* missing) {
  for (const auto& p : State().packages) {
    for (const auto& file : p->files) {
      // The pointer-to-member selects either the initialization or the finalization field, so both
      // callers share this loop.
      const std::string& name = (*file).*which;
      if (name.empty()) continue;
      // Secure mode is tested only when a file actually names a function, so packages without such
      // functions pass in secure mode.
      if (g_run.secure_mode) {
        ReportError(kSecureModeRefusal, true);
        return false;
      }
      const CExtensionFunction* f = file->FindFunctionByName(name);
      if (f == nullptr) {
        ReportError(missing + name, true);
        return false;
      }
      // A fresh scratch instance serves as both self and other and is destroyed after each call;
      // the function gets no arguments, and its result is discarded.
      CInstance temp(0, 0, 0, 0);
      RValue result;
      if (!CallExtensionFunction(f->id, &temp, &temp, 0, nullptr, result)) {
        // A failure inside the call leaves its reason in code_error_text, which is reported as
        // fatal and then unlatched.
        ReportError(g_errors.code_error_text, true);
        g_errors.code_error_latched = false;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// External functions already defined stay; ResetExtensionState clears both.
void ClearExtensionPackages() {
  auto& st = State();
  st.packages.clear();
  st.largest_id = 0;
  st.external_ids.clear();
  st.kinds.clear();
  st.codes.clear();
}

bool LoadExtensionPackages(CStream& s) {
  ClearExtensionPackages();
  if (s.ReadInteger() != kExtensionSectionVersion) return false;
  int32_t count = s.ReadInteger();
  // Every package needs at least 20 bytes, so a larger count is rejected before the loop. For
  // example, 100 remaining bytes allow at most 5 packages.
  if (count < 0 || size_t(count) > s.Remaining() / kMinPackageBytes) return false;
  for (int32_t i = 0; i < count; ++i) {
    auto package = std::make_unique<CExtensionPackage>();
    bool ok = package->LoadFromStream(s);
    // A package whose read failed is still kept in the table, and the next clear frees it along
    // with the others.
    State().packages.push_back(std::move(package));
    if (!ok) {
      ShowMessage("Error in loading extension packages.");
      return false;
    }
  }
  return true;
}

void DefinePackageConstants() {
  for (const auto& p : State().packages)
    for (const auto& file : p->files)
      for (const auto& c : file->constants) DefineConstant(c->name, c->value);
}

bool PrepareExtensionPackages() {
  auto& st = State();
  DefinePackageConstants();
  int32_t largest = 0;
  // With no functions the largest id stays 0, giving tables of one slot.
  ForEachFunction([&](const CExtensionPackage&, const CExtensionFile&, const CExtensionFunction& f) {
    if (f.id > largest) largest = f.id;
  });
  st.largest_id = largest;
  // For example, a largest id of 4 gives slots 0 to 4, each starting as DLL with external id -1;
  // an id that no function uses keeps those values.
  st.external_ids.assign(size_t(largest) + 1, -1);
  st.kinds.assign(size_t(largest) + 1, kExtensionFunctionDll);
  // Clearing before the resize makes every slot start null instead of keeping code from an earlier
  // preparation.
  st.codes.clear();
  st.codes.resize(size_t(largest) + 1);
  // Stops at the first compile failure, leaving later functions unprepared.
  for (const auto& p : st.packages)
    for (const auto& file : p->files)
      for (const auto& f : file->functions)
        if (!PrepareFunction(*p, *file, *f)) return false;
  return true;
}

bool CallExtensionFunction(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                           RValue& result) {
  auto& st = State();
  // Before preparation kinds is empty, so every id is rejected here without an error text.
  if (id < 0 || id > st.largest_id || size_t(id) >= st.kinds.size()) return false;
  if (g_run.secure_mode) {
    SetCodeError(kSecureModeRefusal);
    return false;
  }
  const size_t slot = size_t(id);
  // DLL is also the kind of unbound and unused ids; their external id of -1 yields the header's
  // real 0.
  if (st.kinds[slot] == kExtensionFunctionDll) {
    RValue answer;
    // The call writes into a fresh RValue, so result is replaced only after the call returns.
    ExternalCall(st.external_ids[slot], argc, args, answer);
    result = std::move(answer);
    return true;
  }
  const CCode* code = st.codes[slot].get();
  if (st.kinds[slot] != kExtensionFunctionScript || code == nullptr) return false;
  if (RunCodeWithArguments(TryExecuteCode, self, other, code, argc, args, result)) return true;
  // The inner error text is prefixed with the function's name and a carriage return.
  SetCodeError("In extension function " + GetExtensionFunctionName(id) + ":\r" + g_errors.code_error_text);
  return false;
}

bool CallExtensionInitFunctions() {
  return CallFileFunctions(&CExtensionFile::initialization_function, "Could not locate initialization function ");
}

bool CallExtensionFinalFunctions() {
  return CallFileFunctions(&CExtensionFile::finalization_function, "Could not locate finalization function ");
}

void ResetExtensionState() {
  ClearExtensionPackages();
  ResetExternalFunctions();
}

static int32_t GetExtensionPackageCount() { return int32_t(State().packages.size()); }

CExtensionPackage* GetExtensionPackage(int32_t index) {
  if (index < 0 || index >= GetExtensionPackageCount()) return nullptr;
  return State().packages[size_t(index)].get();
}

int32_t FindExtensionFunctionId(const std::string& name) {
  for (const auto& p : State().packages)
    if (const CExtensionFunction* f = p->FindFunctionByName(name)) return f->id;
  return -1;
}

int32_t GetExtensionFunctionArgCount(int32_t id) {
  const CExtensionFunction* f = FunctionWithId(id);
  // The sentinel is -100, not -1, because -1 is an argument_count a function can hold (it is the
  // default).
  return f ? f->argument_count : -100;
}

std::string GetExtensionFunctionName(int32_t id) {
  const CExtensionFunction* f = FunctionWithId(id);
  return f ? f->name : std::string();
}
