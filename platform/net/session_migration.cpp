/*
 * Keeps the process-wide session times and the rules for passing a session on. Leads and
 * NextInLine pick a host, and CLostPlayers tracks lost players and releases each one for greeting
 * only while a doubt lasts.
 */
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

// A higher generation wins; on a tie the lower id wins, so gen 3 id 9 beats gen 2 id 1, and gen 2
// id 4 beats gen 2 id 7.
bool Leads(const RHostClaim& a, const RHostClaim& b) {
  if (a.generation != b.generation) return a.generation > b.generation;
  return a.id < b.id;
}

// Takes the first player in list order that is not skipped; 0 when every player is skipped or the
// list is empty.
uint32_t NextInLine(const std::vector<RPlayerEntry>& players, const std::vector<uint32_t>& skipped) {
  for (const RPlayerEntry& p : players)
    if (std::find(skipped.begin(), skipped.end(), p.id) == skipped.end()) return p.id;
  return 0;
}

void CLostPlayers::Lost(const RPlayerEntry& player, int64_t now) {
  // As many as a host has links: players that come and go stay bounded.
  if (lost_.size() >= kMaxLost && lost_.count(player.id) == 0) lost_.erase(lost_.begin());
  // Listing a player again resets its greeting count and time.
  lost_[player.id] = {player, 0, 0};
  Doubt(now);
}

std::vector<RPlayerEntry> CLostPlayers::ToAsk(int64_t now) {
  std::vector<RPlayerEntry> ask;
  // Once the doubt has passed, every lost player is forgotten.
  if (!Doubting(now)) {
    lost_.clear();
    return ask;
  }
  for (auto& [id, lost] : lost_) {
    // Each entry is released at once the first time, then at most every kGreetMillis, and never
    // after kMaxGreetings releases.
    if (lost.asked >= kMaxGreetings || (lost.asked > 0 && now - lost.asked_at < kGreetMillis)) continue;
    ++lost.asked;
    lost.asked_at = now;
    ask.push_back(lost.entry);
  }
  return ask;
}

const RPlayerEntry* CLostPlayers::Find(uint32_t id) const {
  auto found = lost_.find(id);
  return found == lost_.end() ? nullptr : &found->second.entry;
}

void CLostPlayers::Clear() {
  lost_.clear();
  doubt_until_ = 0;
}

}  // namespace platform
