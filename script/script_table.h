// The script table: the game's scripts by index with their names.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"
#include "script/script.h"

class CCode;
class CInstance;
struct RValue;

bool LoadScripts(CStream& s);
bool CompileScripts();
void FreeScripts();
int32_t GetScriptCount();
bool ScriptExists(int32_t index);
// "<undefined>" for an index with no script.
std::string GetScriptName(int32_t index);
// Exact, case-sensitive, lowest index first; -1 when none.
int32_t FindScript(const std::string& name);
// None outside 0 <= index < count (or for an empty slot).
CScript* GetScript(int32_t index);
// Runs a script with up to 16 arguments as its script arguments (the
// others unset); the caller's script arguments are untouched. False without touching the result when there is no
// script at the index; false with the result "ERROR" when the code failed
// (the pending code error text then names the script).
bool RunScript(int32_t index, CInstance* self, CInstance* other, int32_t argument_count, const RValue* arguments,
               RValue& result);

// Deepest nesting of script calls before a run fails with an error in place
// of overflowing the stack.
constexpr int32_t kMaxScriptDepth = 512;
// The error of a call one level deeper.
std::string ScriptNestingMessage();

// For the interpreter's own script calls (the nesting of script calls now
// under way is g_script.call_depth): the code of a script (null when there
// is no script or no code) and the prefix every failing level adds to the
// error text.
inline const CCode* CompiledScriptCode(int32_t index);
void NameScriptInError(int32_t index);

// The table's slots as a plain view, kept in step by loading and freeing,
// so a call from code finds its script's code without a function call.
struct RScriptSlots {
  const std::unique_ptr<CScript>* data = nullptr;
  size_t count = 0;
};
extern constinit RScriptSlots g_script_slots;

inline const CCode* CompiledScriptCode(int32_t index) {
  if (static_cast<uint32_t>(index) >= g_script_slots.count) return nullptr;
  const CScript* script = g_script_slots.data[index].get();
  return script != nullptr ? script->code.get() : nullptr;
}
