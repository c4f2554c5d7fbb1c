#include "platform/net/session_migration.h"

#include <algorithm>

namespace platform {

namespace {

struct RMigrationSettings {
  RSessionTimes times;
};

RMigrationSettings& Settings() {
  static RMigrationSettings settings;
  return settings;
}

}  // namespace

const RSessionTimes& SessionTimes() { return Settings().times; }

void SetSessionTimes(const RSessionTimes& times) { Settings().times = times; }

void ResetSessionTimes() { Settings() = {}; }

bool Leads(const RHostClaim& a, const RHostClaim& b) {
  if (a.generation != b.generation) return a.generation > b.generation;
  return a.id < b.id;
}

uint32_t NextInLine(const std::vector<RPlayerEntry>& players, const std::vector<uint32_t>& skipped) {
  for (const RPlayerEntry& p : players)
    if (std::find(skipped.begin(), skipped.end(), p.id) == skipped.end()) return p.id;
  return 0;
}

}  // namespace platform
