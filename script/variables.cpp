/*
 * Keeps the registry of built-in variables and routes reads and writes either to a built-in getter
 * or setter (ids below kBuiltinVariableIdLimit) or to an instance's own variable list. A target of
 * -3 means all instances, a target below 100000 means the instances of that object, and larger
 * targets are instance ids found through a two-entry position cache in g_script. Globals live in
 * g_script together with one byte flag per globalvar declaration and a raw data and size view of
 * those flags, which SyncFlagView must refresh whenever the flag vector changes. Saving and
 * loading share one templated routine; loading fills separate containers that
 * InstallGlobalVariables then swaps in.
 */
#include "script/variables.h"

#include <array>
#include <utility>
#include <vector>

#include "base/saved_form.h"
#include "base/stream.h"
#include "platform/desktop/message_box.h"
#include "script/script_host.h"
#include "script/script_instance.h"
#include "script/variable_list.h"

namespace {

// Names longer than this are cut to 64 characters when registered.
constexpr size_t kMaxVariableNameLength = 64;
constexpr int32_t kUserIdBase = 100000;
constexpr size_t kInitialGlobalvarFlags = 10000;
constexpr size_t kGlobalvarFlagGrowth = 1000;

// A built-in variable's id is its index in entries; count is how many entries are filled.
struct RRegistry {
  std::array<RBuiltinVariable, kMaxBuiltinVariables> entries;
  int32_t count = 0;
};

// Filled by module initialisations before the program entry, so it is made on
// first use rather than at a fixed point of static initialisation.
RRegistry& Registry() {
  static RRegistry registry;
  return registry;
}

// Points the flag view at the flags after they changed size.
void SyncFlagView() {
  // Resizing or reassigning the vector can move its storage, so the view must be refreshed after
  // each such change or it points at freed memory.
  g_script.globalvar_flag_data = g_script.globalvar_flags.data();
  g_script.globalvar_flag_size = g_script.globalvar_flags.size();
}

// The globals in g_script, with the flags at their start-up size on first
// use after start-up or a reset.
ScriptState& Globals() {
  if (!g_script.globals_ready) [[unlikely]] {
    g_script.globalvar_flags.assign(kInitialGlobalvarFlags, 0);
    g_script.globals_ready = true;
    SyncFlagView();
  }
  return g_script;
}

// Returns false when the position holds no instance; otherwise the id must match and, when
// need_live is set, the instance must not be marked destroyed.
bool IsLiveAt(const RScriptHost& room, int32_t position, int32_t id, bool need_live) {
  CInstance* instance = room.instance_at(position);
  if (instance == nullptr) return false;
  const CScriptInstance* record = ScriptRecordOf(instance);
  return record->id == id && (!need_live || !record->marked_destroyed);
}

bool IsLive(CInstance* instance) { return !ScriptRecordOf(instance)->marked_destroyed; }

// Finds an instance by id through the two cached positions, then the
// room's index, and a search of the list from its end for an id that
// several instances hold. Reads require the cached hits to be live; writes
// only check the id.
CInstance* FindCachedInstance(int32_t id, bool need_live) {
  const RScriptHost& room = ScriptHost();
  int32_t& last = g_script.instance_cache_last;
  int32_t& previous = g_script.instance_cache_previous;
  if (IsLiveAt(room, last, id, need_live)) return room.instance_at(last);
  if (IsLiveAt(room, previous, id, need_live)) return room.instance_at(previous);
  // On a miss the old last hit becomes the previous one, so the cache keeps the two most recent
  // positions.
  previous = last;
  bool shared = false;
  int32_t position = -1;
  CInstance* sole = room.find_sole_instance(id, position, shared);
  if (!shared) {
    // A failed lookup leaves the last position as it was.
    if (sole != nullptr) last = position;
    return sole;
  }
  // When several instances share the id, the one latest in the list wins.
  for (int32_t i = room.instance_count() - 1; i >= 0; --i) {
    CInstance* instance = room.instance_at(i);
    if (ScriptRecordOf(instance)->id == id) {
      last = i;
      return instance;
    }
  }
  return nullptr;
}

}  // namespace

