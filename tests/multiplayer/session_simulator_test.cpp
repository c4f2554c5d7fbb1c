// A deterministic simulation of sessions: many players' state machines over
// a simulated network and clock, driven by one seed through a random
// schedule of faults (freezes of any player of any length at any phase,
// kills, clean leaves, joins, loss, repeats, reordering, delays, partitions)
// and attacks (an insider with its own key saying what only a host may say,
// an outsider forging sources, replaying and flooding). After each run it
// checks what must always hold.
//
// A failing schedule prints its seed; SESSION_SIM_SEED=<seed> plays that one
// alone, exactly as before (SESSION_SIM_TRACE=1 prints what each player
// became on the way), and SESSION_SIM_SEEDS=<first>-<last> plays a range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net/session_machine.h"

namespace {

using platform::CSessionMachine;
using platform::EMachineStatus;
using platform::EWord;
using platform::RDatagramOut;
using platform::RDelivery;
using platform::RMachineSettings;
using platform::RView;

constexpr int64_t kTickMillis = 100;
constexpr int64_t kFaultsEnd = 8000;    // faults stop here (attacks go on)
constexpr int64_t kRunEnd = 17000;      // the settled state is checked here
constexpr int64_t kJoinsEnd = 11000;    // players not in stop asking to join here
constexpr size_t kMaxHeldBytes = 4 << 20;
constexpr size_t kMaxWordsPerTick = 4000;
constexpr size_t kMaxInbox = 512;
// How soon a player its host dropped is told, of its own running: a link's
// timeout and a few beats.
constexpr int64_t kToldMillis = 3000;       // what a stopped player's socket holds
// How soon a host that resumed beside the host that took its place gives
// way, of its own running: its wait in doubt and a few beats, well under a
// link's timeout (after which it would be alone, and give way anyhow).
constexpr int64_t kGiveWayMillis = 1600;

class CRandom {
 public:
  explicit CRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int64_t Between(int64_t low, int64_t high) { return low + int64_t(Next() % uint64_t(high - low + 1)); }
  bool Chance(double p) { return double(Next() % 1000000) < p * 1000000.0; }

 private:
  uint64_t state_;
};

struct RPacket {
  int64_t due = 0;
  uint64_t serial = 0;
  uint64_t from = 0;
  uint64_t to = 0;
  std::vector<uint8_t> bytes;
};

struct RPlayer {
  std::unique_ptr<CSessionMachine> machine;
  uint64_t address = 0;
  bool killed = false;
  int64_t killed_at = 0;
  bool insider = false;
  int64_t frozen_until = 0;
  std::vector<RPacket> inbox;  // arrived while stopped
  uint32_t id = 0;             // its id once admitted
  uint32_t next_tag = 1;
  bool leave_at_will = false;
  bool was_in = false;
  int64_t dropped_since = -1;
  EMachineStatus last_status = EMachineStatus::kIdle;
  uint64_t last_view = 0;
  std::deque<RPacket> said;    // its latest words, for the replaying attacker
  int64_t stopped_at = -1;     // a host stopped by a directed schedule
  // Stopped, killed, told to leave, cut off from a player by a partition, or
  // the insider: a player that may end out of the session.
  bool disturbed = false;
  bool stalled = false;  // of those: stopped, killed or cut off
};

// Besides random schedules, some seeds play one fault whose effect is known,
// with a check to match: a killed member's own words replayed to its host
// all along (it must still be dropped); the host and the next in line
// killed, with words forged in their names to the rest (a survivor must
// still take over); the host stopped past a takeover and resumed (it must
// give way soon after it runs again).
enum class EDirected { kNone, kReplayDead, kForgeDead, kHostStall };

enum class EFault { kFreeze, kKill, kLeave, kJoin, kPartition, kInsider, kForge, kReplay, kFlood };

struct RFault {
  int64_t at = 0;
  EFault kind = EFault::kFreeze;
  int64_t length = 0;
  uint64_t pick = 0;
};

class CSimulation {
 public:
  explicit CSimulation(uint64_t seed) : random_(seed) {
    trace_ = std::getenv("SESSION_SIM_TRACE") != nullptr;
    static constexpr EDirected kDirected[] = {EDirected::kReplayDead, EDirected::kForgeDead, EDirected::kHostStall};
    if (seed % 20 < 3) directed_ = kDirected[seed % 20];
    // One seed in 20 plays its random schedule with a game that takes one
    // message a step: the rest waits, taken and acknowledged on arrival, and
    // the senders never wait for the game.
    if (seed % 20 == 3) reads_per_step_ = 1;
  }

  std::string Run();
  int players() const { return int(players_.size()); }
  int in_at_end = 0;
  int host_changes = 0;
  long long delivered = 0;
  bool attack_only = false;

