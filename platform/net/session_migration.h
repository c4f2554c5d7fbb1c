// How a session passes from one host to the next: how long its ends wait for
// each other, which player takes a session over, and which of two players
// that both took it over keeps it.
//
// Each takeover counts one generation on from the list it was made from, one
// more for every next host that was skipped because it never came up: the
// player that took over last, from what it knew, leads. Two players that took
// the session over at the same generation are ordered by id. A member goes to
// the host it hears of that leads the one it has; a host that hears of one
// that leads it hands its players to it and joins it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/net/session_protocol.h"

namespace platform {

// The times a session's ends give each other, in milliseconds.
struct RSessionTimes {
  // A link whose other end answers nothing is lost after at least the
  // shorter and at most the longer time (the shorter once its resends have
  // gone unanswered many times).
  int link_lost_min_millis = 5000;
  int link_lost_max_millis = 30000;
  // How long a host that took a session over keeps a place for each player
  // still to come back, of its own running; more than the longest link
  // timeout, since each player sees the old host lost through its own link.
  int come_back_millis = 45000;
};

// A member greets each listed player, and a host that took over tells each
// player it waits for, at most this often; a host asks a player whose link
// it lost this many times.
constexpr int kGreetMillis = 1000;
constexpr int kMaxGreetings = 5;

// The times in force for the process. Tests shorten them to play long
// stalls quickly; the reset restores the usual ones.
const RSessionTimes& SessionTimes();
void SetSessionTimes(const RSessionTimes& times);
void ResetSessionTimes();

// A player that hosts, or is about to, with the generation it hosts at.
struct RHostClaim {
  uint32_t id = 0;
  uint32_t generation = 0;
};

// Whether the claim a leads the claim b: the later generation, else the
// lower id.
bool Leads(const RHostClaim& a, const RHostClaim& b);

// The player that takes the session over when the players in skipped (the
// host that went, and next hosts that never came up) are passed over: the
// first other one in the list's order; 0 when none is left.
uint32_t NextInLine(const std::vector<RPlayerEntry>& players, const std::vector<uint32_t>& skipped);

// The players of a host whose links were lost without their leaving: in a
// session that migrates they may have gone on to a new host while this one
// did not run. The host asks each a few times whether it was replaced, and
// meanwhile doubts that it still hosts: it offers its session to nobody.
class CLostPlayers {
 public:
  // A player's link was lost at now.
  void Lost(const RPlayerEntry& player, int64_t now);
  // This end did not run for a while: it doubts too, with nobody to ask.
  void Doubt(int64_t now) { doubt_until_ = now + kMaxGreetings * kGreetMillis; }
  bool Doubting(int64_t now) const { return now < doubt_until_; }
  // The players to ask now; each is asked once a kGreetMillis while the
  // doubt lasts, and forgotten after it.
  std::vector<RPlayerEntry> ToAsk(int64_t now);
  // A lost player, to check that it speaks from where it was.
  const RPlayerEntry* Find(uint32_t id) const;
  void Clear();

 private:
  struct RLost {
    RPlayerEntry entry;
    int64_t asked_at = 0;
    int asked = 0;
  };
  static constexpr size_t kMaxLost = 64;
  std::map<uint32_t, RLost> lost_;
  int64_t doubt_until_ = 0;
};

}  // namespace platform