void RegisterVariable(const std::string& name, TVariableGetter getter, TVariableSetter setter, bool settable) {
  RRegistry& registry = Registry();
  // Past the limit the registration is dropped after the message, and the name gets no built-in
  // id.
  if (registry.count >= kMaxBuiltinVariables) {
    platform::ShowPlainMessage("Error", "INTERNAL ERROR: Adding too many variables");
    return;
  }
  RBuiltinVariable& entry = registry.entries[static_cast<size_t>(registry.count)];
  entry.name = name.substr(0, kMaxVariableNameLength);
  entry.getter = getter;
  entry.setter = setter;
  entry.settable = settable;
  ++registry.count;
}

int32_t FindBuiltinVariable(const std::string& name) {
  const RRegistry& registry = Registry();
  for (int32_t i = 0; i < registry.count; ++i) {
    // A linear scan; with duplicate names the first registered entry wins.
    if (registry.entries[static_cast<size_t>(i)].name == name) return i;
  }
  return -1;
}

const RBuiltinVariable* GetBuiltinVariable(int32_t id) {
  const RRegistry& registry = Registry();
  if (id < 0 || id >= registry.count) return nullptr;
  return &registry.entries[static_cast<size_t>(id)];
}

std::string GetBuiltinVariableName(int32_t id) {
  const RBuiltinVariable* entry = GetBuiltinVariable(id);
  return entry != nullptr ? entry->name : "<unknown built-in variable>";
}

bool GetInstanceVariableHinted(CInstance* instance, int32_t id, int32_t index, RValue& value, int32_t& hint) {
  if (id < kBuiltinVariableIdLimit) {
    const RBuiltinVariable* entry = GetBuiltinVariable(id);
    // A built-in with no getter reads as a failure and leaves the value untouched.
    if (entry == nullptr || entry->getter == nullptr) return false;
    return entry->getter(instance, index, value);
  }
  return VariablesOf(instance).GetValueHinted(id, index, value, hint);
}

bool SetInstanceVariableHinted(CInstance* instance, int32_t id, int32_t index, const RValue& value,
                               int32_t& hint) {
  if (id < kBuiltinVariableIdLimit) {
    const RBuiltinVariable* entry = GetBuiltinVariable(id);
    // Read-only built-ins reject writes here before any setter is called.
    if (entry == nullptr || !entry->settable || entry->setter == nullptr) return false;
    return entry->setter(instance, index, value);
  }
  VariablesOf(instance).SetValueHinted(id, index, value, hint);
  return true;
}

bool GetInstanceVariable(CInstance* instance, int32_t id, int32_t index, RValue& value) {
  int32_t hint = -1;
  return GetInstanceVariableHinted(instance, id, index, value, hint);
}

bool SetInstanceVariable(CInstance* instance, int32_t id, int32_t index, const RValue& value) {
  int32_t hint = -1;
  return SetInstanceVariableHinted(instance, id, index, value, hint);
}

bool GetVariableByTarget(int32_t target, int32_t id, int32_t index, RValue& value) {
  const RScriptHost& room = ScriptHost();
  // For -3 a read returns the value from the first live instance only.
  if (target == -3) {
    for (int32_t i = 0; i < room.instance_count(); ++i) {
      CInstance* instance = room.instance_at(i);
      if (IsLive(instance)) return GetInstanceVariable(instance, id, index, value);
    }
    return false;
  }
  if (target < 0) return false;
  // Targets from 0 to 99999 are object indices: the first live instance of that object answers a
  // read.
  if (target < kUserIdBase) {
    int32_t n = room.object_instance_count(target);
    for (int32_t i = 0; i < n; ++i) {
      CInstance* instance = room.object_instance_at(target, i);
      if (instance != nullptr && IsLive(instance)) return GetInstanceVariable(instance, id, index, value);
    }
    return false;
  }
  CInstance* instance = FindCachedInstance(target, true);
  // The second IsLive check covers instances found through the room index or the search, which do
  // not test liveness.
  if (instance == nullptr || !IsLive(instance)) return false;
  return GetInstanceVariable(instance, id, index, value);
}

