#include "script/variable_names.h"

#include <unordered_map>
#include <vector>

#include "script/variables.h"

namespace {

// Names are only ever added, so an id stays valid for the whole run. The map
// finds the first (and only) entry of a name without a linear scan.
struct RUserNames {
  std::vector<std::string> names;
  std::unordered_map<std::string, int32_t> ids;
};

RUserNames& UserNames() {
  static RUserNames table;
  return table;
}

}  // namespace

int32_t GetUserVariableId(const std::string& name) {
  RUserNames& table = UserNames();
  auto it = table.ids.find(name);
  if (it != table.ids.end()) return it->second;
  int32_t id = kUserVariableIdBase + static_cast<int32_t>(table.names.size());
  table.names.push_back(name);
  table.ids.emplace(name, id);
  return id;
}

int32_t GetVariableId(const std::string& name) {
  int32_t id = FindBuiltinVariable(name);
  return id >= 0 ? id : GetUserVariableId(name);
}

// "<unknown variable>" for an id never handed out.
static void GetUserVariableName(int32_t id, std::string& name) {
  const RUserNames& table = UserNames();
  int64_t n = static_cast<int64_t>(id) - kUserVariableIdBase;
  if (n >= 0 && n < static_cast<int64_t>(table.names.size())) {
    name = table.names[static_cast<size_t>(n)];
  } else {
    name = "<unknown variable>";
  }
}

static void GetVariableName(int32_t id, std::string& name) {
  if (id < kUserVariableIdBase) {
    name = GetBuiltinVariableName(id);
  } else {
    GetUserVariableName(id, name);
  }
}

std::string GetVariableName(int32_t id) {
  std::string name;
  GetVariableName(id, name);
  return name;
}