 private:
  void Plan();
  void PlanDirected();
  void Directed(int64_t now);
  void CheckDirected(int64_t now);
  RPlayer& AddPlayer(bool insider);
  std::unique_ptr<CSessionMachine> NewMachine(uint64_t address);
  void StartJoin(RPlayer& player, int64_t now);
  void Step(int64_t now);
  void Deliver(RPlayer& player, const RPacket& packet, int64_t now);
  void Play(RPlayer& player, int64_t now);
  void Collect(RPlayer& player, int64_t now);
  void Route(uint64_t from, RDatagramOut out, int64_t now, bool hostile);
  void Apply(const RFault& fault, int64_t now);
  void Insider(RPlayer& player, int64_t now);
  void CheckStep(int64_t now);
  std::string CheckEnd();
  bool Blocked(uint64_t a, uint64_t b, int64_t now) const;
  bool Running(const RPlayer& p, int64_t now) const { return !p.killed && now >= p.frozen_until; }
  RPlayer* ById(uint32_t id);
  void Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
  }

  CRandom random_;
  bool trace_ = false;
  RMachineSettings settings_;
  std::vector<std::unique_ptr<RPlayer>> players_;
  // In flight, by the step at which each is due, each step's in the order
  // sent: a delay of a step or more reorders.
  std::vector<std::vector<RPacket>> flight_ = std::vector<std::vector<RPacket>>(kRunEnd / kTickMillis + 2);
  uint64_t serial_ = 0;
  std::vector<RFault> faults_;
  size_t next_fault_ = 0;
  double loss_ = 0, repeat_ = 0;
  int64_t max_delay_ = 1;
  struct RPartition {
    std::set<uint64_t> side;
    int64_t until = 0;
  };
  std::vector<RPartition> partitions_;
  std::vector<RPacket> captured_;  // what the outsider overheard
  // What each sender's game had accepted for each receiver, in order, and
  // how far each receiver's game has read it.
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> accepted_;
  std::map<std::pair<uint32_t, uint32_t>, size_t> read_;
  uint32_t first_host_ = 0;
  std::string failure_;
  EDirected directed_ = EDirected::kNone;
  // How many messages the game takes each step (0: all there are).
  size_t reads_per_step_ = 0;
  int64_t strike_at_ = 0;  // when the directed fault strikes
  std::vector<RPlayer*> struck_;
};

RPlayer& CSimulation::AddPlayer(bool insider) {
  auto player = std::make_unique<RPlayer>();
  player->address = players_.size() + 1;
  player->insider = insider;
  player->disturbed = insider;
  player->machine = NewMachine(player->address);
  players_.push_back(std::move(player));
  return *players_.back();
}

std::unique_ptr<CSessionMachine> CSimulation::NewMachine(uint64_t address) {
  std::array<uint8_t, 32> key_seed{};
  for (size_t i = 0; i < key_seed.size(); i += 8) {
    const uint64_t r = random_.Next();
    std::memcpy(key_seed.data() + i, &r, 8);
  }
  auto machine = std::make_unique<CSessionMachine>(platform::KeyPairFromSeed(key_seed), address, random_.Next(), settings_);
  machine->SetName("p" + std::to_string(address));
  return machine;
}

void CSimulation::StartJoin(RPlayer& player, int64_t now) {
  // A search finds the hosts that admit players and answer now.
  std::vector<RPlayer*> hosts;
  for (auto& p : players_)
    if (p.get() != &player && Running(*p, now) && p->machine->Admits()) hosts.push_back(p.get());
  if (hosts.empty()) return;
  RPlayer& host = *hosts[random_.Next() % hosts.size()];
  player.machine->Join(host.address, host.machine->public_key(), now);
  Collect(player, now);
}

