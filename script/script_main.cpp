// The script table: loading, compiling, lookups and running a script.
#include "script/script_main.h"

#include <array>
#include <memory>
#include <vector>

#include "script/code_error.h"
#include "script/code_exec.h"
#include "script/code_main.h"
#include "script/script_class.h"

namespace {

constexpr int32_t kScriptsSectionVersion = 800;

struct ScriptTable {
  std::vector<std::unique_ptr<CScript>> scripts;
  std::vector<std::string> names;
};

ScriptTable& Table() {
  static ScriptTable table;
  return table;
}

// Nesting of RunScript calls now under way; bounds runaway recursion.
int32_t script_depth = 0;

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

void FreeScripts() {
  Table().scripts.clear();
  Table().names.clear();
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
      ReportError("COMPILATION ERROR in Script: " + table.names[i] + "\r" + CodeErrorText, true);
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

void GetScriptName(int32_t index, std::string& name) {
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

bool RunScript(int32_t index, CInstance* self, CInstance* other, int32_t argument_count, const RValue* arguments,
               RValue& result) {
  CScript* script = GetScript(index);
  if (script == nullptr) return false;
  std::array<RValue, kScriptArgumentCount> saved;
  for (int i = 0; i < kScriptArgumentCount; ++i) saved[i] = ScriptArguments[i];
  for (int i = 0; i < kScriptArgumentCount; ++i) {
    ScriptArguments[i] = (i < argument_count && arguments != nullptr) ? arguments[i] : RValue(0.0);
  }
  result = RValue(0.0);
  bool ok;
  if (script_depth >= kMaxScriptDepth) {
    // The innermost level records why; every level on the way out adds its name.
    CodeErrorLatched = false;
    CodeErrorText = "Script calls are nested too deeply (more than " + std::to_string(kMaxScriptDepth) +
                    " levels).";
    CodeErrorLatched = true;
    result.SetString("ERROR");
    ok = false;
  } else if (script->code == nullptr) {
    CodeErrorLatched = false;
    CodeErrorText = "Script is not compiled.";
    CodeErrorLatched = true;
    result.SetString("ERROR");
    ok = false;
  } else {
    ++script_depth;
    ok = TryExecuteCode(self, other, script->code.get(), result);
    --script_depth;
  }
  if (!ok) CodeErrorText = "In script " + GetScriptName(index) + ":" + "\r" + CodeErrorText;
  for (int i = 0; i < kScriptArgumentCount; ++i) ScriptArguments[i] = saved[i];
  return ok;
}
