// A few players' state machines over a small hand-made network, where the
// test decides the addresses each is reached at and which pairs hear each
// other: where a member sends its words, and how much it sends to a player
// it does not hear.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "platform/net/session_machine.h"

namespace {

using platform::CSessionMachine;
using platform::EMachineStatus;
using platform::EWord;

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
  void Mend(uint64_t a, uint64_t b) { cut_.erase({a, b}), cut_.erase({b, a}); }
  // Only from a to b: b no longer hears a.
  void CutOneWay(uint64_t a, uint64_t b) { cut_.insert({a, b}); }
  void Heal() { cut_.clear(), dropped_.clear(); }
  // The player at the address says everything but its acknowledgements.
  void MuteAcks(uint64_t from) { mute_acks_.insert(from); }
  // Words of the kind from a to b are lost; the rest arrive.
  void Drop(uint64_t a, uint64_t b, EWord word) { dropped_.insert({a, b, uint8_t(word)}); }
  void Pass(uint64_t a, uint64_t b, EWord word) { dropped_.erase({a, b, uint8_t(word)}); }
  // What the player at the address says of its own accord, on its timer,
  // is lost; what it says in answer to a word arrives.
  void MuteTicks(uint64_t from) { mute_ticks_.insert(from); }
  // Words from a to b arrive the given time after they were said; with a
  // spread, each a time of its own up to that much more, out of order.
  void Delay(uint64_t a, uint64_t b, int64_t millis, int64_t spread = 0) { delays_[{a, b}] = {millis, spread}; }
  // A stopped player is not run and hears nothing until it runs again.
  void Stop(const RPlayer& p) { stopped_.insert(p.reached_at); }
  void Resume(const RPlayer& p) { stopped_.erase(p.reached_at); }
  // Moves time on in steps of 10 ms, delivering everything at once.
  void Run(int64_t millis) {
    for (const int64_t end = now + millis; now < end; now += 10) {
      while (!held_.empty() && held_.begin()->first <= now) {
        const RHeld held = std::move(held_.begin()->second);
        held_.erase(held_.begin());
        Arrive(held.from, held.to, held.bytes);
      }
      for (auto& p : players_)
        if (stopped_.count(p->reached_at) == 0) {
          p->machine->Tick(now);
          if (mute_ticks_.count(p->reached_at) != 0) p->machine->TakeOutgoing();
        }
      for (bool moved = true; moved;) {
        moved = false;
        for (auto& p : players_)
          for (const platform::RDatagramOut& d : p->machine->TakeOutgoing()) {
            moved = true;
            ++sent_[{p->reached_at, d.to}];
            Deliver(p->reached_at, d.to, d.bytes);
          }
      }
    }
  }
  // A datagram as if it came from the address given.
  void Deliver(uint64_t from, uint64_t to, const std::vector<uint8_t>& bytes) {
    auto delay = delays_.find({from, to});
    if (delay == delays_.end()) return Arrive(from, to, bytes);
    const auto [millis, spread] = delay->second;
    random_ = random_ * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t extra = spread == 0 ? 0 : int64_t((random_ >> 33) % uint64_t(spread + 1));
    held_.insert({now + millis + extra, {from, to, bytes}});
  }
  void Arrive(uint64_t from, uint64_t to, const std::vector<uint8_t>& bytes) {
    if (cut_.count({from, to}) != 0 || stopped_.count(to) != 0) return;
    if (!bytes.empty() && dropped_.count({from, to, bytes[0]}) != 0) return;
    if (!bytes.empty() && mute_acks_.count(from) != 0 && bytes[0] == uint8_t(platform::EWord::kAck)) return;
    for (auto& q : players_)
      if (q->reached_at == to) q->machine->OnDatagram(from, bytes.data(), bytes.size(), now);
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
  std::set<uint64_t> mute_ticks_;
  std::set<std::tuple<uint64_t, uint64_t, uint8_t>> dropped_;
  std::set<uint64_t> stopped_;
  std::map<std::pair<uint64_t, uint64_t>, int> sent_;
  struct RHeld {
    uint64_t from, to;
    std::vector<uint8_t> bytes;
  };
  std::map<std::pair<uint64_t, uint64_t>, std::pair<int64_t, int64_t>> delays_;
  std::multimap<int64_t, RHeld> held_;
  uint64_t random_ = 1;
};

bool Lists(const CSessionMachine& m, uint32_t id) { return m.view().Find(id) != nullptr; }

// A host at 100 and members at 200, 300, ... (seeds 2, 3, ...), all in;
// settings, where given, are each player's, the host's first.
std::vector<RPlayer*> Session(CNetwork& net, int members, const std::vector<platform::RMachineSettings>& settings = {}) {
  auto settings_of = [&](size_t i) { return i < settings.size() ? settings[i] : platform::RMachineSettings{}; };
  std::vector<RPlayer*> players{&net.Add(1, 100, 100, settings_of(0))};
  players[0]->machine->Create(net.now);
  for (int i = 1; i <= members; ++i) {
    const auto address = uint64_t(100 * (i + 1));
    players.push_back(&net.Add(uint8_t(i + 1), address, address, settings_of(size_t(i))));
    players.back()->machine->Join(100, players[0]->machine->public_key(), net.now);
    net.Run(300);
  }
  net.Run(1000);
  for (RPlayer* p : players) EXPECT_TRUE(p->machine->Settled());
  return players;
}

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
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& a = *players[1];
  RPlayer& c = *players[2];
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
    const auto players = Session(net, 2, {wide, mute ? wide : narrow, wide});
    RPlayer& host = *players[0];
    RPlayer& stuck = *players[1];
    RPlayer& reader = *players[2];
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
    net.Run(3000);  // past two timeouts: one that acknowledges nothing is out by then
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

// Stops the host for more than half a timeout and runs it again, its
// members no longer heard: it doubts, and stays in doubt.
void StopHostUntilItDoubts(CNetwork& net, RPlayer& host, int members) {
  net.Stop(host);
  net.Run(1200);
  for (int i = 1; i <= members; ++i) net.CutOneWay(uint64_t(100 * (i + 1)), 100);
  net.Resume(host);
}

// A member whose own beats are all lost on the way to its host (a lossy
// link can lose a timeout's worth) is asked after by the host and answers
// at once: it is kept, and stays in.
TEST(SessionMachine, AHostAsksAfterAMemberItHasNotHeardAndKeepsOneThatAnswers) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& quiet = *players[1];
  net.MuteTicks(quiet.reached_at);
  net.Run(4 * platform::RMachineSettings{}.lost_millis);
  EXPECT_TRUE(Lists(*host.machine, quiet.machine->own_id())) << "the host dropped a member that answered it";
  EXPECT_TRUE(quiet.machine->Settled());
  EXPECT_TRUE(Lists(*players[2]->machine, quiet.machine->own_id()));
}

// A member whose beats and answers are all lost on the way to its host
// while its messages, or its acknowledgements of the host's, arrive: it is
// heard often, and stays. One whose newest beat says it follows another
// host is dropped within a timeout however many messages it sends.
TEST(SessionMachine, AHostKeepsAMemberThatFollowsItByItsMessagesWhileItsBeatsAreLost) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  enum ESays { kMessages, kAcks, kMessagesFollowingAnother };
  const struct {
    const char* what;
    ESays says;
  } cases[] = {
      {"its messages", kMessages},
      {"its acknowledgements of the host's messages", kAcks},
      {"its messages, its newest beat following another host", kMessagesFollowingAnother},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNetwork net;
    const auto players = Session(net, 1);
    CSessionMachine& host = *players[0]->machine;
    CSessionMachine& member = *players[1]->machine;
    const uint32_t member_id = member.own_id();
    net.Drop(players[1]->reached_at, 100, EWord::kBeat);
    if (c.says == kMessagesFollowingAnother) {
      const std::vector<uint8_t> beat =
          member.Seal(host.own_id(), EWord::kBeat, CSessionMachine::BeatBody(member_id, member.view().generation, 0, 0));
      host.OnDatagram(players[1]->reached_at, beat.data(), beat.size(), net.now);
    }
    const uint8_t word[] = {7};
    int64_t since = 0;
    for (; since < 3 * lost && Lists(host, member_id); since += 200) {
      CSessionMachine& sender = c.says == kAcks ? host : member;
      ASSERT_TRUE(sender.Send(c.says == kAcks ? member_id : host.own_id(), word, 1, true, net.now));
      net.Run(200);
    }
    if (c.says == kMessagesFollowingAnother)
      EXPECT_LE(since, lost + 400) << "the host kept a member that follows another host";
    else
      EXPECT_TRUE(Lists(host, member_id)) << "the host dropped a member after " << since << " ms of its messages";
  }
}