void CSimulation::Plan() {
  settings_.max_players = 12;
  if (directed_ != EDirected::kNone) return PlanDirected();
  attack_only = random_.Chance(0.3);
  const int starting = int(random_.Between(2, 6));
  const bool insider = random_.Chance(0.5);
  for (int i = 0; i < starting; ++i) AddPlayer(insider && i == starting - 1);
  if (attack_only) {
    loss_ = random_.Chance(0.5) ? double(random_.Between(0, 10)) / 100.0 : 0.0;
    repeat_ = double(random_.Between(0, 10)) / 100.0;
    max_delay_ = random_.Between(1, 100);
  } else {
    loss_ = random_.Chance(0.6) ? double(random_.Between(0, 30)) / 100.0 : 0.0;
    repeat_ = double(random_.Between(0, 20)) / 100.0;
    max_delay_ = random_.Between(1, random_.Chance(0.3) ? 1500 : 150);
  }
  const int count = int(random_.Between(0, attack_only ? 6 : 8));
  for (int i = 0; i < count; ++i) {
    RFault fault;
    fault.at = random_.Between(600, kFaultsEnd - 200);
    fault.pick = random_.Next();
    const int kind = int(random_.Between(0, attack_only ? 4 : 12));
    if (attack_only) {
      static constexpr EFault kAttacks[] = {EFault::kInsider, EFault::kForge, EFault::kReplay, EFault::kFlood,
                                            EFault::kJoin};
      fault.kind = kAttacks[kind];
    } else {
      static constexpr EFault kAll[] = {EFault::kFreeze, EFault::kFreeze, EFault::kFreeze, EFault::kKill,
                                        EFault::kLeave,  EFault::kJoin,   EFault::kJoin,   EFault::kPartition,
                                        EFault::kPartition, EFault::kInsider, EFault::kForge, EFault::kReplay,
                                        EFault::kFlood};
      fault.kind = kAll[kind];
    }
    // Stops of any length: a beat's, a link's timeout, several of them.
    const int64_t lengths[] = {random_.Between(50, 400), random_.Between(800, 2500), random_.Between(2500, 9000)};
    fault.length = std::min(lengths[random_.Next() % 3], kFaultsEnd - fault.at);
    // Attacks go on after the faults stop: the session settles under them.
    if (fault.kind == EFault::kInsider || fault.kind == EFault::kForge || fault.kind == EFault::kReplay ||
        fault.kind == EFault::kFlood)
      fault.at = random_.Between(600, kRunEnd - 500);
    faults_.push_back(fault);
  }
  std::sort(faults_.begin(), faults_.end(), [](const RFault& a, const RFault& b) { return a.at < b.at; });
}

// A clean network, a few players, and one directed fault after all joined.
void CSimulation::PlanDirected() {
  const int starting = int(random_.Between(directed_ == EDirected::kForgeDead ? 4 : 3, 6));
  for (int i = 0; i < starting; ++i) AddPlayer(false);
  repeat_ = double(random_.Between(0, 5)) / 100.0;
  max_delay_ = random_.Between(1, 50);
  strike_at_ = random_.Between(25, 40) * kTickMillis;
}

void CSimulation::Directed(int64_t now) {
  if (directed_ == EDirected::kNone || now < strike_at_) return;
  if (now == strike_at_) {
    RPlayer* host = nullptr;
    for (auto& p : players_)
      if (p->machine->IsHost()) host = host == nullptr ? p.get() : nullptr;
    const RView* view = host != nullptr ? &host->machine->view() : nullptr;
    if (view == nullptr || view->members.size() < (directed_ == EDirected::kForgeDead ? 4u : 3u)) {
      directed_ = EDirected::kNone;
      return;
    }
    if (directed_ == EDirected::kHostStall) {
      // Past a takeover, and back while the new host still asks after it
      // every beat.
      host->frozen_until = now + random_.Between(3000, 7000);
      host->stopped_at = now;
      host->disturbed = host->stalled = true;
      struck_ = {host};
      return;
    }
    if (directed_ == EDirected::kReplayDead)
      struck_ = {ById(view->members[1 + random_.Next() % (view->members.size() - 1)].id)};
    else
      struck_ = {host, ById(view->members[1].id)};
    for (RPlayer* victim : struck_) {
      if (victim == nullptr) {
        directed_ = EDirected::kNone;
        return;
      }
      victim->killed = true;
      victim->killed_at = now;
      victim->disturbed = victim->stalled = true;
    }
    return;
  }
  if (directed_ == EDirected::kReplayDead) {
    // What the dead player said last, again and again, to whom it said it.
    const std::deque<RPacket>& said = struck_[0]->said;
    for (int i = 0; i < 4 && !said.empty(); ++i) {
      const RPacket& old = said[random_.Next() % said.size()];
      Route(old.from, {old.to, old.bytes}, now, true);
    }
  } else if (directed_ == EDirected::kForgeDead) {
    // Beats in the dead players' names from their addresses, with codes
    // made up: an outsider has no key.
    for (RPlayer* victim : struck_)
      for (auto& p : players_) {
        if (p->killed || p->id == 0) continue;
        std::vector<uint8_t> word;
        const uint64_t fields[] = {uint8_t(EWord::kBeat), victim->id, p->id, uint64_t(1) << 40 | uint64_t(now)};
        const int widths[] = {1, 4, 4, 8};
        for (int f = 0; f < 4; ++f)
          for (int i = 0; i < widths[f]; ++i) word.push_back(uint8_t(fields[f] >> (8 * i)));
        for (int i = 0; i < 13 + 16; ++i) word.push_back(uint8_t(random_.Next()));
        Route(victim->address, {p->address, std::move(word)}, now, true);
      }
  }
}