bool SetVariableByTarget(int32_t target, int32_t id, int32_t index, const RValue& value) {
  const RScriptHost& room = ScriptHost();
  // Setting through -3 or an object with no live instances still returns true; otherwise the
  // result is that of the last instance written.
  bool result = true;
  if (target == -3) {
    int32_t n = room.instance_count();
    for (int32_t i = 0; i < n; ++i) {
      CInstance* instance = room.instance_at(i);
      if (instance != nullptr && IsLive(instance)) result = SetInstanceVariable(instance, id, index, value);
    }
    return result;
  }
  if (target < 0) return false;
  if (target < kUserIdBase) {
    int32_t n = room.object_instance_count(target);
    for (int32_t i = 0; i < n; ++i) {
      CInstance* instance = room.object_instance_at(target, i);
      if (instance != nullptr && IsLive(instance)) result = SetInstanceVariable(instance, id, index, value);
    }
    return result;
  }
  CInstance* instance = FindCachedInstance(target, false);
  // Writes accept a cached destroyed instance at lookup, but here a destroyed or missing one is
  // skipped and true is returned.
  if (instance == nullptr || !IsLive(instance)) return result;
  return SetInstanceVariable(instance, id, index, value);
}

void InitGlobalVariables() {
  ScriptState& state = Globals();
  state.globals.Clear();
  // The flags return to 10000 zeros, discarding any growth from earlier declarations.
  state.globalvar_flags.assign(kInitialGlobalvarFlags, 0);
  SyncFlagView();
}

void DeclareGlobalVariable(int32_t id) {
  int64_t n = static_cast<int64_t>(id) - kUserIdBase;
  // Ids below 100000 are built-in and are never declared as globals.
  if (n < 0) return;
  ScriptState& state = Globals();
  std::vector<uint8_t>& flags = state.globalvar_flags;
  // For example, id 110500 gives n 10500, which exceeds 10000 flags, so the vector grows to 11500.
  if (static_cast<size_t>(n) >= flags.size()) flags.resize(static_cast<size_t>(n) + kGlobalvarFlagGrowth, 0);
  flags[static_cast<size_t>(n)] = 1;
  SyncFlagView();
  // Declaring keeps an existing global's value and creates an absent one.
  state.globals.Declare(id);
}

void SetGlobalVariable(int32_t id, int32_t index, const RValue& value) { Globals().globals.SetValue(id, index, value); }

bool GetGlobalVariable(int32_t id, int32_t index, RValue& value) {
  return Globals().globals.GetValue(id, index, value);
}

void SetGlobalVariableHinted(int32_t id, int32_t index, const RValue& value, int32_t& hint) {
  Globals().globals.SetValueHinted(id, index, value, hint);
}

bool GetGlobalVariableHinted(int32_t id, int32_t index, RValue& value, int32_t& hint) {
  return Globals().globals.GetValueHinted(id, index, value, hint);
}

namespace {

// The globals block after its version: the global list, then one flag per
// globalvar declaration. One routine for both directions of the saved form.
template <class IO>
void TransferGlobals(IO& io, CVariableList& list, std::vector<uint8_t>& flags) {
  io.Nested(list);
  int32_t count = static_cast<int32_t>(flags.size());
  io.Count(count, 4);
  // When reading, the flags are resized to the saved count first, so the loop below reads that
  // many booleans; when writing, it writes the existing flags.
  if constexpr (IO::kReading) flags.assign(static_cast<size_t>(count), 0);
  for (uint8_t& flag : flags) {
    // Each flag passes through a bool, so any non-zero byte saves as set and loads as 1.
    bool set = flag != 0;
    io.Boolean(set);
    flag = set ? 1 : 0;
  }
}

}  // namespace

void SaveGlobalVariables(CStream& s) {
  ScriptState& state = Globals();
  CSavedFormWriter io(s);
  io.Version(kGlobalsBlockVersion);
  TransferGlobals(io, state.globals, state.globalvar_flags);
}

bool ReadGlobalVariables(CStream& s, CVariableList& list, std::vector<uint8_t>& flags) {
  // A wrong version returns false after reading one integer and leaves the list and flags
  // untouched.
  if (s.ReadInteger() != kGlobalsBlockVersion) return false;
  CSavedFormReader io(s);
  // Only the caller's containers are filled; the live globals change only when
  // InstallGlobalVariables swaps them in.
  TransferGlobals(io, list, flags);
  return true;
}

void InstallGlobalVariables(CVariableList& list, std::vector<uint8_t>& flags) {
  ScriptState& state = Globals();
  std::swap(state.globals, list);
  // The caller receives the previous globals and flags back through the swap.
  std::swap(state.globalvar_flags, flags);
  // The swap exchanges vector storage, so the flag view must be refreshed to point at the new
  // flags.
  SyncFlagView();
}