// A member dies; an outsider had overheard messages of its to the host that
// the host never took, and plays them a beat apart for two timeouts: each is
// taken, but shows the member alive no later than the host's word it
// echoes, and the host drops it within a timeout and a quarter and a
// timeout of its death.
TEST(SessionMachine, MessagesNeverTakenPlayedLaterDoNotKeepADeadMember) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  CNetwork net;
  const auto players = Session(net, 1);
  CSessionMachine& host = *players[0]->machine;
  RPlayer& dead = *players[1];
  std::vector<std::vector<uint8_t>> words;
  for (uint8_t i = 0; i < 20; ++i) words.push_back(dead.machine->Seal(host.own_id(), EWord::kData, {0, 0, 0, 0, i}));
  net.Stop(dead);
  for (const std::vector<uint8_t>& word : words) {
    host.OnDatagram(dead.reached_at, word.data(), word.size(), net.now);
    net.Run(200);
  }
  net.Run(lost / 4 + 300);
  EXPECT_FALSE(Lists(host, dead.machine->own_id())) << "the host still lists the dead member";
}

// The host's own views are all lost on the way, while what it says in
// answer arrives: its members ask for a view in their beats and keep it.
TEST(SessionMachine, AMemberAsksForAViewOfAHostItHasNotHadOneFromAndKeepsOneThatAnswers) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  net.MuteTicks(host.reached_at);
  net.Run(4 * platform::RMachineSettings{}.lost_millis);
  for (size_t i = 1; i < players.size(); ++i) {
    const CSessionMachine& member = *players[i]->machine;
    EXPECT_TRUE(member.Settled() && member.view().host() == host.machine->own_id())
        << "a member lost a host that answered it";
    EXPECT_TRUE(Lists(*host.machine, member.own_id()));
  }
}

// What the speaker says each beat, sealed for a player but lost on the way
// (the receiver never took their counters): a host's view, a member's beat.
std::vector<std::vector<uint8_t>> LostWords(CSessionMachine& speaker, uint32_t to, int count) {
  const platform::RView& view = speaker.view();
  std::vector<std::vector<uint8_t>> words;
  for (int i = 0; i < count; ++i)
    words.push_back(speaker.IsHost() ? speaker.Seal(to, EWord::kView, CSessionMachine::ViewBody(view, 0))
                                     : speaker.Seal(to, EWord::kBeat,
                                                    CSessionMachine::BeatBody(view.host(), view.generation, 0, 0)));
  return words;
}

// A player dies; an outsider had overheard words of its that the network
// lost a while before, and plays them to another one by one, a beat apart:
// each is taken once, but none shows the dead player alive. A host drops a
// dead member within a timeout and a beat; a member that takes the session
// over from a host that died later leaves the dead member out of its claim;
// a member whose dead host's views are played takes the session over.
TEST(SessionMachine, WordsLostAndPlayedLaterDoNotKeepADeadPlayer) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  enum EHearer { kHost, kNext };
  const struct {
    const char* what;
    size_t dead;
    EHearer hearer;
  } cases[] = {
      {"a member's beats played to the host", 3, kHost},
      {"a member's beats played to the next in line, the host dying later", 3, kNext},
      {"the host's views played to the next in line", 0, kNext},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNetwork net;
    const auto players = Session(net, 3);
    CSessionMachine& host = *players[0]->machine;
    CSessionMachine& next = *players[1]->machine;
    RPlayer& dead = *players[c.dead];
    const uint32_t dead_id = dead.machine->own_id();
    CSessionMachine& hearer = c.hearer == kHost ? host : next;
    auto words = LostWords(*dead.machine, hearer.own_id(), 30);
    net.Run(lost + 500);  // words it said after those arrive, for more than half a timeout
    net.Stop(dead);
    for (int64_t since = 0; since < 3 * lost && !next.IsHost(); since += 200) {
      if (c.dead != 0 && c.hearer == kNext && since == lost / 2) net.Stop(*players[0]);
      hearer.OnDatagram(dead.reached_at, words.back().data(), words.back().size(), net.now);
      words.pop_back();
      net.Run(200);
      if (since > lost + 400 && (c.hearer == kHost ? Lists(host, dead_id) : c.dead == 0)) {
        ADD_FAILURE() << "still counted alive " << since << " ms after it died";
        break;
      }
    }
    if (c.hearer == kNext) {
      EXPECT_TRUE(next.IsHost()) << "the next in line did not take over";
      EXPECT_FALSE(Lists(next, dead_id)) << "it lists the dead player";
    }
  }
}

// Words come out of order on a slow link: a beat that comes after a word
// said later still shows its member alive, so a member whose every beat is
// overtaken by a word said after it, a little sooner, is kept.
TEST(SessionMachine, ABeatOvertakenByALaterWordStillKeepsItsMember) {
  CNetwork net;
  const auto players = Session(net, 1);
  CSessionMachine& host = *players[0]->machine;
  RPlayer& member = *players[1];
  const uint32_t host_id = host.own_id();
  net.Drop(member.reached_at, 100, EWord::kBeat);
  for (int i = 0; i < 20; ++i) {
    auto late = LostWords(*member.machine, host_id, 1);
    const std::vector<uint8_t> later = member.machine->Seal(host_id, EWord::kAck, {0, 0, 0, 0});
    host.OnDatagram(member.reached_at, later.data(), later.size(), net.now);
    net.Run(300);
    host.OnDatagram(member.reached_at, late[0].data(), late[0].size(), net.now);
  }
  EXPECT_TRUE(Lists(host, member.machine->own_id())) << "the host dropped a member whose beats came late";
}

// A player cut off from another one way dies; an outsider had overheard
// what it said the other meanwhile, never taken, each word newer than any
// the other took from it, and plays them in the order said, a beat apart,
// for two timeouts. Their counters are fresh, but they echo only what the
// dead player took before it died: a host drops the dead member, and a
// member whose host died takes the session over, within a timeout and a
// quarter and a timeout of its death. A member that takes the session over
// from a host that died meanwhile drops the dead member within a timeout and
// a half more, however late the played words showed it alive.
TEST(SessionMachine, WordsNeverTakenPlayedLaterDoNotKeepADeadPlayer) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  const struct {
    const char* what;
    size_t dead, hearer;
    int64_t host_stops;  // after the death; -1: never
  } cases[] = {
      {"a member's beats played to its host", 2, 0, -1},
      {"the host's views played to the next in line", 0, 1, -1},
      {"a member's beats played to the next in line, whose host dies", 2, 1, lost * 4 / 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNetwork net;
    const auto players = Session(net, 2);
    RPlayer& dead = *players[c.dead];
    const uint32_t dead_id = dead.machine->own_id();
    CSessionMachine& hearer = *players[c.hearer]->machine;
    net.CutOneWay(dead.reached_at, players[c.hearer]->reached_at);
    net.Run(200);
    auto words = LostWords(*dead.machine, hearer.own_id(), 20);
    net.Stop(dead);
    const int64_t died = net.now;
    for (int64_t since = 0; since < 2 * lost; since += 200) {
      if (since == c.host_stops) net.Stop(*players[0]);
      hearer.OnDatagram(dead.reached_at, words[size_t(since / 200)].data(), words[size_t(since / 200)].size(),
                        net.now);
      net.Run(200);
    }
    if (c.host_stops >= 0) {
      net.Run(died + lost * 5 / 2 + 100 - net.now);
      EXPECT_TRUE(hearer.IsHost() && !Lists(hearer, dead_id)) << "the new host still lists the dead member";
      continue;
    }
    net.Run(lost / 4 + 300);
    if (c.hearer == 0)
      EXPECT_FALSE(Lists(hearer, dead_id)) << "the host still lists the dead member";
    else
      EXPECT_TRUE(hearer.IsHost() && !Lists(hearer, dead_id)) << "the next in line still follows the dead host";
  }
}

