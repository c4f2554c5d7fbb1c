// The script table: loading, compiling, lookups and running a script.
#include "script/script_main.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <new>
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

// Constant-initialised (empty vectors), so it needs no first-use guard on
// every script call and exists before any other static is built.
constinit ScriptTable script_table;

ScriptTable& Table() { return script_table; }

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

namespace {

// What an argument that was not passed holds: the real 0 with an empty string.
bool IsUnsetArgument(const RValue& v) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(v.kind)) | std::bit_cast<uint64_t>(v.real) | v.str.size()) == 0;
}

void UnsetArgument(RValue& v) {
  v.kind = 0;
  v.real = 0.0;
  v.str.clear();
}

// The slots from which on the script arguments were last known to be unset,
// and the bookkeeping count that was current then (see ScriptArgumentsEpoch):
// while the count stands, only the interpreter and RunScript have run since.
int32_t known_unset_from = kScriptArgumentCount;
uint64_t known_epoch = ~uint64_t{0};

void RememberUnsetFrom(int32_t slot) {
  known_unset_from = slot;
  known_epoch = ScriptArgumentsEpoch;
}

// The slot from which on the arguments are surely unset without looking.
int32_t UnsetFromWithoutLooking() {
  return known_epoch == ScriptArgumentsEpoch ? known_unset_from : kScriptArgumentCount;
}

// Sets the script arguments for one call and puts the caller's back when it
// ends. The trailing arguments that are unset before and after the call (all
// beyond those any caller passed) are left alone, so a call with one
// argument saves, sets and restores one value, not sixteen; a saved real
// (with its empty string) is kept as a bare number. A call from the
// interpreter skips the slots remembered as unset; a call from anywhere else
// looks at all sixteen, since its caller may have written them directly.
class CScriptArgumentScope {
 public:
  CScriptArgumentScope(int32_t argument_count, const RValue* arguments, bool from_code) {
    int32_t passed = arguments == nullptr ? 0 : std::clamp<int32_t>(argument_count, 0, kScriptArgumentCount);
    // Arguments handed on from the array itself are copied out first.
    std::less<const RValue*> before;
    if (passed > 0 && !before(arguments, ScriptArguments) && before(arguments, ScriptArguments + kScriptArgumentCount)) {
      own_ = std::make_unique<std::array<RValue, kScriptArgumentCount>>();
      for (int32_t i = 0; i < passed; ++i) (*own_)[i] = arguments[i];
      arguments = own_->data();
    }
    saved_count_ = from_code ? UnsetFromWithoutLooking() : kScriptArgumentCount;
    while (saved_count_ > 0 && IsUnsetArgument(ScriptArguments[saved_count_ - 1])) --saved_count_;
    for (int32_t i = 0; i < saved_count_; ++i) {
      RValue& a = ScriptArguments[i];
      if (a.kind == 0 && a.str.empty()) {
        saved_real_[i] = a.real;
      } else {
        new (Saved(i)) RValue(std::move(a));
        whole_ |= 1u << i;
      }
    }
    for (int32_t i = 0; i < passed; ++i) CopyValue(ScriptArguments[i], arguments[i]);
    for (int32_t i = passed; i < saved_count_; ++i) UnsetArgument(ScriptArguments[i]);
    RememberUnsetFrom(passed);
  }
  ~CScriptArgumentScope() {
    for (int32_t i = 0; i < saved_count_; ++i) {
      RValue& a = ScriptArguments[i];
      if (whole_ & (1u << i)) {
        a = std::move(*Saved(i));
        Saved(i)->~RValue();
      } else {
        a.kind = 0;
        a.real = saved_real_[i];
        if (!a.str.empty()) a.str.clear();
      }
    }
    // Slots past those the script may have written are unset already.
    const int32_t end = std::max(saved_count_, UnsetFromWithoutLooking());
    for (int32_t i = saved_count_; i < end; ++i) {
      if (!IsUnsetArgument(ScriptArguments[i])) UnsetArgument(ScriptArguments[i]);
    }
    RememberUnsetFrom(saved_count_);
  }
  CScriptArgumentScope(const CScriptArgumentScope&) = delete;
  CScriptArgumentScope& operator=(const CScriptArgumentScope&) = delete;

 private:
  RValue* Saved(int32_t i) { return std::launder(reinterpret_cast<RValue*>(saved_ + i * sizeof(RValue))); }

  int32_t saved_count_ = 0;
  uint32_t whole_ = 0;  // bit i: argument i was saved whole in saved_
  double saved_real_[kScriptArgumentCount];
  // Only the values whose bit is set in whole_ are constructed.
  alignas(RValue) unsigned char saved_[sizeof(RValue) * kScriptArgumentCount];
  std::unique_ptr<std::array<RValue, kScriptArgumentCount>> own_;  // only for arguments from the array itself
};

// Runs the script with the arguments set around it; the script exists.
bool RunScriptScoped(int32_t index, CScript* script, CInstance* self, CInstance* other, int32_t argument_count,
                     const RValue* arguments, RValue& result, bool from_code) {
  CScriptArgumentScope argument_scope(argument_count, arguments, from_code);
  result.kind = 0;
  result.real = 0.0;
  result.str.clear();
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
    ok = TryExecuteScriptBody(self, other, script->code.get(), result);
    --script_depth;
  }
  if (!ok) CodeErrorText = "In script " + GetScriptName(index) + ":" + "\r" + CodeErrorText;
  return ok;
}

}  // namespace

namespace {

bool RunScriptWithScope(int32_t index, CInstance* self, CInstance* other, int32_t argument_count,
                        const RValue* arguments, RValue& result, bool from_code) {
  CScript* script = GetScript(index);
  if (script == nullptr) return false;
  // A result slot inside the argument array (an action's argument being
  // evaluated in place) would be overwritten when the arguments are put
  // back, so the script's result goes through a value of its own; storing
  // it writes an argument slot, which voids what is known of them.
  std::less<const RValue*> before;
  if (!before(&result, ScriptArguments) && before(&result, ScriptArguments + kScriptArgumentCount)) {
    RValue own;
    bool ok = RunScriptScoped(index, script, self, other, argument_count, arguments, own, from_code);
    result = std::move(own);
    ++ScriptArgumentsEpoch;
    return ok;
  }
  return RunScriptScoped(index, script, self, other, argument_count, arguments, result, from_code);
}

}  // namespace

bool RunScript(int32_t index, CInstance* self, CInstance* other, int32_t argument_count, const RValue* arguments,
               RValue& result) {
  const bool ok = RunScriptWithScope(index, self, other, argument_count, arguments, result, false);
  // Back to code outside the interpreter, which may write the arguments.
  ++ScriptArgumentsEpoch;
  return ok;
}

bool RunScriptFromCode(int32_t index, CInstance* self, CInstance* other, int32_t argument_count,
                       const RValue* arguments, RValue& result) {
  return RunScriptWithScope(index, self, other, argument_count, arguments, result, true);
}