void CSimulation::CheckDirected(int64_t now) {
  if (directed_ != EDirected::kHostStall || struck_.empty()) return;
  // The stopped host, running again past a takeover, finds the host that
  // took its place and gives way within a wait and a few beats.
  RPlayer& old = *struck_[0];
  if (now < old.frozen_until + kGiveWayMillis || !Running(old, now) || !old.machine->IsHost()) return;
  for (auto& h : players_) {
    const CSessionMachine& m = *h->machine;
    if (h.get() == &old || !Running(*h, now) || !m.IsHost() || !m.Settled() || m.view().members.size() < 2 ||
        m.view().Find(old.id) != nullptr)
      continue;
    Fail("the host " + std::to_string(old.id) + " stopped at " + std::to_string(old.stopped_at) +
         " still hosts " + std::to_string(now - old.frozen_until) + " ms after it resumed, beside host " +
         std::to_string(h->id));
  }
}

bool CSimulation::Blocked(uint64_t a, uint64_t b, int64_t now) const {
  for (const RPartition& p : partitions_)
    if (now < p.until && (p.side.count(a) != 0) != (p.side.count(b) != 0)) return true;
  return false;
}

void CSimulation::Route(uint64_t from, RDatagramOut out, int64_t now, bool hostile) {
  // The outsider overhears words, the rarer kinds (outs, leaves, views)
  // more often than data.
  if (!hostile && from >= 1 && from <= players_.size()) {
    std::deque<RPacket>& said = players_[from - 1]->said;
    said.push_back({0, 0, from, out.to, out.bytes});
    if (said.size() > 32) said.pop_front();
  }
  if (!hostile && !out.bytes.empty()) {
    const auto word = EWord(out.bytes[0]);
    const double odds = word == EWord::kOut || word == EWord::kLeave ? 1.0
                        : word == EWord::kData || word == EWord::kAck ? 0.02
                                                                       : 0.1;
    if (random_.Chance(odds)) {
      RPacket heard{0, 0, from, out.to, out.bytes};
      if (captured_.size() < 256)
        captured_.push_back(std::move(heard));
      else
        captured_[random_.Next() % captured_.size()] = std::move(heard);
    }
  }
  const bool faulty = now < kFaultsEnd;
  if (faulty && random_.Chance(loss_)) return;
  const int copies = faulty && random_.Chance(repeat_) ? 2 : 1;
  for (int i = 0; i < copies; ++i) {
    RPacket packet;
    packet.due = now + (faulty ? random_.Between(1, max_delay_) : random_.Between(1, 20));
    packet.serial = serial_++;
    packet.from = from;
    packet.to = out.to;
    packet.bytes = i + 1 < copies ? out.bytes : std::move(out.bytes);
    const size_t step = size_t(std::min<int64_t>((packet.due + kTickMillis - 1) / kTickMillis, int64_t(flight_.size()) - 1));
    flight_[step].push_back(std::move(packet));
  }
}

void CSimulation::Collect(RPlayer& player, int64_t now) {
  std::vector<RDatagramOut> out = player.machine->TakeOutgoing();
  if (out.size() > kMaxWordsPerTick) Fail("player " + std::to_string(player.address) + " sent " + std::to_string(out.size()) + " words at once");
  for (RDatagramOut& d : out) Route(player.address, std::move(d), now, false);
}

RPlayer* CSimulation::ById(uint32_t id) {
  for (auto& p : players_)
    if (p->id == id && id != 0) return p.get();
  return nullptr;
}

void CSimulation::Deliver(RPlayer& player, const RPacket& packet, int64_t now) {
  player.machine->OnDatagram(packet.from, packet.bytes.data(), packet.bytes.size(), now);
}

// The game: reads everything each step, checking that each sender's
// messages come once and in order, and sometimes sends.
void CSimulation::Play(RPlayer& player, int64_t now) {
  CSessionMachine& m = *player.machine;
  if (player.id == 0 && m.own_id() != 0) player.id = m.own_id();  // admitted, maybe out already
  RDelivery delivery;
  for (size_t taken = 0; (reads_per_step_ == 0 || taken < reads_per_step_) && m.Receive(delivery); ++taken) {
    if (!delivery.guaranteed || delivery.data.size() != 4) continue;
    uint32_t tag = 0;
    std::memcpy(&tag, delivery.data.data(), 4);
    const auto key = std::make_pair(delivery.sender, player.id);
    const std::vector<uint32_t>& sent = accepted_[key];
    size_t& read = read_[key];
    if (read >= sent.size() || sent[read] != tag) {
      std::ostringstream why;
      why << "player " << player.id << " read message " << tag << " of " << delivery.sender << " where "
          << (read < sent.size() ? "message " + std::to_string(sent[read]) : std::string("nothing")) << " was next";
      Fail(why.str());
    }
    ++read;
    ++delivered;
  }
  // Sends stop a while before the end, so that the last can arrive.
  if (now > kRunEnd - 5000 || !m.TakesSends() || !random_.Chance(0.05)) return;
  const RView& view = m.view();
  uint32_t to = 0;
  if (random_.Chance(0.5) && view.members.size() > 1) to = view.members[random_.Next() % view.members.size()].id;
  if (to == player.id) to = 0;
  const uint32_t tag = player.next_tag;
  if (!m.Send(to, reinterpret_cast<const uint8_t*>(&tag), 4, true, now)) return;
  ++player.next_tag;
  for (const auto& member : view.members)
    if (member.id != player.id && (to == 0 || member.id == to)) accepted_[{player.id, member.id}].push_back(tag);
}