// Every word between a host and its members, and between the members, comes
// late: 1.4 s each way, or anything from 0 to 1.5 s out of order. A word
// echoes what its sender took a round trip before, but nobody counts anybody
// lost, a message goes through, and when the host dies the next in line takes
// the session over with the last member, which stays.
TEST(SessionMachine, PlayersOverLinksWithLongDelaysStay) {
  const struct {
    const char* what;
    int64_t delay, spread;
  } cases[] = {{"1.4 s each way", 1400, 0}, {"0 to 1.5 s each way, out of order", 0, 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNetwork net;
    const auto players = Session(net, 2);
    for (const RPlayer* a : players)
      for (const RPlayer* b : players)
        if (a != b) net.Delay(a->reached_at, b->reached_at, c.delay, c.spread);
    net.Run(20000);
    for (const RPlayer* p : players) {
      EXPECT_TRUE(p->machine->Settled());
      EXPECT_EQ(p->machine->view().members.size(), 3u) << "a player was counted lost";
    }
    const uint8_t word[] = {7};
    ASSERT_TRUE(players[2]->machine->Send(players[0]->machine->own_id(), word, 1, true, net.now));
    net.Run(5000);
    platform::RDelivery got;
    EXPECT_TRUE(players[0]->machine->Receive(got)) << "the message never came";
    net.Stop(*players[0]);
    net.Run(20000);
    EXPECT_TRUE(players[1]->machine->IsHost() && players[1]->machine->Settled());
    EXPECT_TRUE(players[2]->machine->Settled());
    EXPECT_TRUE(players[1]->machine->view() == players[2]->machine->view());
    EXPECT_EQ(players[2]->machine->view().members.size(), 2u);
  }
}

// A member that did not run for more than half a timeout doubts at once,
// before anything comes: it refuses sends until its host answers.
TEST(SessionMachine, AMemberThatDidNotRunForHalfATimeoutDoubts) {
  CNetwork net;
  const auto players = Session(net, 1);
  RPlayer& member = *players[1];
  net.Stop(member);
  net.Run(platform::RMachineSettings{}.lost_millis * 6 / 10);
  net.Resume(member);
  member.machine->Tick(net.now);
  EXPECT_FALSE(member.machine->Settled()) << "a stall of 0.6 of a timeout went unnoticed";
  net.Run(500);
  EXPECT_TRUE(member.machine->Settled()) << "the host's answer did not settle it";
}

// A member counts its host alive by the host's views, not by any word: a
// host whose views stop coming is lost though its messages still arrive.
TEST(SessionMachine, AMemberCountsItsHostAliveByItsViewsAlone) {
  CNetwork net;
  const auto players = Session(net, 1);
  RPlayer& host = *players[0];
  RPlayer& member = *players[1];
  const uint32_t host_id = host.machine->own_id();
  net.Drop(100, 200, EWord::kView);
  const uint8_t word[] = {1};
  for (int i = 0; i < 60; ++i) {
    host.machine->Send(member.machine->own_id(), word, sizeof word, true, net.now);
    net.Run(100);
  }
  EXPECT_FALSE(member.machine->status() == EMachineStatus::kIn && member.machine->view().host() == host_id)
      << "the member kept a host whose views stopped 6 s ago";
}

// A host's cookie serves the address it was sent to: the join that shows it,
// played again from another address, admits nobody; from its own address
// it admits the joiner there. A second join with the same cookie is not
// checked again (its key agreement is paid once).
TEST(SessionMachine, AJoinCookieServesOneJoinFromTheAddressItWasSentTo) {
  CNetwork net;
  RPlayer& host = net.Add(1, 100, 100);
  host.machine->Create(net.now);
  auto joiner_at = [&](uint8_t seed) {
    std::array<uint8_t, 32> key_seed{};
    key_seed[0] = seed;
    auto joiner = std::make_unique<CSessionMachine>(platform::KeyPairFromSeed(key_seed), 200, seed);
    joiner->Join(100, host.machine->public_key(), net.now);
    const std::vector<uint8_t> ask = joiner->TakeOutgoing().at(0).bytes;
    host.machine->OnDatagram(200, ask.data(), ask.size(), net.now);
    const std::vector<uint8_t> cookie = host.machine->TakeOutgoing().at(0).bytes;
    joiner->OnDatagram(100, cookie.data(), cookie.size(), net.now);
    return joiner;
  };
  auto joiner = joiner_at(2);
  const std::vector<uint8_t> join = joiner->TakeOutgoing().at(0).bytes;
  host.machine->OnDatagram(300, join.data(), join.size(), net.now);
  EXPECT_EQ(host.machine->view().members.size(), 1u) << "a join played from another address was admitted";
  host.machine->OnDatagram(200, join.data(), join.size(), net.now);
  ASSERT_EQ(host.machine->view().members.size(), 2u);
  EXPECT_EQ(host.machine->view().members[1].address, 200u);

  auto second = joiner_at(3);
  std::vector<uint8_t> wrong = second->TakeOutgoing().at(0).bytes;
  std::vector<uint8_t> right = wrong;
  wrong.back() ^= 1;
  host.machine->OnDatagram(200, wrong.data(), wrong.size(), net.now);
  host.machine->OnDatagram(200, right.data(), right.size(), net.now);
  EXPECT_EQ(host.machine->view().members.size(), 2u) << "a cookie served a second join";

  // An insider spends more cookies, fetched for keys of its own, than the
  // host keeps track of within a join's time: a player joining next is
  // still admitted.
  for (int k = 0; k < 1100; ++k) {
    std::array<uint8_t, 32> key_seed{};
    key_seed[0] = 7, key_seed[1] = uint8_t(k), key_seed[2] = uint8_t(k >> 8);
    CSessionMachine insider(platform::KeyPairFromSeed(key_seed), 400, 7);
    insider.Join(100, host.machine->public_key(), net.now);
    const std::vector<uint8_t> ask = insider.TakeOutgoing().at(0).bytes;
    host.machine->TakeOutgoing();
    host.machine->OnDatagram(400, ask.data(), ask.size(), net.now);
    const std::vector<uint8_t> cookie = host.machine->TakeOutgoing().at(0).bytes;
    insider.OnDatagram(100, cookie.data(), cookie.size(), net.now);
    std::vector<uint8_t> spent = insider.TakeOutgoing().at(0).bytes;
    spent.back() ^= 1;
    host.machine->OnDatagram(400, spent.data(), spent.size(), net.now);
  }
  host.machine->TakeOutgoing();
  auto third = joiner_at(4);
  const std::vector<uint8_t> late = third->TakeOutgoing().at(0).bytes;
  host.machine->OnDatagram(200, late.data(), late.size(), net.now);
  EXPECT_EQ(host.machine->view().members.size(), 3u) << "cookies spent by an insider kept a player out";
}

// A joiner stopped while its admission waited in its socket takes that view
// no later than its join's time: the view is old by then (the players it
// lists, new to the joiner and so counted as just heard, may have gone on
// without it, and it would take over from a host that left meanwhile), so
// the join fails. Within the time the same view admits it.
TEST(SessionMachine, AViewHeldPastTheJoinsTimeAdmitsNobody) {
  const int64_t join_millis = platform::RMachineSettings{}.join_millis;
  for (const int64_t held : {join_millis - 500, join_millis + 500, 4 * join_millis}) {
    CNetwork net;
    RPlayer& host = *Session(net, 1)[0];
    std::array<uint8_t, 32> key_seed{};
    key_seed[0] = 9;
    CSessionMachine joiner(platform::KeyPairFromSeed(key_seed), 900, 9);
    const int64_t start = net.now;
    joiner.Join(100, host.machine->public_key(), start);
    // The ask and its cookie, then the join with it and the view it brings.
    std::vector<uint8_t> view;
    for (const EWord answer : {EWord::kCookie, EWord::kView})
      for (const platform::RDatagramOut& ask : joiner.TakeOutgoing()) {
        host.machine->OnDatagram(900, ask.bytes.data(), ask.bytes.size(), start);
        for (const platform::RDatagramOut& d : host.machine->TakeOutgoing())
          if (d.to == 900 && d.bytes.at(0) == uint8_t(answer)) {
            if (answer == EWord::kCookie)
              joiner.OnDatagram(100, d.bytes.data(), d.bytes.size(), start);
            else
              view = d.bytes;
          }
      }
    ASSERT_EQ(view.at(0), uint8_t(EWord::kView));
    joiner.OnDatagram(100, view.data(), view.size(), start + held);
    joiner.Tick(start + held);
    const bool in_time = held < join_millis;
    EXPECT_EQ(joiner.status(), in_time ? EMachineStatus::kIn : EMachineStatus::kIdle) << "held " << held;
    EXPECT_EQ(joiner.JoinFailed(), !in_time) << "held " << held;
  }
}

// A host that did not run for a while, in doubt until a member follows it,
// admits nobody meanwhile.
TEST(SessionMachine, AHostInDoubtAdmitsNobody) {
  CNetwork net;
  const auto players = Session(net, 1);
  RPlayer& host = *players[0];
  StopHostUntilItDoubts(net, host, 1);
  RPlayer& late = net.Add(9, 900, 900);
  late.machine->Join(100, host.machine->public_key(), net.now);
  net.Run(800);
  ASSERT_FALSE(host.machine->Settled());
  EXPECT_EQ(host.machine->view().members.size(), 2u) << "a host in doubt admitted a player";
  EXPECT_NE(late.machine->status(), EMachineStatus::kIn);
}

// A host in doubt goes back to the host it replaced, and to no other: a
// member's view that lists it with that member first moves nothing.
TEST(SessionMachine, AHostInDoubtTakesNoViewButFromTheHostItReplaced) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& insider = *players[2];
  const uint32_t host_id = host.machine->own_id();
  StopHostUntilItDoubts(net, host, 2);
  host.machine->Tick(net.now);
  ASSERT_FALSE(host.machine->Settled());
  platform::RView claim = insider.machine->view();
  std::rotate(claim.members.begin(), claim.members.begin() + 2, claim.members.end());
  for (size_t i = 0; i < claim.members.size(); ++i) claim.members[i].rank = uint32_t(i);
  claim.generation = host.machine->view().generation + 1;
  const std::vector<uint8_t> word =
      insider.machine->Seal(host_id, EWord::kView, CSessionMachine::ViewBody(claim, 0));
  host.machine->OnDatagram(300, word.data(), word.size(), net.now);
  EXPECT_EQ(host.machine->view().host(), host_id) << "a host in doubt took a member's view";
}

