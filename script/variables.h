// The variable store: the built-in variable registry, variables of one
// instance, variables by target (all, an object, an instance id) and the
// global variables with their globalvar flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_state.h"
#include "script/value.h"

class CStream;
class CVariableList;

// Accessors of a built-in variable: (instance, flat index, value).
using TVariableGetter = bool (*)(CInstance* instance, int32_t index, RValue& value);
using TVariableSetter = bool (*)(CInstance* instance, int32_t index, const RValue& value);

struct RBuiltinVariable {
  std::string name;
  TVariableGetter getter = nullptr;
  TVariableSetter setter = nullptr;
  bool settable = false;
};

constexpr int32_t kMaxBuiltinVariables = 500;
// Ids below this are built-in variables.
constexpr int32_t kBuiltinVariableIdLimit = 10000;
constexpr int32_t kGlobalsBlockVersion = 700;

// Appends an entry (its id is its position). Beyond 500 entries the message
// "INTERNAL ERROR: Adding too many variables" is shown and the entry dropped.
void RegisterVariable(const std::string& name, TVariableGetter getter, TVariableSetter setter, bool settable);
// -1 when no built-in variable has the name (exact, case-sensitive).
int32_t FindBuiltinVariable(const std::string& name);
// "<unknown built-in variable>" outside the table.
std::string GetBuiltinVariableName(int32_t id);
const RBuiltinVariable* GetBuiltinVariable(int32_t id);

// One instance: built-in ids go to the registry, others to its own list.
bool GetInstanceVariable(CInstance* instance, int32_t id, int32_t index, RValue& value);
bool SetInstanceVariable(CInstance* instance, int32_t id, int32_t index, const RValue& value);
// The same with a slot hint into the instance's list (see CVariableList).
bool GetInstanceVariableHinted(CInstance* instance, int32_t id, int32_t index, RValue& value, int32_t& hint);
bool SetInstanceVariableHinted(CInstance* instance, int32_t id, int32_t index, const RValue& value,
                               int32_t& hint);

// Targets all (-3), object indices and instance ids of the current room.
bool GetVariableByTarget(int32_t target, int32_t id, int32_t index, RValue& value);
bool SetVariableByTarget(int32_t target, int32_t id, int32_t index, const RValue& value);

// The global scope.
void InitGlobalVariables();
void DeclareGlobalVariable(int32_t id);
// Reads the view of the globalvar flags in g_script (one load).
inline bool IsGlobalVariable(int32_t id) {
  const int64_t n = static_cast<int64_t>(id) - 100000;
  return n >= 0 && static_cast<uint64_t>(n) < g_script.globalvar_flag_size && g_script.globalvar_flag_data[n] != 0;
}
void SetGlobalVariable(int32_t id, int32_t index, const RValue& value);
bool GetGlobalVariable(int32_t id, int32_t index, RValue& value);
void SetGlobalVariableHinted(int32_t id, int32_t index, const RValue& value, int32_t& hint);
bool GetGlobalVariableHinted(int32_t id, int32_t index, RValue& value, int32_t& hint);
inline CVariableList& GlobalVariables() { return g_script.globals; }

// The globals block of saved games (version 700), read in two halves for a
// reader that checks a whole file before it replaces anything. Reading fills
// list and flags apart from the running globals: false for a block of another
// version (4 bytes read); throws EStreamError at data that does not hold what
// it announces. Installing swaps them with the running globals.
void SaveGlobalVariables(CStream& s);
bool ReadGlobalVariables(CStream& s, CVariableList& list, std::vector<uint8_t>& flags);
void InstallGlobalVariables(CVariableList& list, std::vector<uint8_t>& flags);
