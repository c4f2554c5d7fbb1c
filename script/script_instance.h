// What the language keeps on every instance it runs code for: the id that
// targets name, the user variables code reads and writes, and whether the
// instance is on its way out (loops and targets skip it). The game's
// instance class derives from this record, so the language can handle
// instances as opaque CInstance pointers and still reach their variables in
// one load, as fast as a field of the instance itself.
#pragma once

#include <cstdint>

#include "script/variable_list.h"

class CInstance;

class CScriptInstance {
 public:
  explicit CScriptInstance(int32_t id_) : id(id_) {}

  int32_t id = 0;
  CVariableList variables;
  bool marked_destroyed = false;
};

// The record of an instance. CInstance derives from CScriptInstance first
// and alone, with no virtual functions, so the record starts where the
// instance does (the game checks this when it installs its host); the
// language never sees the rest of the instance.
[[gnu::always_inline]] inline CScriptInstance* ScriptRecordOf(CInstance* instance) {
  return reinterpret_cast<CScriptInstance*>(instance);
}
[[gnu::always_inline]] inline CVariableList& VariablesOf(CInstance* instance) {
  return ScriptRecordOf(instance)->variables;
}