// The host goes, and the next in line stops for a while: the one after it,
// not hearing it when it runs again, claims the session, though the last
// player, whose views from it are lost, does not follow. The stopped one
// claims too, keeping the other claimant in its place: that one, still in
// doubt, steps back into its line rather than end, and all three play on.
TEST(SessionMachine, AHostInDoubtStepsBackForAPlayerAheadOfItThatClaimedToo) {
  CNetwork net;
  const auto players = Session(net, 3);
  RPlayer& ahead = *players[1];
  RPlayer& claimant = *players[2];
  RPlayer& last = *players[3];
  net.Stop(*players[0]);
  net.Stop(ahead);
  net.Drop(claimant.reached_at, last.reached_at, EWord::kView);
  net.CutOneWay(ahead.reached_at, claimant.reached_at);
  net.Run(1500);
  net.Resume(ahead);
  net.Run(600);
  ASSERT_TRUE(claimant.machine->IsHost());
  ASSERT_FALSE(claimant.machine->Settled());
  net.Run(1500);
  ASSERT_TRUE(ahead.machine->IsHost());
  ASSERT_TRUE(Lists(*ahead.machine, claimant.machine->own_id()));
  net.Heal();
  net.Run(5000);
  for (RPlayer* p : {&ahead, &claimant, &last}) {
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), ahead.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 3u);
  }
}

// The host stops; the next in line takes the session over and dies. The
// host runs again meanwhile and, in doubt, still lists everybody, at a
// generation as late as the claim of the one after (a leave held up on its
// way reaches it only then). That claimant hears the host's view before its
// own member follows, but the host ranks before the player it replaced: it
// claimed nothing, and drops its members a timeout after it ran again, before
// the claimant's slow answer could come. The claimant keeps its claim, its
// member follows, and the host, stopped, gives way.
TEST(SessionMachine, AClaimantKeepsItsClaimOverAHostRankedBeforeTheOneItReplaced) {
  CNetwork net;
  const auto players = Session(net, 4);
  RPlayer& host = *players[0];
  RPlayer& next = *players[1];
  RPlayer& claimant = *players[2];
  RPlayer& last = *players[3];
  RPlayer& leaver = *players[4];
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  net.Delay(leaver.reached_at, host.reached_at, lost + lost / 2);
  net.Delay(last.reached_at, claimant.reached_at, 300);
  net.Delay(claimant.reached_at, host.reached_at, 400);
  leaver.machine->Leave(net.now);
  net.Stop(host);
  net.Run(lost + 300);
  ASSERT_TRUE(next.machine->IsHost());
  net.Stop(next);
  net.Run(200);
  net.Resume(host);
  net.Run(2 * lost + 1000);
  for (RPlayer* p : {&claimant, &last}) {
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn);
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), claimant.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 2u);
  }
  EXPECT_EQ(host.machine->status(), EMachineStatus::kOut);
}

// A session of three members whose host leaves while the next in line
// stands stopped: that player still holds its member's keys and view, so
// the test can seal words in its name as an insider would before its claim.
// It is still stopped on return; the host has left.
std::vector<RPlayer*> HostLeavesWhileNextStopped(CNetwork& net) {
  const auto players = Session(net, 3);
  net.Stop(*players[1]);
  players[0]->machine->Leave(net.now);
  net.Run(500);
  EXPECT_EQ(players[0]->machine->status(), EMachineStatus::kLeft);
  return players;
}

// The host leaves; before the next in line claims the session, that player
// (an insider with its own key) tells the others they are out. Only a
// player's host puts it out: they stay, and follow its claim. An "out" it
// said before that claim and that comes only after it (held up on the way)
// was not said by their host either.
TEST(SessionMachine, OnlyItsHostPutsAPlayerOut) {
  CNetwork net;
  const auto players = HostLeavesWhileNextStopped(net);
  RPlayer& next = *players[1];
  std::vector<std::vector<uint8_t>> held;
  for (RPlayer* p : {players[2], players[3]}) {
    const std::vector<uint8_t> out = next.machine->Seal(p->machine->own_id(), EWord::kOut, {});
    net.Deliver(next.reached_at, p->reached_at, out);
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn) << "the next in line put a player out before its claim";
    held.push_back(next.machine->Seal(p->machine->own_id(), EWord::kOut, {}));
  }
  net.Resume(next);
  net.Run(2000);
  for (RPlayer* p : {players[2], players[3]}) {
    ASSERT_EQ(p->machine->view().host(), next.machine->own_id());
    net.Deliver(next.reached_at, p->reached_at, held[p == players[2] ? 0 : 1]);
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn) << "an out said before the claim put a player out after it";
  }
  net.Run(1000);
  for (RPlayer* p : {players[1], players[2], players[3]}) {
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), next.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 3u);
  }
}

// As above, the next in line, stopped, makes up claims of its own before it
// claims the session: one far ahead that lists everybody with itself first,
// and one that leaves the receiver out. Held up on the way, they come after
// its real claim, from the player that now hosts: said before the view each
// member took from it, they move nobody, and nobody is out.
TEST(SessionMachine, AViewHeldUpPastALaterViewOfItsHostMovesNobody) {
  CNetwork net;
  const auto players = HostLeavesWhileNextStopped(net);
  RPlayer& next = *players[1];
  platform::RView claim = next.machine->view();
  claim.members.erase(claim.members.begin());
  claim.generation += 1000;
  for (size_t i = 0; i < claim.members.size(); ++i) claim.members[i].rank = uint32_t(i);
  platform::RView without = claim;
  without.members.pop_back();
  const std::vector<uint8_t> held[] = {
      next.machine->Seal(players[2]->machine->own_id(), EWord::kView, CSessionMachine::ViewBody(claim, 0)),
      next.machine->Seal(players[3]->machine->own_id(), EWord::kView, CSessionMachine::ViewBody(without, 0))};
  net.Resume(next);
  net.Run(2000);
  const platform::RView real = next.machine->view();
  for (int i = 0; i < 2; ++i) {
    RPlayer& p = *players[size_t(2 + i)];
    ASSERT_TRUE(p.machine->view() == real);
    net.Deliver(next.reached_at, p.reached_at, held[i]);
    EXPECT_EQ(p.machine->status(), EMachineStatus::kIn) << "a view said before its host's claim put a player out";
    EXPECT_TRUE(p.machine->view() == real) << "a view said before its host's claim moved a player";
  }
  net.Run(3000);
  for (RPlayer* p : {players[1], players[2], players[3]}) {
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_TRUE(p->machine->view() == next.machine->view());
  }
  EXPECT_EQ(next.machine->view().members.size(), 3u);
}

// A newcomer dies as it is admitted, never heard by the next in line; the
// host leaves a while later and that player takes the session over. The
// newcomer's two first trips count from when the new host first listed it,
// not afresh from the takeover: it is dropped as soon as a host that had
// admitted it would have dropped it.
TEST(SessionMachine, ATakeoverGivesAMemberNeverHeardNoFreshTime) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& next = *players[1];
  RPlayer& late = net.Add(9, 900, 900);
  net.Cut(late.reached_at, next.reached_at);
  late.machine->Join(100, host.machine->public_key(), net.now);
  net.Run(100);
  ASSERT_EQ(late.machine->status(), EMachineStatus::kIn);
  net.Stop(late);
  const uint32_t late_id = late.machine->own_id();
  ASSERT_TRUE(Lists(*next.machine, late_id));
  const int64_t listed = net.now;
  net.Run(lost * 3 / 4);
  host.machine->Leave(net.now);
  net.Run(200);
  ASSERT_TRUE(next.machine->IsHost());
  ASSERT_TRUE(Lists(*next.machine, late_id));
  net.Run(listed + 2 * lost + 300 - net.now);
  EXPECT_FALSE(Lists(*next.machine, late_id)) << "a takeover gave a member never heard a fresh time";
  EXPECT_EQ(next.machine->view().members.size(), 2u);
}

