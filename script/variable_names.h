// Variable names and ids: built-in variables keep their registry id, every
// other name gets a user id (100000 + n) the first time code mentions it.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kUserVariableIdBase = 100000;

// The built-in id when the registry knows the name, else the user id (made on
// first sight). Never fails.
int32_t GetVariableId(const std::string& name);
int32_t GetUserVariableId(const std::string& name);
std::string GetVariableName(int32_t id);
