/*
 * Holds the user constants read from the game data as name and value-text pairs in one
 * function-local list. LoadConstants empties the list and fills it from a stream.
 * DefineUserConstants later passes each pair, in load order, to DefineConstant. ClearUserConstants
 * empties it on reset.
 */
#include "script/user_constants.h"

#include <vector>

#include "script/constants.h"

namespace {

constexpr int32_t kConstantsSectionVersion = 800;

struct UserConstant {
  std::string name;
  std::string value_text;
};

std::vector<UserConstant>& UserConstants() {
  static std::vector<UserConstant> constants;
  return constants;
}

}  // namespace

void ClearUserConstants() { UserConstants().clear(); }

bool LoadConstants(CStream& s) {
  ClearUserConstants();
  // A wrong version returns false with the list already empty, because it was cleared first.
  if (s.ReadInteger() != kConstantsSectionVersion) return false;
  int32_t count = s.ReadInteger();
  // Each constant takes at least two 4-byte string lengths.
  if (count < 0 || static_cast<size_t>(count) > s.Remaining() / 8) return false;
  auto& constants = UserConstants();
  constants.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    UserConstant constant;
    constant.name = s.ReadString();
    constant.value_text = s.ReadString();
    constants.push_back(std::move(constant));
  }
  return true;
}

bool DefineUserConstants() {
  for (const UserConstant& constant : UserConstants()) {
    if (!DefineConstant(constant.name, constant.value_text)) return false;
  }
  return true;
}