// A host back from a stall lists, for a while, players that died while it
// stood. A player that had dropped one of them, and goes back to that host,
// keeps the time it last heard it: a fresh timeout would keep the dead one
// listed past its death by a timeout more once this player takes over.
TEST(SessionMachine, APlayerAHostBackFromAStallListsAgainKeepsTheTimeItWasLastHeard) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  CNetwork net;
  const auto players = Session(net, 3);
  RPlayer& host = *players[0];
  RPlayer& next = *players[1];
  RPlayer& slow = *players[2];
  RPlayer& dead = *players[3];
  const uint32_t dead_id = dead.machine->own_id();
  net.Stop(dead);
  const int64_t died = net.now;
  net.Run(500);
  net.Stop(host);
  net.Run(500);
  net.Stop(slow);
  net.Run(lost - 200);
  ASSERT_TRUE(next.machine->IsHost());
  ASSERT_FALSE(Lists(*next.machine, dead_id));
  net.Resume(slow);
  net.Run(300);
  // The host's views reach the next in line only late in its leave.
  net.Drop(host.reached_at, next.reached_at, EWord::kView);
  net.Resume(host);
  net.Run(50);
  host.machine->Leave(net.now);
  net.Run(lost / 2);
  net.Heal();
  net.Run(300);
  ASSERT_FALSE(next.machine->IsHost());
  ASSERT_TRUE(Lists(*next.machine, dead_id));
  // ... and its view that drops the dead player, at the end of its leave, is lost.
  net.Drop(host.reached_at, next.reached_at, EWord::kView);
  while (!next.machine->IsHost() && net.now < died + 4 * lost) net.Run(10);
  ASSERT_TRUE(next.machine->IsHost());
  net.Run(std::max<int64_t>(0, died + lost + 3000 - net.now));
  EXPECT_FALSE(Lists(*next.machine, dead_id)) << "a dead player listed again got a fresh timeout";
  EXPECT_EQ(next.machine->view().members.size(), 2u);
}

// A member that the host has not heard since it admitted it must first get
// its view before its first beat can come back: on a slow link the two
// trips take more than a timeout. The host waits two for such a member,
// and no longer; after it ran again from a stop, one timeout, as for any
// member (one that died meanwhile must not hold it in doubt). A first word
// that is no beat (a message, say) ends the two trips but never cuts short
// the wait for its beats.
TEST(SessionMachine, AHostWaitsTwoTimeoutsForANewMembersFirstWord) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  enum class ECase { kHeardLate, kNeverHeard, kHostStopped, kSpokeLate, kSpokeOnly };
  for (const ECase c : {ECase::kHeardLate, ECase::kNeverHeard, ECase::kHostStopped, ECase::kSpokeLate,
                        ECase::kSpokeOnly}) {
    SCOPED_TRACE(c == ECase::kHeardLate    ? "heard after a timeout and a half"
                 : c == ECase::kNeverHeard ? "never heard"
                 : c == ECase::kSpokeLate  ? "a first word, then beats, after a timeout and a half"
                 : c == ECase::kSpokeOnly  ? "a first word, and never a beat"
                                           : "the host stopped meanwhile");
    CNetwork net;
    RPlayer& host = net.Add(1, 100, 100);
    RPlayer& member = net.Add(2, 200, 200);
    host.machine->Create(net.now);
    member.machine->Join(100, host.machine->public_key(), net.now);
    net.Drop(200, 100, EWord::kBeat);
    net.Run(10);
    ASSERT_EQ(member.machine->status(), EMachineStatus::kIn);
    const uint32_t id = member.machine->own_id();
    if (c == ECase::kHostStopped) {
      net.Stop(member);
      net.Stop(host);
      net.Run(1200);
      net.Resume(host);
      net.Run(lost + 200);
      EXPECT_FALSE(Lists(*host.machine, id)) << "a member never heard held a host that ran again past a timeout";
      EXPECT_TRUE(host.machine->Settled());
      continue;
    }
    net.Run(lost * 3 / 2);
    EXPECT_TRUE(Lists(*host.machine, id)) << "the host dropped a member whose first word could still come";
    if (c == ECase::kSpokeLate || c == ECase::kSpokeOnly) {
      const std::vector<uint8_t> ack = member.machine->Seal(host.machine->own_id(), EWord::kAck, {0, 0, 0, 0});
      host.machine->OnDatagram(member.reached_at, ack.data(), ack.size(), net.now);
      net.Run(lost / 4);
      EXPECT_TRUE(Lists(*host.machine, id)) << "the host dropped a member on its first word";
    }
    if (c == ECase::kHeardLate || c == ECase::kSpokeLate) {
      net.Heal();
      net.Run(4 * lost);
      EXPECT_TRUE(Lists(*host.machine, id));
      EXPECT_TRUE(member.machine->Settled());
    } else {
      net.Run(c == ECase::kSpokeOnly ? lost / 2 : lost);
      EXPECT_FALSE(Lists(*host.machine, id)) << "a member whose beats never came was kept past two timeouts";
    }
  }
}

// A host that took the session over went back to the host it replaced,
// whose views to the last member are all lost; that host then stops for
// good. The last member, no longer sent views but still beaten by its
// host, which follows another host now, waits rather than end: its host
// takes the session over again with it.
TEST(SessionMachine, AMemberWaitsForAHostThatMovedOnAndStillSpeaksToIt) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& first = *players[0];
  RPlayer& next = *players[1];
  RPlayer& last = *players[2];
  net.Stop(first);
  net.Run(3000);
  ASSERT_TRUE(next.machine->IsHost() && next.machine->Settled());
  net.Stop(next);
  net.Run(1200);
  net.Drop(first.reached_at, last.reached_at, EWord::kView);
  net.Resume(first);
  net.Resume(next);
  net.Run(500);
  ASSERT_EQ(next.machine->view().host(), first.machine->own_id()) << "the host in doubt did not go back";
  ASSERT_EQ(last.machine->view().host(), next.machine->own_id());
  net.Stop(first);
  net.Run(4000);
  EXPECT_EQ(last.machine->status(), EMachineStatus::kIn) << "the member ended while its host still spoke to it";
  EXPECT_TRUE(last.machine->Settled());
  EXPECT_EQ(last.machine->view().host(), next.machine->own_id());
  EXPECT_TRUE(Lists(*next.machine, last.machine->own_id()));
}

// The host leaves, and the next in line, which missed its leave, stops
// again and again, each time for more than half a timeout: running again
// it doubts and counts nobody lost for a timeout, so it claims the session
// only when it runs on. The last member, still hearing it follow the host
// that left, waits for it however long that takes, and follows its claim.
TEST(SessionMachine, AMemberWaitsForItsSuccessorAsLongAsItIsHeardAfterTheHostLeft) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& next = *players[1];
  RPlayer& last = *players[2];
  net.Drop(players[0]->reached_at, next.reached_at, EWord::kLeave);
  players[0]->machine->Leave(net.now);
  net.Run(500);
  ASSERT_EQ(players[0]->machine->status(), EMachineStatus::kLeft);
  for (int i = 0; i < 7; ++i) {
    net.Stop(next);
    net.Run(1100);
    net.Resume(next);
    net.Run(300);
  }
  net.Run(3000);
  EXPECT_EQ(last.machine->status(), EMachineStatus::kIn) << "the member gave up on a successor it still heard";
  EXPECT_TRUE(last.machine->Settled());
  EXPECT_EQ(last.machine->view().host(), next.machine->own_id());
  EXPECT_EQ(next.machine->view().members.size(), 2u);
}

// The host leaves; one member misses its leave and refuses the next in
// line's claim while the host's last views still count. The claimant stops
// before that member counts the host gone, and the player after it stops
// before it would claim in turn. The member waits while a player ahead of
// it is heard following the claim it refused, and takes the session over
// with the last player when all of them are lost.
TEST(SessionMachine, AMemberThatMissedAClaimWaitsForTheNextOneInLine) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  CNetwork net;
  const auto players = Session(net, 4);
  RPlayer& first = *players[0];
  RPlayer& next = *players[1];
  RPlayer& then = *players[2];
  RPlayer& missed = *players[3];
  RPlayer& last = *players[4];
  net.Drop(first.reached_at, missed.reached_at, EWord::kLeave);
  first.machine->Leave(net.now);
  net.Run(300);
  ASSERT_TRUE(next.machine->IsHost());
  ASSERT_EQ(missed.machine->view().host(), first.machine->own_id());
  net.Run(lost / 2);
  net.Stop(next);
  net.Run(lost * 3 / 4);
  net.Stop(then);
  net.Run(3 * lost);
  EXPECT_EQ(missed.machine->status(), EMachineStatus::kIn) << "the member gave up while a player ahead of it played on";
  EXPECT_TRUE(missed.machine->IsHost() && missed.machine->Settled());
  EXPECT_TRUE(missed.machine->view() == last.machine->view());
  EXPECT_EQ(missed.machine->view().members.size(), 2u);
}

