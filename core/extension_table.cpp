/*
 * Keeps the loaded extension packages and, once they are prepared, three parallel tables indexed
 * by function id: the external id, the kind and the compiled code. LoadExtensionPackages clears
 * everything, checks the section version and reads the packages in turn. PrepareExtensionPackages
 * must follow it. It defines every package constant, sizes the tables to the largest function id
 * plus one, marks every id as a DLL function with external id -1, and compiles the functions of
 * script files. Name and id lookups search the packages in load order, and the table getters give
 * -1 or null for an id outside the tables.
 */
#include "core/extension_table.h"

#include <memory>
#include <vector>

#include "core/main_window.h"
#include "script/error_report.h"
#include "script/value.h"
#include "core/extension.h"

#include "script/constants.h"

namespace {

// One function-local static holds all extension state, so ClearExtensionPackages resets every
// member at once; after preparation, external_ids, kinds and codes each hold largest_id + 1
// entries.
struct RExtensionState {
  std::vector<std::unique_ptr<CExtensionPackage>> packages;
  int32_t largest_id = 0;
  std::vector<int32_t> external_ids;
  std::vector<int32_t> kinds;
  std::vector<std::unique_ptr<CCode>> codes;
};

RExtensionState& State() {
  static RExtensionState state;
  return state;
}

// A package record is at least its version, two string lengths, a file
// count and the data block's length.
constexpr size_t kMinPackageBytes = 5 * 4;

// Visits every function of every file of every package in load order, handing the package and file
// along with each function.
template <class F>
void ForEachFunction(F&& visit) {
  for (const auto& p : State().packages)
    for (const auto& file : p->files)
      for (const auto& f : file->functions) visit(*p, *file, *f);
}

// The first package in load order that knows the id wins, so a duplicate id in a later package is
// never reached.
CExtensionFunction* FunctionWithId(int32_t id) {
  for (const auto& p : State().packages)
    if (CExtensionFunction* f = p->FindFunctionById(id)) return f;
  return nullptr;
}

void DefinePackageConstants() {
  for (const auto& p : State().packages)
    for (const auto& file : p->files)
      for (const auto& c : file->constants) DefineConstant(c->name, c->value);
}

// Script functions compile into the code table; DLL functions stay unbound
// (external id -1, so a call gives real 0) until the external-call layer binds
// them.
bool CompileScriptFunction(const CExtensionPackage& p, CExtensionFunction& f) {
  auto& st = State();
  const size_t id = size_t(f.id);
  // Any code this id already had is freed first, so a function with an empty body leaves the slot
  // null and the kind as preparation set it.
  st.codes[id].reset();
  if (f.code.empty()) return true;
  auto code = std::make_unique<CCode>(f.code, false);
  // The function keeps no source once it is handed to the code object, so preparing again without
  // reloading leaves it with no code and the DLL kind.
  f.code.clear();
  if (!code->Compile()) {
    // On a compile failure the slot stays null and preparation stops here, so the functions after
    // this one are not compiled.
    ReportError("COMPILATION ERROR in extension package " + p.name + "\r" + CodeErrorText, true);
    return false;
  }
  st.codes[id] = std::move(code);
  // Only a function that compiled is marked as script; every other id keeps the DLL kind that
  // preparation filled in.
  st.kinds[id] = kExtensionFunctionScript;
  return true;
}

}  // namespace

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
  // Each package takes at least kMinPackageBytes, so a count larger than the remaining bytes could
  // hold is refused before anything is allocated; for example, 100 remaining bytes allow at most 5
  // packages.
  if (count < 0 || size_t(count) > s.Remaining() / kMinPackageBytes) return false;
  for (int32_t i = 0; i < count; ++i) {
    auto package = std::make_unique<CExtensionPackage>();
    bool ok = package->LoadFromStream(s);
    // The package is kept even when its load fails, so a partly read package stays in the table
    // until the next clear.
    State().packages.push_back(std::move(package));
    if (!ok) {
      ShowMessage("Error in loading extension packages.");
      return false;
    }
  }
  return true;
}

bool PrepareExtensionPackages() {
  auto& st = State();
  DefinePackageConstants();
  int32_t largest = 0;
  // The tables span ids 0 through the largest id; with no functions, or only ids of 0 or below,
  // largest stays 0 and each table gets one entry.
  ForEachFunction([&](const CExtensionPackage&, const CExtensionFile&, const CExtensionFunction& f) {
    if (f.id > largest) largest = f.id;
  });
  st.largest_id = largest;
  st.external_ids.assign(size_t(largest) + 1, -1);
  st.kinds.assign(size_t(largest) + 1, kExtensionFunctionDll);
  st.codes.clear();
  st.codes.resize(size_t(largest) + 1);
  for (const auto& p : st.packages)
    for (const auto& file : p->files)
      if (file->kind == kExtensionFileScript)
        for (const auto& f : file->functions)
          if (!CompileScriptFunction(*p, *f)) return false;
  return true;
}

int32_t GetExtensionPackageCount() { return int32_t(State().packages.size()); }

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
  // -100 rather than -1 marks a missing function, so it cannot be mistaken for a valid argument
  // count such as -1.
  return f ? f->argument_count : -100;
}

std::string GetExtensionFunctionName(int32_t id) {
  const CExtensionFunction* f = FunctionWithId(id);
  return f ? f->name : std::string();
}

int32_t GetExtensionLargestId() { return State().largest_id; }

int32_t GetExtensionFunctionKind(int32_t id) {
  if (id < 0 || size_t(id) >= State().kinds.size()) return -1;
  return State().kinds[size_t(id)];
}

int32_t GetExtensionExternalId(int32_t id) {
  if (id < 0 || size_t(id) >= State().external_ids.size()) return -1;
  return State().external_ids[size_t(id)];
}

CCode* GetExtensionFunctionCode(int32_t id) {
  if (id < 0 || size_t(id) >= State().codes.size()) return nullptr;
  return State().codes[size_t(id)].get();
}
