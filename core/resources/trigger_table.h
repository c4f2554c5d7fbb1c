// The trigger table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CTrigger;

constexpr int32_t kTriggerSectionVersion = 800;

void ClearTriggers();
bool LoadTriggers(CStream& s);
bool CompileTriggers();
int32_t GetTriggerCount();
bool TriggerExists(int32_t index);
CTrigger* GetTrigger(int32_t index);
// "<Deleted>" for a trigger that does not exist.
std::string GetTriggerName(int32_t index);
int32_t FindTriggerByConstant(const std::string& name);