// A host took the session over and its member followed it; then both that
// host and the host it replaced stop, and run again together. The first
// one's new view comes to the member after its own host counted a
// generation of its own (in doubt) and went back to it: the member follows
// its host there, the host's beat being newer than the view it last sent;
// but not when its host had admitted a player since, whom that view does
// not list: the member stays with that player, and they play on together.
TEST(SessionMachine, AMemberFollowsItsHostBackToAnEarlierGenerationLeavingNobodyBehind) {
  for (const bool newcomer : {false, true}) {
    SCOPED_TRACE(newcomer ? "a player admitted since" : "nobody admitted since");
    CNetwork net;
    const auto players = Session(net, 2);
    RPlayer& first = *players[0];
    RPlayer& next = *players[1];
    RPlayer& last = *players[2];
    net.Stop(first);
    net.Run(3000);
    ASSERT_TRUE(next.machine->IsHost() && next.machine->Settled());
    RPlayer* late = nullptr;
    if (newcomer) {
      // A host that lost a player lately admits nobody for a while.
      net.Run(8000);
      late = &net.Add(9, 900, 900);
      late->machine->Join(next.reached_at, next.machine->public_key(), net.now);
      net.Run(1000);
      ASSERT_TRUE(late->machine->Settled());
    }
    net.Stop(next);
    net.Run(1200);
    net.Resume(first);
    net.Resume(next);
    net.Run(10);
    ASSERT_EQ(next.machine->view().host(), first.machine->own_id());
    ASSERT_TRUE(platform::GenerationAfter(last.machine->view().generation, first.machine->view().generation));
    net.Run(3000);
    EXPECT_EQ(last.machine->status(), EMachineStatus::kIn);
    if (!newcomer) {
      EXPECT_EQ(last.machine->view().host(), first.machine->own_id()) << "the member did not follow its host back";
      EXPECT_TRUE(last.machine->Settled());
      EXPECT_EQ(first.machine->view().members.size(), 3u);
      continue;
    }
    EXPECT_NE(last.machine->view().host(), first.machine->own_id()) << "the member left a newcomer behind";
    net.Run(8000);
    for (RPlayer* p : {&last, late}) {
      EXPECT_EQ(p->machine->status(), EMachineStatus::kIn);
      EXPECT_TRUE(p->machine->Settled());
      EXPECT_TRUE(p->machine->view() == last.machine->view());
      EXPECT_TRUE(Lists(*p->machine, late->machine->own_id()));
    }
  }
}

// The host stops for good and so, for a while, does the next in line: the
// one after it takes the session over without it, but the last member,
// hearing the stopped one run again first (the claim's views are lost on
// the way), does not follow. The claimant, in doubt, answers the player
// ahead of it that still follows the host it replaced: that one lists it
// when it claims the session in turn, and the claimant steps back into its
// place.
TEST(SessionMachine, AClaimantInDoubtAnswersAPlayerAheadOfItThatItCountedLost) {
  CNetwork net;
  const auto players = Session(net, 3);
  RPlayer& ahead = *players[1];
  RPlayer& claimant = *players[2];
  RPlayer& last = *players[3];
  net.Stop(*players[0]);
  net.Stop(ahead);
  net.Drop(claimant.reached_at, last.reached_at, EWord::kView);
  net.Run(2500);
  ASSERT_TRUE(claimant.machine->IsHost());
  ASSERT_FALSE(Lists(*claimant.machine, ahead.machine->own_id()));
  net.Resume(ahead);
  net.Run(5000);
  for (RPlayer* p : {&ahead, &claimant, &last}) {
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn);
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), ahead.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 3u);
  }
}

// The next in line misses every view of its host for a timeout (the host's
// other words still come) and claims the session; the last member still
// hears the host and does not follow. The host's views come again before
// it drops the claimant: the claimant goes back to it rather than give way
// to it later and end, and all three play on.
TEST(SessionMachine, AClaimantNobodyFollowsGoesBackToTheHostItReplacedThatHostsOn) {
  const int64_t lost = platform::RMachineSettings{}.lost_millis;
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& claimant = *players[1];
  net.Drop(host.reached_at, claimant.reached_at, EWord::kView);
  net.Run(lost + 300);
  ASSERT_TRUE(claimant.machine->IsHost());
  ASSERT_FALSE(claimant.machine->Settled());
  net.Heal();
  net.Run(4 * lost);
  for (RPlayer* p : players) {
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn);
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), host.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 3u);
  }
}

// The host leaves and the next in line claims the session; before a member
// follows it, the last player (an insider with its own key) says it is a
// sure host with members. A player the claim lists behind the claimant
// could host only after losing it: the claimant does not give way, and the
// session goes on under it.
TEST(SessionMachine, AClaimantDoesNotGiveWayToAPlayerBehindItInItsClaim) {
  CNetwork net;
  const auto players = Session(net, 3);
  RPlayer& next = *players[1];
  RPlayer& insider = *players[3];
  for (RPlayer* p : {players[2], players[3]}) net.Drop(p->reached_at, next.reached_at, EWord::kBeat);
  players[0]->machine->Leave(net.now);
  net.Run(500);
  ASSERT_TRUE(next.machine->IsHost());
  ASSERT_FALSE(next.machine->Settled());
  const uint8_t sure = CSessionMachine::kBeatConfirmed | CSessionMachine::kBeatHasMembers;
  const std::vector<uint8_t> beat = insider.machine->Seal(
      next.machine->own_id(), EWord::kBeat,
      CSessionMachine::BeatBody(insider.machine->own_id(), next.machine->view().generation + 1, 0, sure));
  next.machine->OnDatagram(insider.reached_at, beat.data(), beat.size(), net.now);
  net.Run(platform::RMachineSettings{}.confirm_millis);
  EXPECT_EQ(next.machine->status(), EMachineStatus::kIn) << "the claimant gave way to a player behind it";
  net.Heal();
  net.Run(2000);
  for (RPlayer* p : {players[1], players[2], players[3]}) {
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn);
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), next.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 3u);
  }
}

// The host is cut off from both members and, alone, hosts on, asking after
// the players it lost. The next in line claims the session; its view takes
// a while to reach the last member. The host's ask reaches the claimant
// before the member follows: a host alone shows no session that the claim's
// players went on in, so the claimant waits for its member rather than give
// way, and once it is followed the host alone gives way to it.
TEST(SessionMachine, AClaimantDoesNotGiveWayToAHostAlone) {
  const platform::RMachineSettings settings;
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& claimant = *players[1];
  RPlayer& last = *players[2];
  net.Cut(host.reached_at, claimant.reached_at);
  net.Cut(host.reached_at, last.reached_at);
  net.Delay(claimant.reached_at, last.reached_at, settings.confirm_millis + 400);
  for (int i = 0; i < 400 && (!claimant.machine->IsHost() || host.machine->view().members.size() > 1); ++i)
    net.Run(10);
  ASSERT_TRUE(claimant.machine->IsHost());
  ASSERT_FALSE(claimant.machine->Settled());
  ASSERT_TRUE(host.machine->Settled());
  ASSERT_EQ(host.machine->view().members.size(), 1u);
  net.Mend(host.reached_at, claimant.reached_at);
  net.Run(settings.confirm_millis + 100);
  EXPECT_EQ(claimant.machine->status(), EMachineStatus::kIn) << "the claimant gave way to a host alone";
  net.Run(3 * settings.lost_millis);
  for (RPlayer* p : {&claimant, &last}) {
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn);
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), claimant.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 2u);
  }
  EXPECT_EQ(host.machine->status(), EMachineStatus::kOut);
}

// The host is cut off from its two members and drops them; the next in
// line takes the session over with the last, whose words to it all take
// 1.5 s, past the wait of a host in doubt. The cut heals as the claim goes
// out, and the old host, alone and sure, asks after the claimant: a host
// alone took none of the claimant's members, so the claimant waits for its
// member rather than give way and put it out, and the old host gives way.
TEST(SessionMachine, AClaimantInDoubtDoesNotGiveWayToAHostAlone) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& next = *players[1];
  RPlayer& last = *players[2];
  net.Delay(last.reached_at, next.reached_at, 1500);
  net.Run(2000);
  net.Cut(host.reached_at, next.reached_at);
  net.Cut(host.reached_at, last.reached_at);
  for (int i = 0; i < 600 && !(next.machine->IsHost() && host.machine->view().members.size() == 1); ++i) net.Run(10);
  ASSERT_TRUE(next.machine->IsHost());
  ASSERT_FALSE(next.machine->Settled());
  ASSERT_EQ(host.machine->view().members.size(), 1u);
  ASSERT_TRUE(host.machine->IsHost() && host.machine->Settled());
  net.Heal();
  net.Cut(host.reached_at, last.reached_at);
  net.Run(platform::RMachineSettings{}.confirm_millis + 100);
  EXPECT_EQ(next.machine->status(), EMachineStatus::kIn) << "a claimant in doubt gave way to a host alone";
  net.Run(3000);
  EXPECT_EQ(host.machine->status(), EMachineStatus::kOut);
  for (RPlayer* p : {&next, &last}) {
    EXPECT_EQ(p->machine->status(), EMachineStatus::kIn);
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), next.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 2u);
  }
}

