// A few players' state machines over a small hand-made network, where the
// test decides the addresses each is reached at and which pairs hear each
// other: where a member sends its words, and how much it sends to a player
// it does not hear.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/net/session_machine.h"

namespace {

using platform::CSessionMachine;
using platform::EMachineStatus;

struct RPlayer {
  std::unique_ptr<CSessionMachine> machine;
  uint64_t reached_at = 0;  // where the others reach it and see it come from
};

class CNetwork {
 public:
  RPlayer& Add(uint8_t seed, uint64_t own_address, uint64_t reached_at,
              const platform::RMachineSettings& settings = {}) {
    std::array<uint8_t, 32> key_seed{};
    key_seed[0] = seed;
    auto& p = players_.emplace_back(std::make_unique<RPlayer>());
    p->machine =
        std::make_unique<CSessionMachine>(platform::KeyPairFromSeed(key_seed), own_address, seed, settings);
    p->reached_at = reached_at;
    return *p;
  }
  void Cut(uint64_t a, uint64_t b) { cut_.insert({a, b}), cut_.insert({b, a}); }
  void Heal() { cut_.clear(); }
  // The player at the address says everything but its acknowledgements.
  void MuteAcks(uint64_t from) { mute_acks_.insert(from); }
  // Moves time on in steps of 10 ms, delivering everything at once.
  void Run(int64_t millis) {
    for (const int64_t end = now + millis; now < end; now += 10) {
      for (auto& p : players_) p->machine->Tick(now);
      for (bool moved = true; moved;) {
        moved = false;
        for (auto& p : players_)
          for (const platform::RDatagramOut& d : p->machine->TakeOutgoing()) {
            moved = true;
            ++sent_[{p->reached_at, d.to}];
            if (cut_.count({p->reached_at, d.to}) != 0) continue;
            if (mute_acks_.count(p->reached_at) != 0 && d.bytes[0] == uint8_t(platform::EWord::kAck)) continue;
            for (auto& q : players_)
              if (q->reached_at == d.to) q->machine->OnDatagram(p->reached_at, d.bytes.data(), d.bytes.size(), now);
          }
      }
    }
  }
  int Sent(uint64_t from, uint64_t to) const {
    auto found = sent_.find({from, to});
    return found == sent_.end() ? 0 : found->second;
  }
  void ForgetCounts() { sent_.clear(); }

  int64_t now = 0;

