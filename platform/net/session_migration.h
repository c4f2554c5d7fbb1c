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

#include <cstdint>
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

}  // namespace platform