// A view is checked whole before it is taken: one that lists a player
// whose key agrees no pair key, or this player's own key under another id,
// or a flag out of range, is refused, and the member goes on with its view,
// beats and sends to all.
TEST(SessionMachine, AViewThatCannotBeUsedIsRefusedWhole) {
  platform::RPublicKey low_order{};
  low_order[0] = 1;
  struct RCase {
    const char* what;
    int flaw;  // 0 key, 1 own key, 2 flag
    platform::RPublicKey key;
  };
  const RCase cases[] = {{"an all-zero key", 0, {}}, {"a key of low order", 0, low_order},
                         {"the member's own key under another id", 1, {}}, {"a flag out of range", 2, {}}};
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.what);
    CNetwork net;
    const auto players = Session(net, 1);
    RPlayer& host = *players[0];
    RPlayer& member = *players[1];
    const platform::RView before = member.machine->view();
    platform::RView view = host.machine->view();
    ++view.generation;
    platform::RViewMember extra;
    extra.id = 77;
    extra.rank = view.members.back().rank + 1;
    extra.address = 700;
    extra.key = c.flaw == 1 ? member.machine->public_key() : c.key;
    if (c.flaw != 2) view.members.push_back(extra);
    std::vector<uint8_t> body = CSessionMachine::ViewBody(view, 0);
    if (c.flaw == 2) body[8] = 2;  // the migration flag
    const std::vector<uint8_t> word = host.machine->Seal(member.machine->own_id(), EWord::kView, body);
    member.machine->OnDatagram(100, word.data(), word.size(), net.now);
    const uint8_t hello[] = {1};
    EXPECT_NO_THROW({
      EXPECT_TRUE(member.machine->Send(0, hello, sizeof hello, true, net.now));
      net.Run(1000);
    });
    EXPECT_TRUE(member.machine->view() == before) << "the member took the view";
    EXPECT_TRUE(member.machine->Settled());
  }
}

// The host stops and the next in line takes the session over. That one
// stops too, and a member with it for good; the old host runs again, and so
// does the new one, which in doubt sends its members its view of the next
// generation, then goes back to the old host. The old host stops for good,
// and the one that went back claims once more, without the member gone: its
// claim comes after the view it sent before, and the member that took that
// view takes the claim too, rather than count two lists of one generation
// the same. (That member waits long for a lost host, so that it is still in.)
TEST(SessionMachine, AHostThatWentBackClaimsPastEveryViewItSentBefore) {
  platform::RMachineSettings patient;
  patient.lost_millis = 4000;
  CNetwork net;
  const auto players = Session(net, 3, {{}, {}, patient});
  RPlayer& old_host = *players[0];
  RPlayer& claimant = *players[1];
  RPlayer& patient_member = *players[2];
  RPlayer& gone = *players[3];
  net.Stop(old_host);
  net.Run(5000);
  ASSERT_TRUE(claimant.machine->IsHost() && claimant.machine->Settled());
  ASSERT_EQ(patient_member.machine->view().host(), claimant.machine->own_id());
  net.Stop(claimant);
  net.Stop(gone);
  net.Run(800);
  net.Resume(old_host);
  net.Run(300);
  // The member's beats would settle the claimant before the old host's view comes.
  net.CutOneWay(patient_member.reached_at, claimant.reached_at);
  net.Resume(claimant);
  net.Run(300);
  ASSERT_EQ(claimant.machine->view().host(), old_host.machine->own_id());
  const uint32_t sent_before = patient_member.machine->view().generation;
  ASSERT_EQ(patient_member.machine->view().host(), claimant.machine->own_id());
  ASSERT_TRUE(platform::GenerationAfter(sent_before, claimant.machine->view().generation));
  net.Stop(old_host);
  net.Heal();
  net.Run(4000);
  ASSERT_TRUE(claimant.machine->IsHost());
  EXPECT_TRUE(platform::GenerationAfter(claimant.machine->view().generation, sent_before));
  EXPECT_TRUE(patient_member.machine->view() == claimant.machine->view());
  EXPECT_EQ(patient_member.machine->view().members.size(), 2u);
}

// A host that lost a player a short while ago, or no longer hears one,
// admits nobody: it may be cut off from that player, which plays on in a
// session of its own, and a newcomer would know none of it. A player that
// left is no loss, and the host admits again once the while has passed or
// the quiet member speaks again.
TEST(SessionMachine, AHostThatLostAPlayerLatelyAdmitsNobodyForAWhile) {
  enum class ECase { kLost, kLeft, kQuiet };
  for (const ECase c : {ECase::kLost, ECase::kLeft, ECase::kQuiet}) {
    SCOPED_TRACE(c == ECase::kLost ? "the member was lost" : c == ECase::kLeft ? "the member left" : "the member is quiet");
    const bool left = c == ECase::kLeft;
    CNetwork net;
    const auto players = Session(net, 2);
    RPlayer& host = *players[0];
    RPlayer& member = *players[2];
    const uint32_t member_id = member.machine->own_id();
    if (left) member.machine->Leave(net.now);
    net.Run(100);
    net.Stop(member);
    net.Run(c == ECase::kQuiet ? platform::RMachineSettings{}.lost_millis * 3 / 4 : 3000);
    ASSERT_EQ(Lists(*host.machine, member_id), c == ECase::kQuiet);
    ASSERT_TRUE(host.machine->Settled());
    RPlayer& late = net.Add(9, 900, 900);
    late.machine->Join(100, host.machine->public_key(), net.now);
    net.Run(c == ECase::kQuiet ? 200 : 1000);
    EXPECT_EQ(late.machine->status() == EMachineStatus::kIn, left);
    EXPECT_EQ(host.machine->Admits(), left);
    if (c == ECase::kQuiet) {
      net.Resume(member);
      net.Run(300);
    } else {
      net.Run(platform::RMachineSettings{}.probe_millis);
    }
    EXPECT_TRUE(host.machine->Admits());
  }
}

// Two members are cut off from the host and from two newcomers it admits
// just then; the host drops the two, then stops for good. The first
// newcomer, that never heard the two, does not take the session over (they
// play on apart, knowing neither newcomer: the sessions would never meet);
// once the network heals, the two are the one session left.
TEST(SessionMachine, APlayerDoesNotTakeOverWhilePlayersThatNeverHeardItWereLostLately) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& first = *players[1];
  RPlayer& second = *players[2];
  RPlayer& newcomer = net.Add(4, 400, 400);
  RPlayer& next = net.Add(5, 500, 500);
  for (uint64_t old : {first.reached_at, second.reached_at})
    for (uint64_t other : {host.reached_at, newcomer.reached_at, next.reached_at}) net.Cut(old, other);
  for (RPlayer* p : {&newcomer, &next}) {
    p->machine->Join(100, host.machine->public_key(), net.now);
    net.Run(300);
    ASSERT_EQ(p->machine->status(), EMachineStatus::kIn);
  }
  net.Run(2500);
  ASSERT_EQ(host.machine->view().members.size(), 3u);
  net.Stop(host);
  net.Run(3000);
  EXPECT_NE(newcomer.machine->status(), EMachineStatus::kIn);
  net.Heal();
  net.Run(6000);
  for (RPlayer* p : {&newcomer, &next}) EXPECT_NE(p->machine->status(), EMachineStatus::kIn);
  for (RPlayer* p : {&first, &second}) {
    EXPECT_TRUE(p->machine->Settled());
    EXPECT_EQ(p->machine->view().host(), first.machine->own_id());
    EXPECT_EQ(p->machine->view().members.size(), 2u);
  }
}

struct RNewcomers {
  RPlayer* host = nullptr;
  RPlayer* newcomer = nullptr;
  RPlayer* next = nullptr;
};

// A host alone admits joiners (of the seeds given, at 100 times the seed)
// whose views never reach them, so their joins fail and their keys stay
// listed, then two newcomers, at 400 and 500, that get in.
void NewcomersBehindFailedJoins(CNetwork& net, const std::vector<uint8_t>& failed, RNewcomers& s) {
  s.host = Session(net, 0)[0];
  for (uint8_t seed : failed) {
    RPlayer& ghost = net.Add(seed, 100 * seed, 100 * seed);
    net.Drop(s.host->reached_at, ghost.reached_at, EWord::kView);
    ghost.machine->Join(100, s.host->machine->public_key(), net.now);
    net.Run(300);
  }
  s.newcomer = &net.Add(4, 400, 400);
  s.next = &net.Add(5, 500, 500);
  for (RPlayer* p : {s.newcomer, s.next}) {
    p->machine->Join(100, s.host->machine->public_key(), net.now);
    net.Run(300);
    ASSERT_EQ(p->machine->status(), EMachineStatus::kIn);
  }
  ASSERT_EQ(s.newcomer->machine->view().members.size(), failed.size() + 3);
}