void CSimulation::Insider(RPlayer& player, int64_t now) {
  CSessionMachine& m = *player.machine;
  // A host decides who plays: an insider that came to host the session may
  // end it for anyone, and is not what this attack is about.
  if (m.status() != EMachineStatus::kIn || m.IsHost()) return;
  // Nor one that its members still follow: one that claimed the session and
  // went back to the host it replaced hosts them until its beats tell them,
  // and its out would be a host's.
  for (auto& p : players_)
    if (p.get() != &player && !p->killed && p->machine->status() == EMachineStatus::kIn &&
        p->machine->view().host() == player.id)
      return;
  const RView& view = m.view();
  // Nor the next host: every player ahead of it in line left or died, so
  // the session is its to host, and its word on who plays is a host's.
  bool heir = true;
  for (const auto& member : view.members) {
    if (member.id == player.id) break;
    const RPlayer* ahead = ById(member.id);
    const bool gone = ahead == nullptr || ahead->killed || ahead->machine->status() == EMachineStatus::kLeft ||
                      ahead->machine->status() == EMachineStatus::kLeaving;
    if (!gone) heir = false;
  }
  if (heir) return;
  // It claims to host at any generation (the last before the wrap too),
  // tells others they are out, and says it is a sure host with members.
  RView claim = view;
  std::rotate(claim.members.begin(),
              std::find_if(claim.members.begin(), claim.members.end(), [&](const auto& x) { return x.id == player.id; }),
              claim.members.end());
  for (size_t i = 0; i < claim.members.size(); ++i) claim.members[i].rank = uint32_t(i);
  const uint32_t generations[] = {view.generation + 1, 0xFFFFFFFFu, uint32_t(random_.Next())};
  claim.generation = generations[random_.Next() % 3];
  for (const auto& member : view.members) {
    if (member.id == player.id) continue;
    std::vector<std::vector<uint8_t>> words = {
        m.Seal(member.id, EWord::kView, CSessionMachine::ViewBody(claim, 0)),
        m.Seal(member.id, EWord::kOut, {}),
        m.Seal(member.id, EWord::kBeat,
               CSessionMachine::BeatBody(player.id, claim.generation, 0,
                                         CSessionMachine::kBeatConfirmed | CSessionMachine::kBeatHasMembers))};
    for (auto& w : words) Route(player.address, {member.address, std::move(w)}, now, true);
  }
}

void CSimulation::Apply(const RFault& fault, int64_t now) {
  std::vector<RPlayer*> live;
  for (auto& p : players_)
    if (!p->killed && p->machine->status() != EMachineStatus::kLeft) live.push_back(p.get());
  RPlayer* target = live.empty() ? nullptr : live[fault.pick % live.size()];
  if (trace_)
    std::fprintf(stderr, "%6lld fault %d on player %llu for %lld\n", (long long)now, int(fault.kind),
                 (unsigned long long)(target ? target->address : 0), (long long)fault.length);
  switch (fault.kind) {
    case EFault::kFreeze:
      if (target != nullptr && !target->insider) {
        target->frozen_until = std::max(target->frozen_until, now + fault.length);
        target->disturbed = target->stalled = true;
      }
      break;
    case EFault::kKill:
      if (target != nullptr && !target->killed) {
        target->killed = true;
        target->killed_at = now;
        target->disturbed = target->stalled = true;
      }
      break;
    case EFault::kLeave:
      if (target != nullptr && Running(*target, now)) {
        target->disturbed = true;
        target->machine->Leave(now);
        Collect(*target, now);
      }
      break;
    case EFault::kJoin:
      if (players_.size() < 10) StartJoin(AddPlayer(false), now);
      break;
    case EFault::kPartition: {
      RPartition p;
      p.until = now + fault.length;
      for (RPlayer* x : live)
        if (random_.Chance(0.4)) p.side.insert(x->address);
      partitions_.push_back(p);
      break;
    }
    case EFault::kInsider:
      for (auto& p : players_)
        if (p->insider && Running(*p, now)) Insider(*p, now);
      break;
    case EFault::kForge:
    case EFault::kReplay:
    case EFault::kFlood: {
      // An outsider: words overheard, sent again from their own source or
      // another player's, to their receiver or another; bytes changed; noise.
      const int count = fault.kind == EFault::kFlood ? 300 : 20;
      for (int i = 0; i < count && !players_.empty(); ++i) {
        const uint64_t to = players_[random_.Next() % players_.size()]->address;
        const uint64_t as = players_[random_.Next() % players_.size()]->address;
        std::vector<uint8_t> bytes;
        if (!captured_.empty() && !random_.Chance(0.2)) {
          // Half the time what a player that is gone said: to keep it
          // seeming alive.
          std::vector<const RPacket*> of_gone;
          if (random_.Chance(0.5))
            for (const RPacket& c : captured_)
              if (c.from >= 1 && c.from <= players_.size() && players_[c.from - 1]->killed) of_gone.push_back(&c);
          const RPacket& old = of_gone.empty() ? captured_[random_.Next() % captured_.size()]
                                               : *of_gone[random_.Next() % of_gone.size()];
          bytes = old.bytes;
          const bool same = fault.kind == EFault::kReplay || random_.Chance(0.5);
          if (fault.kind == EFault::kForge && bytes.size() >= 17) {
            // A word of its own in a player's name: another kind, a counter
            // well ahead, the rest as overheard (it has no key for a code).
            if (random_.Chance(0.7)) bytes[0] = uint8_t(0x52 + random_.Next() % 6);
            bytes[9 + random_.Next() % 2] ^= uint8_t(1 + random_.Next() % 255);
            bytes[16] = uint8_t(bytes[16] + 1);
          }
          Route(same ? old.from : as, {same ? old.to : to, std::move(bytes)}, now, true);
          continue;
        }
        bytes.resize(size_t(random_.Between(0, 120)));
        for (auto& b : bytes) b = uint8_t(random_.Next());
        if (!bytes.empty() && random_.Chance(0.7)) bytes[0] = uint8_t(0x51 + random_.Next() % 7);
        Route(as, {to, std::move(bytes)}, now, true);
      }
      break;
    }
  }
}

