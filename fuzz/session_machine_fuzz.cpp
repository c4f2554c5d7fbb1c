// Fuzzes the session's state machine with datagrams: a host and two members
// in one session take the input, cut into datagrams, as if from each
// other's addresses and from a stranger's. Nobody without a player's key can
// say anything, so no view, status or host may change, and the machines'
// holdings stay bounded.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/three_player_session.h"
#include "platform/net/session_machine.h"

using platform::CSessionMachine;
using RSession = RThreePlayerSession;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RSession* session = new RSession;
  RSession& s = *session;
  const platform::RView before = s.machines[0]->view();
  if (before.members.size() != 3) abort();
  // Each datagram: a byte for its receiver and claimed source, a byte for
  // its length, then its bytes.
  while (size >= 2) {
    CSessionMachine& to = *s.machines[data[0] % 3];
    const uint64_t from = (data[0] >> 2) % 5;  // the players' addresses 1-3, 0 and 4 strangers
    const size_t length = std::min<size_t>(data[1], size - 2);
    to.OnDatagram(from, data + 2, length, s.now);
    data += 2 + length;
    size -= 2 + length;
  }
  s.Exchange();
  for (auto& m : s.machines) {
    if (!(m->view() == before) || m->status() != platform::EMachineStatus::kIn || !m->Settled()) abort();
    if (m->HeldBytes() > (1u << 20)) abort();
  }
  return 0;
}