// A player admitted before a newcomer never spoke to it (its views never
// came), which holds the newcomer back from taking over from a host merely
// lost. The host leaves, and its leave is lost on the way to the newcomer
// alone: the player behind it heard it and says so in its beats, so the
// newcomer takes the session over with that player rather than end.
TEST(SessionMachine, ANewcomerTakesOverFromAHostThatAnotherPlayerHeardLeave) {
  CNetwork net;
  RNewcomers s;
  ASSERT_NO_FATAL_FAILURE(NewcomersBehindFailedJoins(net, {9}, s));
  RPlayer& host = *s.host;
  RPlayer& newcomer = *s.newcomer;
  RPlayer& next = *s.next;
  net.Drop(host.reached_at, newcomer.reached_at, EWord::kLeave);
  host.machine->Leave(net.now);
  net.Run(6000);
  ASSERT_EQ(host.machine->status(), EMachineStatus::kLeft);
  EXPECT_TRUE(newcomer.machine->IsHost() && newcomer.machine->Settled());
  EXPECT_TRUE(next.machine->Settled());
  EXPECT_EQ(next.machine->view().host(), newcomer.machine->own_id());
  EXPECT_EQ(next.machine->view().members.size(), 2u);
}

// Two joins fail (the views that admit them never reach their joiners), and
// the host drops the keys they left listed two timeouts on. To the players
// admitted after them, two such strangers lost look no different from two
// players cut off just as they were admitted, but they never played: the
// host leaves, and the first newcomer takes the session over with the next.
// The host says it leaves for two beats: the first words of it may all be
// lost on the way, and the players still take over from a host that left.
TEST(SessionMachine, JoinsThatFailedAheadOfAPlayerDoNotHoldBackItsTakeoverFromAHostThatLeft) {
  for (const bool first_words_lost : {false, true}) {
    SCOPED_TRACE(first_words_lost ? "the first words of the leave lost" : "the leave heard");
    CNetwork net;
    RNewcomers s;
    ASSERT_NO_FATAL_FAILURE(NewcomersBehindFailedJoins(net, {8, 9}, s));
    RPlayer& host = *s.host;
    RPlayer& newcomer = *s.newcomer;
    RPlayer& next = *s.next;
    net.Run(4500);
    ASSERT_EQ(host.machine->view().members.size(), 3u);
    if (first_words_lost)
      for (const RPlayer* p : {&newcomer, &next}) net.Drop(host.reached_at, p->reached_at, EWord::kLeave);
    host.machine->Leave(net.now);
    net.Run(100);
    for (const RPlayer* p : {&newcomer, &next}) net.Pass(host.reached_at, p->reached_at, EWord::kLeave);
    net.Run(2900);
    ASSERT_EQ(host.machine->status(), EMachineStatus::kLeft);
    EXPECT_TRUE(newcomer.machine->IsHost() && newcomer.machine->Settled());
    EXPECT_TRUE(next.machine->Settled());
    EXPECT_TRUE(next.machine->view() == newcomer.machine->view());
    EXPECT_EQ(next.machine->view().members.size(), 2u);
  }
}

// A player admitted after this end knew it from its first view: one whose
// views never arrived (its join failed; the host drops it) is no stranger
// that keeps the next in line from taking the session over.
TEST(SessionMachine, APlayerAdmittedLaterThatNeverSpokeDoesNotHoldBackATakeover) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& next = *players[1];
  RPlayer& ghost = net.Add(9, 900, 900);
  net.Drop(host.reached_at, ghost.reached_at, EWord::kView);
  ghost.machine->Join(100, host.machine->public_key(), net.now);
  net.Run(300);
  ASSERT_EQ(next.machine->view().members.size(), 4u);
  // A host waits two timeouts for a new member's first word.
  net.Run(4500);
  ASSERT_EQ(host.machine->view().members.size(), 3u);
  net.Stop(host);
  net.Run(4000);
  EXPECT_TRUE(next.machine->IsHost() && next.machine->Settled());
  EXPECT_TRUE(players[2]->machine->Settled());
  EXPECT_EQ(players[2]->machine->view().host(), next.machine->own_id());
}

// The first member misses the view that admits a newcomer, and never speaks
// to it; the host leaves. The first member takes the session over with the
// second, which follows it and stops speaking to the newcomer. The
// newcomer, alone, does not host on for the host that left: the first
// member, a stranger it lost, plays on with the second in a session that
// does not know it, and the two would never meet.
TEST(SessionMachine, APlayerAloneDoesNotHostOnWhenAStrangerAheadOfItWasLost) {
  CNetwork net;
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  RPlayer& first = *players[1];
  RPlayer& second = *players[2];
  net.Drop(host.reached_at, first.reached_at, EWord::kView);
  RPlayer& newcomer = net.Add(9, 900, 900);
  newcomer.machine->Join(100, host.machine->public_key(), net.now);
  net.Run(300);
  ASSERT_EQ(newcomer.machine->status(), EMachineStatus::kIn);
  ASSERT_TRUE(Lists(*second.machine, newcomer.machine->own_id()));
  ASSERT_FALSE(Lists(*first.machine, newcomer.machine->own_id()));
  host.machine->Leave(net.now);
  net.Run(3000);
  ASSERT_EQ(host.machine->status(), EMachineStatus::kLeft);
  ASSERT_TRUE(first.machine->IsHost());
  ASSERT_TRUE(second.machine->view() == first.machine->view());
  net.Run(6000);
  EXPECT_NE(newcomer.machine->status(), EMachineStatus::kIn);
  EXPECT_TRUE(first.machine->IsHost() && first.machine->Settled());
  EXPECT_TRUE(second.machine->view() == first.machine->view());
  EXPECT_EQ(first.machine->view().members.size(), 2u);
}

struct RApartSessions {
  RPlayer* first = nullptr;
  RPlayer* second = nullptr;
  RPlayer* newcomer = nullptr;
  RPlayer* next = nullptr;
};

// The first member never hears of two newcomers (the views that admit them
// are lost on the way to it); then it and the second are cut off from the
// rest. It takes the session over with the second, and the host drops both.
// The host leaves, and the first newcomer takes the session over with the
// other. The cut still stands.
void ApartSessions(CNetwork& net, RApartSessions& s) {
  const auto players = Session(net, 2);
  RPlayer& host = *players[0];
  s.first = players[1];
  s.second = players[2];
  net.Drop(host.reached_at, s.first->reached_at, EWord::kView);
  s.newcomer = &net.Add(4, 400, 400);
  s.next = &net.Add(5, 500, 500);
  for (RPlayer* p : {s.newcomer, s.next}) {
    p->machine->Join(100, host.machine->public_key(), net.now);
    net.Run(300);
    ASSERT_EQ(p->machine->status(), EMachineStatus::kIn);
  }
  ASSERT_FALSE(Lists(*s.first->machine, s.newcomer->machine->own_id()));
  for (uint64_t a : {s.first->reached_at, s.second->reached_at})
    for (uint64_t b : {host.reached_at, s.newcomer->reached_at, s.next->reached_at}) net.Cut(a, b);
  net.Run(5000);
  ASSERT_TRUE(s.first->machine->IsHost());
  ASSERT_TRUE(s.second->machine->view() == s.first->machine->view());
  ASSERT_EQ(host.machine->view().members.size(), 3u);
  host.machine->Leave(net.now);
  net.Run(3000);
  ASSERT_TRUE(s.newcomer->machine->IsHost());
  ASSERT_TRUE(s.next->machine->view() == s.newcomer->machine->view());
}

// Once the cut heals, the first newcomer asks after the second, which knows
// it, and hears that it follows the first member, a stranger ahead of it in
// line that could never hear it. The newcomers give way and the session is
// one.
TEST(SessionMachine, AHostGivesWayToAStrangerAheadOfItThatAPlayerItLostFollows) {
  CNetwork net;
  RApartSessions s;
  ASSERT_NO_FATAL_FAILURE(ApartSessions(net, s));
  net.Heal();
  net.Run(6000);
  for (RPlayer* p : {s.newcomer, s.next}) EXPECT_NE(p->machine->status(), EMachineStatus::kIn);
  EXPECT_TRUE(s.first->machine->IsHost() && s.first->machine->Settled());
  EXPECT_TRUE(s.second->machine->view() == s.first->machine->view());
  EXPECT_EQ(s.first->machine->view().members.size(), 2u);
}

// The same, but the first member stops a while before the cut heals: the
// second still follows it for a timeout, yet its views no longer come, and
// the second does not name it to the newcomer. The newcomers' session is
// the one that plays on.
TEST(SessionMachine, AMemberNamesNoHostToAStrangerOnceItsHostsViewsStopped) {
  CNetwork net;
  RApartSessions s;
  ASSERT_NO_FATAL_FAILURE(ApartSessions(net, s));
  net.Stop(*s.first);
  net.Run(1100);
  ASSERT_EQ(s.second->machine->status(), EMachineStatus::kIn);
  net.Heal();
  net.Run(6000);
  EXPECT_NE(s.second->machine->status(), EMachineStatus::kIn);
  EXPECT_TRUE(s.newcomer->machine->IsHost() && s.newcomer->machine->Settled());
  EXPECT_TRUE(s.next->machine->view() == s.newcomer->machine->view());
  EXPECT_EQ(s.newcomer->machine->view().members.size(), 2u);
}

}  // namespace
