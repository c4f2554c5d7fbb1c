// The built-in function registry and the joint lookup of callable names.
#include "script/function_registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "script/script_host.h"
#include "script/script_table.h"

namespace {

// Grows by 10 entries when full, like the table it models; entries are never
// removed or reordered, so an entry's index stays its function id.
constexpr size_t kRegistryGrowth = 10;
// Longer names are cut to their first 64 characters when registered, so a lookup by the full
// longer name finds nothing.
constexpr size_t kMaxFunctionNameLength = 64;

// A function-local static, so the table exists before the first registration whatever order
// start-up code runs in.
std::vector<RBuiltinFunction>& Registry() {
  static std::vector<RBuiltinFunction> registry;
  return registry;
}

}  // namespace

void RegisterFunction(const std::string& name, TFunctionHandler handler, int32_t argument_count,
                      const char* arguments, TRealFunction real) {
  auto& registry = Registry();
  if (registry.size() == registry.capacity()) registry.reserve(registry.capacity() + kRegistryGrowth);
  RBuiltinFunction entry;
  entry.name = name.substr(0, kMaxFunctionNameLength);
  entry.handler = handler;
  entry.argument_count = argument_count;
  entry.real = real;
  // A null pointer becomes the empty literal, so readers never see null.
  entry.arguments = arguments ? arguments : "";
  registry.push_back(std::move(entry));
}

void RegisterFunctions(std::span<const RFunctionRow> rows) {
  for (const RFunctionRow& row : rows) RegisterFunction(row.name, row.handler, row.argument_count, row.arguments);
}

void RegisterFunctionsInOrder(std::span<const char* const> names,
                              std::span<const std::span<const RFunctionRow>> groups) {
  // Ids follow the order of the names, not of the groups; the break keeps a name found in two
  // groups from being registered twice.
  for (const char* name : names) {
    for (std::span<const RFunctionRow> group : groups) {
      auto row = std::find_if(group.begin(), group.end(),
                              [&](const RFunctionRow& r) { return std::strcmp(r.name, name) == 0; });
      if (row == group.end()) continue;
      RegisterFunction(row->name, row->handler, row->argument_count, row->arguments);
      break;
    }
  }
}

int32_t FunctionCount() { return static_cast<int32_t>(Registry().size()); }

const RBuiltinFunction* GetBuiltinFunction(int32_t id) {
  if (id < 0 || id >= FunctionCount()) return nullptr;
  return &Registry()[static_cast<size_t>(id)];
}

int32_t FunctionArgCount(int32_t id) {
  // Extension ids are tested first because they also lie above the script base: 500003 asks the
  // host about extension 3, while 100003 gives -1.
  if (id >= kExtensionFunctionIdBase) return ScriptHost().extension_argument_count(id - kExtensionFunctionIdBase);
  if (id >= kScriptFunctionIdBase) return -1;
  const RBuiltinFunction* entry = GetBuiltinFunction(id);
  // -100 marks an id the registry lacks, negative ones included.
  return entry ? entry->argument_count : -100;
}

bool FindBuiltinFunction(const std::string& name, int32_t& id) {
  const auto& registry = Registry();
  // A linear scan in registration order, so for a duplicate name the earlier entry's id is
  // returned.
  for (size_t i = 0; i < registry.size(); ++i) {
    if (registry[i].name == name) {
      id = static_cast<int32_t>(i);
      return true;
    }
  }
  id = -1;
  return false;
}

bool FindFunction(const std::string& name, int32_t& id) {
  // Scripts shadow extension functions and built-ins of the same name: a script named like a
  // built-in gets 100000 plus its index.
  int32_t script = FindScript(name);
  if (script >= 0) {
    id = kScriptFunctionIdBase + script;
    return true;
  }
  int32_t extension = ScriptHost().find_extension_function(name);
  if (extension >= 0) {
    id = kExtensionFunctionIdBase + extension;
    return true;
  }
  return FindBuiltinFunction(name, id);
}