void CSimulation::Step(int64_t now) {
  while (next_fault_ < faults_.size() && faults_[next_fault_].at <= now) Apply(faults_[next_fault_++], now);
  Directed(now);
  // What is due goes to its receiver, in the order it is due; a stopped
  // player's socket holds it until it runs again.
  std::vector<RPacket> due = std::move(flight_[size_t(now / kTickMillis)]);
  for (RPacket& packet : due) {
    if (packet.to == 0 || packet.to > players_.size()) continue;
    RPlayer& player = *players_[packet.to - 1];
    if (player.killed) continue;
    if (Blocked(packet.from, packet.to, now)) {
      player.disturbed = player.stalled = true;
      if (packet.from >= 1 && packet.from <= players_.size())
        players_[packet.from - 1]->disturbed = players_[packet.from - 1]->stalled = true;
      continue;
    }
    if (now < player.frozen_until) {
      if (player.inbox.size() < kMaxInbox) player.inbox.push_back(std::move(packet));
      continue;
    }
    Deliver(player, packet, now);
  }
  for (auto& p : players_) {
    RPlayer& player = *p;
    if (!Running(player, now)) continue;
    for (const RPacket& packet : player.inbox) Deliver(player, packet, now);
    player.inbox.clear();
    player.machine->Tick(now);
    Play(player, now);
    Collect(player, now);
    if (player.machine->HeldBytes() > kMaxHeldBytes)
      Fail("player " + std::to_string(player.address) + " holds " + std::to_string(player.machine->HeldBytes()) + " bytes");
  }
  CheckStep(now);
}

