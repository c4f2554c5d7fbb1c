// Fuzzes what a host may say to its members: words of any kind, sealed under
// the host's own keys, and views that list players with keys of any value.
// A host decides who plays, so these may change a member's view or status;
// what they must never do is throw, abort, or leave a member listing a
// player it has no keys for (its beats and sends to all would then fail).
//
// Each input is a run of records: a kind byte, a length byte and that many
// bytes. A view record becomes the host's view of the next generation with
// a player added for each 32 bytes, that many bytes its key; any other
// record is the body of a word of its kind.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/three_player_session.h"
#include "platform/net/session_machine.h"

namespace {

using platform::CSessionMachine;
using platform::EWord;

using RSession = RThreePlayerSession;

std::vector<uint8_t> ViewWithKeys(const CSessionMachine& host, const uint8_t* keys, size_t size) {
  platform::RView view = host.view();
  ++view.generation;
  uint32_t rank = view.members.back().rank;
  for (size_t at = 0; at + 32 <= size; at += 32) {
    platform::RViewMember m;
    m.id = 0x70000000u + uint32_t(at);
    m.rank = ++rank;
    m.address = 100 + at;
    std::copy(keys + at, keys + at + 32, m.key.begin());
    view.members.push_back(m);
  }
  return CSessionMachine::ViewBody(view, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RSession* prototype = new RSession;
  RSession s(*prototype);
  CSessionMachine& host = *s.machines[0];
  if (host.view().members.size() != 3) abort();
  while (size >= 2) {
    const auto kind = EWord(0x51 + data[0] % 8);
    const size_t length = std::min<size_t>(data[1], size - 2);
    const std::vector<uint8_t> body = kind == EWord::kView ? ViewWithKeys(host, data + 2, length)
                                                            : std::vector<uint8_t>(data + 2, data + 2 + length);
    const uint32_t to = s.machines[1 + data[0] / 8 % 2]->own_id();
    const std::vector<uint8_t> word = host.Seal(to, kind, body);
    CSessionMachine& member = *s.machines[to == s.machines[1]->own_id() ? 1 : 2];
    member.OnDatagram(1, word.data(), word.size(), s.now);
    data += 2 + length;
    size -= 2 + length;
  }
  // Every member still beats and sends to every player it lists.
  for (int step = 0; step < 3; ++step) {
    for (auto& m : s.machines) {
      const uint8_t hello[] = {1};
      m->Send(0, hello, sizeof hello, true, s.now);
    }
    s.Exchange();
  }
  for (auto& m : s.machines)
    if (m->HeldBytes() > (1u << 20)) abort();
  return 0;
}
