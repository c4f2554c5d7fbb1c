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

#include "platform/net/session_machine.h"

namespace {

using platform::CSessionMachine;

struct RSession {
  std::vector<std::unique_ptr<CSessionMachine>> machines;
  int64_t now = 0;

  RSession() {
    for (uint64_t i = 0; i < 3; ++i) {
      std::array<uint8_t, 32> seed{};
      seed[0] = uint8_t(i + 1);
      machines.push_back(std::make_unique<CSessionMachine>(platform::KeyPairFromSeed(seed), i + 1, i + 7));
    }
    machines[0]->Create(now);
    machines[1]->Join(1, machines[0]->public_key(), now);
    machines[2]->Join(1, machines[0]->public_key(), now);
    for (int step = 0; step < 20; ++step) Exchange();
  }
  // Everything sent goes to its receiver; time moves a little.
  void Exchange() {
    now += 50;
    for (auto& m : machines) {
      m->Tick(now);
      for (auto& d : m->TakeOutgoing())
        if (d.to >= 1 && d.to <= machines.size()) {
          const uint64_t from = uint64_t(&m - &machines[0]) + 1;
          machines[d.to - 1]->OnDatagram(from, d.bytes.data(), d.bytes.size(), now);
        }
    }
  }
};

}  // namespace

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