void CSimulation::CheckStep(int64_t now) {
  for (auto& p : players_) {
    const EMachineStatus status = p->machine->status();
    if (status == EMachineStatus::kIn) p->was_in = true;
    EMachineStatus& last = p->last_status;
    uint64_t& last_view = p->last_view;
    const uint64_t view_key = uint64_t(p->machine->view().generation) << 32 | p->machine->view().host();
    if (trace_ && (status != last || view_key != last_view))
      std::fprintf(stderr, "%6lld player %llu (%u): %d -> %d, view %u of %zu, host %u\n", (long long)now,
                   (unsigned long long)p->address, p->machine->own_id(), int(last), int(status),
                   p->machine->view().generation, p->machine->view().members.size(), p->machine->view().host());
    if (trace_ && (status != last || view_key != last_view)) {
      std::fprintf(stderr, "         members:");
      for (const auto& m : p->machine->view().members)
        for (auto& q : players_) if (q->machine->own_id() == m.id) std::fprintf(stderr, " %llu", (unsigned long long)q->address);
      std::fprintf(stderr, "\n");
    }
    last = status;
    last_view = view_key;
    if (status != EMachineStatus::kIn) continue;
    const uint32_t host = p->machine->view().host();
    if (first_host_ == 0) first_host_ = host;
    if (attack_only) {
      // Only attacks and a faulty network: nothing may move the host, end
      // anyone's session, or make a player that heard its host refuse sends.
      if (host != first_host_) Fail("the host moved to " + std::to_string(host) + " under attack alone");
      if (!p->machine->Settled()) Fail("player " + std::to_string(p->id) + " refuses sends under attack alone");
    }
  }
  // A player its host has dropped hears so soon after it runs again: it
  // never goes on long believing it is in.
  for (auto& p : players_) {
    bool dropped = false;
    if (Running(*p, now) && p->machine->status() == EMachineStatus::kIn) {
      RPlayer* host = ById(p->machine->view().host());
      dropped = host != nullptr && host != p.get() && Running(*host, now) && host->machine->IsHost() &&
                !Blocked(p->address, host->address, now) &&
                host->machine->view().host() == host->id && host->machine->view().Find(p->id) == nullptr;
    }
    if (!dropped || now < p->frozen_until) {
      p->dropped_since = -1;
    } else if (p->dropped_since < 0) {
      p->dropped_since = now;
    } else if (now - p->dropped_since > kToldMillis) {
      Fail("player " + std::to_string(p->id) + " was dropped by its host and not told for " +
           std::to_string(now - p->dropped_since) + " ms of running");
    }
  }
  // A player killed is dropped by a host once a link's timeout of the
  // host's running has passed, whatever is replayed in its name.
  for (auto& h : players_) {
    if (!Running(*h, now) || !h->machine->IsHost() || !h->machine->Settled()) continue;
    for (const auto& m : h->machine->view().members) {
      RPlayer* listed = ById(m.id);
      // Counted in the host's own running since the kill.
      const int64_t since = std::max(listed != nullptr ? listed->killed_at : 0, h->frozen_until);
      if (listed != nullptr && listed->killed && now - since > settings_.lost_millis + kToldMillis)
        Fail("player " + std::to_string(m.id) + " killed at " + std::to_string(listed->killed_at) +
             " is still listed by its host");
    }
  }
  CheckDirected(now);
  if (attack_only)
    for (auto& p : players_)
      if (p->was_in && p->machine->status() == EMachineStatus::kOut)
        Fail("player " + std::to_string(p->id) + " was put out of the session under attack alone");
}

std::string CSimulation::CheckEnd() {
  // One view among the players still in, and it holds exactly them.
  const RView* common = nullptr;
  std::set<uint32_t> in;
  std::set<uint32_t> hosts;
  for (auto& p : players_) {
    if (p->killed || p->machine->status() != EMachineStatus::kIn) continue;
    ++in_at_end;
    in.insert(p->id);
    const RView& view = p->machine->view();
    hosts.insert(view.host());
    if (common == nullptr) common = &view;
    if (!(view == *common)) {
      std::ostringstream why;
      why << "players " << p->id << " and " << common->members.front().id << " hold different views (generation "
          << view.generation << " host " << view.host() << ", generation " << common->generation << " host "
          << common->host() << ")";
      return why.str();
    }
  }
  // Two players killed with their liveness forged: the rest go on together.
  if (directed_ == EDirected::kForgeDead)
    for (auto& p : players_)
      if (!p->killed && p->machine->status() != EMachineStatus::kIn)
        return "player " + std::to_string(p->id) + " ended out of the session after its host and the next in line died";
  // A player nothing happened to that got in is in that one session, unless
  // every other player of its last view had something happen to it (alone
  // it cannot tell a session that died from one it is cut off from), or the
  // host it last followed was stopped, killed or cut off: a host that runs
  // again after the others took the session over gives way, and the players
  // that followed it back are told they are out.
  for (auto& p : players_) {
    if (p->disturbed || !p->was_in || p->machine->status() == EMachineStatus::kIn) continue;
    bool alone = true;
    for (const auto& m : p->machine->view().members) {
      const RPlayer* other = ById(m.id);
      if (other != nullptr && other != p.get() && !other->disturbed) alone = false;
    }
    const RPlayer* host = ById(p->machine->view().host());
    if (!alone && !(host != nullptr && host != p.get() && host->stalled))
      return "player " + std::to_string(p->id) + ", never stopped, killed or cut off, ended out of the session (status " +
             std::to_string(int(p->machine->status())) + ")";
  }
  if (common != nullptr) {
    std::set<uint32_t> listed;
    for (const auto& m : common->members) listed.insert(m.id);
    if (listed != in) return "the view lists players that are not in it, or misses one that thinks it is";
  }
  // Every message accepted for a player still in came, unless its sender
  // was killed, was put out (and told), or left before it could deliver.
  for (const auto& [key, sent] : accepted_) {
    RPlayer* sender = ById(key.first);
    RPlayer* receiver = ById(key.second);
    if (sender == nullptr || receiver == nullptr || receiver->killed || sender->killed) continue;
    if (receiver->machine->status() != EMachineStatus::kIn) continue;
    const EMachineStatus s = sender->machine->status();
    if (sender->machine->WasPutOut()) continue;
    if (s == EMachineStatus::kLeft && sender->machine->LeaveIncomplete()) continue;
    // Its game saw the receiver leave its players.
    if (sender->machine->view().Find(key.second) == nullptr) continue;
    const size_t read = read_[key];
    if (read != sent.size()) {
      std::ostringstream why;
      why << "player " << key.second << " read " << read << " of the " << sent.size() << " messages " << key.first
          << " was accepted to send it (sender status " << int(s) << ")";
      return why.str();
    }
  }
  return {};
}

