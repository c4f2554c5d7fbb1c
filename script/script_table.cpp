// The script table: loading, compiling, lookups and running a script.
#include "script/script_table.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "script/arguments.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/value.h"
#include "script/script.h"

namespace {

constexpr int32_t kScriptsSectionVersion = 800;

struct ScriptTable {
  std::vector<std::unique_ptr<CScript>> scripts;
  std::vector<std::string> names;
};

// Constant-initialised (empty vectors), so it needs no first-use guard on
// every script call and exists before any other static is built.
constinit ScriptTable g_script_table;

ScriptTable& Table() { return g_script_table; }

void UpdateSlots() { g_script_slots = {g_script_table.scripts.data(), g_script_table.scripts.size()}; }


// Reads one slot's compressed block: the exists flag, then name and record.
bool LoadScriptSlot(CStream& s, size_t slot) {
  std::unique_ptr<CStream> block = s.ReadCompressedStream();
  if (!block->ReadBoolean()) return true;
  auto& table = Table();
  table.names[slot] = block->ReadString();
  auto script = std::make_unique<CScript>();
  if (!script->LoadFromStream(*block)) return false;
  table.scripts[slot] = std::move(script);
  return true;
}

}  // namespace

constinit RScriptSlots g_script_slots;

void FreeScripts() {
  Table().scripts.clear();
  Table().names.clear();
  UpdateSlots();
}

bool LoadScripts(CStream& s) {
  FreeScripts();
  if (s.ReadInteger() != kScriptsSectionVersion) return false;
  int32_t count = s.ReadInteger();
  // Each slot takes at least its 4-byte block length, so a count beyond the
  // remaining bytes is bad data, not a request for memory.
  if (count < 0 || static_cast<size_t>(count) > s.Remaining() / 4) return false;
  auto& table = Table();
  table.scripts.resize(static_cast<size_t>(count));
  table.names.resize(static_cast<size_t>(count));
  UpdateSlots();
  for (size_t slot = 0; slot < table.scripts.size(); ++slot) {
    if (!LoadScriptSlot(s, slot)) return false;
  }
  return true;
}

bool CompileScripts() {
  auto& table = Table();
  for (size_t i = 0; i < table.scripts.size(); ++i) {
    CScript* script = table.scripts[i].get();
    if (script == nullptr) continue;
    if (!script->Compile()) {
      ReportError("COMPILATION ERROR in Script: " + table.names[i] + "\r" + g_errors.code_error_text, true);
      return false;
    }
  }
  return true;
}

int32_t GetScriptCount() { return static_cast<int32_t>(Table().scripts.size()); }

bool ScriptExists(int32_t index) { return GetScript(index) != nullptr; }

CScript* GetScript(int32_t index) {
  if (index < 0 || index >= GetScriptCount()) return nullptr;
  return Table().scripts[static_cast<size_t>(index)].get();
}

static void GetScriptName(int32_t index, std::string& name) {
  name = ScriptExists(index) ? Table().names[static_cast<size_t>(index)] : "<undefined>";
}

std::string GetScriptName(int32_t index) {
  std::string name;
  GetScriptName(index, name);
  return name;
}

int32_t FindScript(const std::string& name) {
  auto& table = Table();
  for (size_t i = 0; i < table.scripts.size(); ++i) {
    if (table.scripts[i] != nullptr && table.names[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

namespace {

// Runs the script with the array as its script arguments; the caller's
// arguments stay in their own array, so nothing is saved or restored.
[[gnu::always_inline]] inline bool RunScriptOnArguments(int32_t index, CInstance* self, CInstance* other,
                                                         RValue* arguments, RValue& result) {
  CScript* script = GetScript(index);
  if (script == nullptr) return false;
  result.SetReal(0.0);
  bool ok;
  if (g_script.call_depth >= kMaxScriptDepth) [[unlikely]] {
    // The innermost level records why; every level on the way out adds its
    // name. A built-in called from code (script_execute) that asked for the
    // script is the place: the text names that code's line and script.
    const bool placed = g_errors.call_code != nullptr;
    g_errors.code_error_latched = false;
    g_errors.code_error_text = WithCallPlace(ScriptNestingMessage());
    g_errors.code_error_latched = true;
    result.SetString("ERROR");
    if (placed) return false;
    ok = false;
  } else if (script->code == nullptr) [[unlikely]] {
    g_errors.code_error_latched = false;
    g_errors.code_error_text = "Script is not compiled.";
    g_errors.code_error_latched = true;
    result.SetString("ERROR");
    ok = false;
  } else {
    RValue* const callers = g_script.arguments;
    g_script.arguments = arguments;
    ++g_script.call_depth;
    ok = TryExecuteScriptBody(self, other, script->code.get(), result);
    --g_script.call_depth;
    g_script.arguments = callers;
  }
  if (!ok) [[unlikely]] NameScriptInError(index);
  return ok;
}

}  // namespace

std::string ScriptNestingMessage() {
  return "Script calls are nested too deeply (more than " + std::to_string(kMaxScriptDepth) + " levels).";
}

void NameScriptInError(int32_t index) {
  AddScriptFrame(GetScriptName(index));
}

bool RunScript(int32_t index, CInstance* self, CInstance* other, int32_t argument_count, const RValue* arguments,
               RValue& result) {
  if (GetScript(index) == nullptr) return false;
  bool ok;
  {
    CArgumentArray array;
    // Outside code may pass the current arguments themselves; they are
    // copied into a fresh array, so the two never overlap.
    array.UseAll();
    const int32_t passed = arguments == nullptr ? 0 : std::clamp<int32_t>(argument_count, 0, kScriptArgumentCount);
    for (int32_t i = 0; i < passed; ++i) CopyValue(array.values()[i], arguments[i]);
    ok = RunScriptOnArguments(index, self, other, array.values(), result);
  }
  // Back to code outside the interpreter, which may write the arguments.
  ++g_script.arguments_epoch;
  return ok;
}

bool RunScriptFromCode(int32_t index, CInstance* self, CInstance* other, RValue* arguments, RValue& result) {
  return RunScriptOnArguments(index, self, other, arguments, result);
}