 private:
  std::vector<std::unique_ptr<RPlayer>> players_;
  std::set<std::pair<uint64_t, uint64_t>> cut_;
  std::set<uint64_t> mute_acks_;
  std::map<std::pair<uint64_t, uint64_t>, int> sent_;
};

bool Lists(const CSessionMachine& m, uint32_t id) { return m.view().Find(id) != nullptr; }

// A host cannot know the address others see it at (here it thinks it is at
// 1 and is reached at 100): a member keeps sending where it reached the host
// when it joined, so the host hears it and keeps it.
TEST(SessionMachine, AMemberReachesItsHostWhereItJoinedIt) {
  CNetwork net;
  RPlayer& host = net.Add(1, 1, 100);
  RPlayer& member = net.Add(2, 200, 200);
  host.machine->Create(net.now);
  member.machine->Join(100, host.machine->public_key(), net.now);
  net.Run(200);
  ASSERT_EQ(member.machine->status(), EMachineStatus::kIn);
  net.Run(10000);
  EXPECT_EQ(member.machine->status(), EMachineStatus::kIn);
  EXPECT_TRUE(Lists(*host.machine, member.machine->own_id())) << "the host dropped a member it could not hear";
  EXPECT_EQ(net.Sent(200, 1), 0) << "the member sent to the address the host named for itself";
  EXPECT_GT(net.Sent(200, 100), 0);
}

// Two members that cannot hear each other (both still hear the host) stop
// sending each other beats and messages, but for a beat once a timeout, and
// find each other again once the network heals: what one sent the other
// arrives.
TEST(SessionMachine, AMemberNotHeardGetsAlmostNothingUntilItIsHeardAgain) {
  CNetwork net;
  RPlayer& host = net.Add(1, 100, 100);
  RPlayer& a = net.Add(2, 200, 200);
  RPlayer& c = net.Add(3, 300, 300);
  host.machine->Create(net.now);
  a.machine->Join(100, host.machine->public_key(), net.now);
  net.Run(300);
  c.machine->Join(100, host.machine->public_key(), net.now);
  net.Run(1000);
  ASSERT_TRUE(a.machine->Settled() && c.machine->Settled());
  const uint32_t c_id = c.machine->own_id();
  net.Cut(200, 300);
  net.Run(5000);
  net.ForgetCounts();
  const uint8_t word[] = {4, 2};
  ASSERT_TRUE(a.machine->Send(c_id, word, sizeof word, true, net.now));
  net.Run(10000);
  // A beat every 200 ms would be 50; a timeout is 2 s.
  EXPECT_LE(net.Sent(200, 300), 6) << "words to a player not heard";
  EXPECT_TRUE(Lists(*host.machine, c_id) && Lists(*a.machine, c_id));
  platform::RDelivery got;
  EXPECT_FALSE(c.machine->Receive(got));
  net.Heal();
  net.Run(5000);
  ASSERT_TRUE(c.machine->Receive(got)) << "the message never came once the two heard each other again";
  EXPECT_EQ(got.sender, a.machine->own_id());
  EXPECT_EQ(got.data, std::vector<uint8_t>(std::begin(word), std::end(word)));
}

// The host sends a guaranteed message to all every step while one member
// keeps everything it is sent unread (a room of 40) or beats but
// acknowledges nothing; the other member reads every step. No send is
// refused; the member past its room, or that never acknowledges, is out and
// told, and the others drop it; the reading member gets every message, in
// order.
TEST(SessionMachine, APlayerThatCannotTakeMoreIsOutAndHoldsNobodysSends) {
  for (const bool mute : {false, true}) {
    SCOPED_TRACE(mute ? "acknowledges nothing" : "past its room");
    platform::RMachineSettings wide;
    wide.window_messages = 1024;
    platform::RMachineSettings narrow = wide;
    narrow.waiting_messages = 40;
    CNetwork net;
    RPlayer& host = net.Add(1, 100, 100, wide);
    RPlayer& stuck = net.Add(2, 200, 200, mute ? wide : narrow);
    RPlayer& reader = net.Add(3, 300, 300, wide);
    host.machine->Create(net.now);
    stuck.machine->Join(100, host.machine->public_key(), net.now);
    net.Run(300);
    reader.machine->Join(100, host.machine->public_key(), net.now);
    net.Run(1000);
    ASSERT_TRUE(stuck.machine->Settled() && reader.machine->Settled());
    if (mute) net.MuteAcks(200);
    const uint32_t stuck_id = stuck.machine->own_id();
    int refused = 0;
    uint32_t next = 0;
    bool in_order = true;
    platform::RDelivery got;
    for (uint32_t sent = 0; sent < 500; ++sent) {
      const uint8_t word[] = {uint8_t(sent), uint8_t(sent >> 8)};
      if (!host.machine->Send(0, word, sizeof word, true, net.now)) ++refused;
      net.Run(10);
      while (reader.machine->Receive(got)) in_order = in_order && got.data[0] == uint8_t(next++);
    }
    net.Run(1000);
    while (reader.machine->Receive(got)) in_order = in_order && got.data[0] == uint8_t(next++);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(next, 500u);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(stuck.machine->status(), EMachineStatus::kOut);
    EXPECT_TRUE(stuck.machine->WasPutOut());
    EXPECT_FALSE(Lists(*host.machine, stuck_id));
    EXPECT_FALSE(Lists(*reader.machine, stuck_id));
    EXPECT_EQ(reader.machine->status(), EMachineStatus::kIn);
  }
}

}  // namespace