std::string CSimulation::Run() {
  Plan();
  players_[0]->machine->Create(0);
  for (size_t i = 1; i < players_.size(); ++i) StartJoin(*players_[i], int64_t(i) * 10);
  for (int64_t now = 0; now <= kRunEnd && failure_.empty(); now += kTickMillis) {
    Step(now);
    // A player still outside the session asks again, as a game would, with a key pair of
    // its own as a runner's every join has: a host may have admitted its
    // last key while the join failed, and a former player does not come back.
    for (size_t i = 1; i < players_.size(); ++i) {
      RPlayer& p = *players_[i];
      if (now < kJoinsEnd && Running(p, now) && p.machine->status() == EMachineStatus::kIdle && !p.was_in &&
          random_.Chance(0.05)) {
        p.machine = NewMachine(p.address);
        StartJoin(p, now);
      }
    }
  }
  if (!failure_.empty()) return failure_;
  return CheckEnd();
}

}  // namespace

namespace {

constexpr uint64_t kSchedulesPerShard = 500;
// The first shards play the same seeds every run; the rest play seeds from
// a first one drawn afresh each run, so runs over time cover schedules no
// fixed range holds.
constexpr int kFixedShards = 19;

// The first seed of this run's fresh range, drawn once and printed so that
// the range can be played again.
uint64_t FreshFirstSeed() {
  static const uint64_t first = [] {
    std::random_device random;
    const uint64_t drawn = (uint64_t(random()) << 32 | random()) % (uint64_t(1) << 48) + (uint64_t(1) << 32);
    std::printf("fresh schedules from seed %llu (SESSION_SIM_SEEDS=%llu-%llu plays them again)\n",
                (unsigned long long)drawn, (unsigned long long)drawn,
                (unsigned long long)(drawn + (20 - kFixedShards) * kSchedulesPerShard - 1));
    return drawn;
  }();
  return first;
}

// Runs the shard's schedules; each failing seed is printed so that it can
// be played alone. SESSION_SIM_SEED=<seed> plays one seed and
// SESSION_SIM_SEEDS=<first>-<last> a range, both in the first shard.
void RunShard(int shard) {
  uint64_t first = shard < kFixedShards ? uint64_t(shard) * kSchedulesPerShard + 1
                                        : FreshFirstSeed() + uint64_t(shard - kFixedShards) * kSchedulesPerShard;
  uint64_t count = kSchedulesPerShard;
  const char* one = std::getenv("SESSION_SIM_SEED");
  const char* range = std::getenv("SESSION_SIM_SEEDS");
  if (one != nullptr || range != nullptr) {
    if (shard != 0) GTEST_SKIP() << "SESSION_SIM_SEED and SESSION_SIM_SEEDS play in the first shard";
    char* end = nullptr;
    first = std::strtoull(one != nullptr ? one : range, &end, 10);
    const uint64_t last = one == nullptr && *end == '-' ? std::strtoull(end + 1, nullptr, 10) : first;
    ASSERT_GE(last, first) << "SESSION_SIM_SEEDS=first-last";
    count = last - first + 1;
  }
  int failed = 0;
  long long delivered = 0;
  int settled_sessions = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    CSimulation sim(seed);
    const std::string failure = sim.Run();
    delivered += sim.delivered;
    if (sim.in_at_end >= 2) ++settled_sessions;
    if (!failure.empty()) {
      if (++failed <= 10) ADD_FAILURE() << "SESSION_SIM_SEED=" << seed << ": " << failure;
    }
  }
  EXPECT_EQ(failed, 0) << "schedules failed";
  std::printf("%llu schedules from seed %llu: %d failed, %lld messages read, %d ended with two or more players in\n",
              (unsigned long long)count, (unsigned long long)first, failed, delivered, settled_sessions);
}

}  // namespace

#define SESSION_SHARD(n) \
  TEST(SessionSimulation##n, EveryScheduleKeepsOneViewDeliversOnceInOrderAndTellsWhoIsOut) { RunShard(n); }
SESSION_SHARD(0)
SESSION_SHARD(1)
SESSION_SHARD(2)
SESSION_SHARD(3)
SESSION_SHARD(4)
SESSION_SHARD(5)
SESSION_SHARD(6)
SESSION_SHARD(7)
SESSION_SHARD(8)
SESSION_SHARD(9)
SESSION_SHARD(10)
SESSION_SHARD(11)
SESSION_SHARD(12)
SESSION_SHARD(13)
SESSION_SHARD(14)
SESSION_SHARD(15)
SESSION_SHARD(16)
SESSION_SHARD(17)
SESSION_SHARD(18)
SESSION_SHARD(19)
