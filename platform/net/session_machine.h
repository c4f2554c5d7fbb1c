// The rules of one player in a session, as a deterministic state machine:
// no sockets, threads or clock of its own. Its inputs are datagrams with the
// address they came from, the time (monotonic milliseconds, given in) and the
// game's calls; its outputs are datagrams to send and what the game sees
// (status, players, messages). The same inputs give the same outputs.
//
// Membership is an explicit view: a generation, the players in line order
// (each with its rank, fixed when it was admitted) and the host, the first
// of the line. Only the host changes a view; a player next in line takes the
// session over when it has lost the host and every player before it.
//
// Every word between two players carries a code under their pair key and a
// number that only goes up, so nothing moves a player unless a player of its
// view said it, and nothing said before is taken twice. It echoes the newest
// number its sender took from the receiver: a word shows its sender alive
// only as lately as the receiver's word it echoes went out, so a word the
// network lost, overheard and played later, keeps no dead player. A player
// that finds it has not run for a while (its time jumped) refuses sends
// until its host answers a fresh probe; a host that did not run counts a new
// generation and hosts on only once a member follows it there.
//
// Players send each other their messages directly, each pair in order with
// numbers and acknowledgements, so a change of host moves no message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/net/send_ledger.h"
#include "platform/net/session_keys.h"

namespace platform {

// Whether generation a comes after b, across the wrap of 32 bits.
inline bool GenerationAfter(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

struct RViewMember {
  uint32_t id = 0;
  uint32_t rank = 0;      // order of admission: the line
  uint64_t address = 0;   // where the player's datagrams come from
  RPublicKey key{};
  std::string name;
};

struct RView {
  uint32_t generation = 0;
  // Whether the next in line takes the session over when the host goes;
  // else the session ends with its host.
  bool migrates = true;
  // Most players the host admits; 0: as many as the machine's settings allow.
  uint32_t capacity = 0;
  std::vector<RViewMember> members;  // in rank order; the first hosts
  uint32_t host() const { return members.empty() ? 0 : members.front().id; }
  const RViewMember* Find(uint32_t id) const;
  bool operator==(const RView& other) const;
};

// The times and limits a machine works with, in milliseconds.
struct RMachineSettings {
  int beat_millis = 200;          // how often a player says it is there
  int lost_millis = 2000;         // a player unheard this long is lost
  int confirm_millis = 600;       // a host in doubt waits this long for a member
  int join_millis = 2000;         // a join unanswered this long fails
  int leave_millis = 2000;        // a leaving player delivers what it accepted this long at most
  int probe_millis = 8000;        // a host asks after players it lost this long
  size_t max_players = 16;
  size_t window_messages = 64;    // unacknowledged messages to one player
  size_t window_bytes = 256 << 10;
  size_t flight_messages = 64;    // of those, sent and awaiting acknowledgement; the rest wait their turn
  size_t flight_bytes = 256 << 10;
  size_t waiting_messages = 1024;  // arrived and waiting for the game to take them; past it this end is out
  size_t waiting_bytes = 4 << 20;
  size_t max_message = 32010;
  size_t max_formers = 16;
};

struct RDatagramOut {
  uint64_t to = 0;
  std::vector<uint8_t> bytes;
};

struct RDelivery {
  uint32_t sender = 0;
  std::vector<uint8_t> data;
  bool guaranteed = false;
};

enum class EMachineStatus : uint8_t {
  kIdle,     // in no session
  kJoining,  // asked a host to admit it
  kIn,       // a player of its view
  kLeaving,  // delivering what it accepted before it goes
  kOut,      // the session went on without it, or ended: the game is told
  kLeft,     // left on the game's word
};

// The kinds of word between players (the first byte of a datagram).
enum class EWord : uint8_t {
  kJoin = 0x51,   // joiner -> host: its public key, the host's cookie and its name (coded under
                  // the pair key)
  kView = 0x52,   // host -> member: the view, and the member's last probe number
  kBeat = 0x53,   // player -> player: the host it follows, that host's generation, a probe number
  kData = 0x54,   // sender -> receiver: number (0: not guaranteed) and bytes
  kAck = 0x55,    // receiver -> sender: the last number taken in order
  kOut = 0x56,    // host -> a player not in its view
  kLeave = 0x57,  // a player going, to every player
  kCookie = 0x58,  // host -> joiner (not coded): a cookie for this key and address, good for a
                   // join's time, that the join must show
};

class CSessionMachine {
 public:
  CSessionMachine(const RKeyPair& keys, uint64_t own_address, uint64_t seed, const RMachineSettings& settings = {});

  // The game's calls.
  void SetName(const std::string& name) { name_ = name; }
  void Create(int64_t now, bool migrates = true, uint32_t capacity = 0);
  void Join(uint64_t host_address, const RPublicKey& host_key, int64_t now);
  bool Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed, int64_t now);
  bool Receive(RDelivery& out);
  void Leave(int64_t now);

  // The world's.
  void OnDatagram(uint64_t from, const uint8_t* bytes, size_t size, int64_t now);
  void Tick(int64_t now);
  std::vector<RDatagramOut> TakeOutgoing();

  EMachineStatus status() const { return status_; }
  // A player of its view whose sends are taken: it has heard its host since
  // it last doubted.
  bool Settled() const { return status_ == EMachineStatus::kIn && settled_; }
  // Whether the game's sends are taken: settled, or a player that has just
  // taken over a session its host left and waits for its members to follow
  // (what it sends them goes in order behind its view, and a player that
  // does not follow is out and told).
  bool TakesSends() const { return Settled() || (status_ == EMachineStatus::kIn && taking_over_); }
  bool IsHost() const { return status_ == EMachineStatus::kIn && view_.host() == own_id_; }
  // A host that answers searches and admits players: not in doubt, and
  // that has not lost players a short while ago, nor hears a member no more
  // (it may be cut off from them while they play on; a newcomer it admitted
  // would know none of them, and host on apart from them once it leaves).
  bool Admits() const { return IsHost() && settled_ && !LatelyLostPlayers(last_now_) && !QuietMembers(last_now_); }
  // Whether the view has room for one more player.
  bool HasRoom() const {
    size_t most = settings_.max_players;
    if (view_.capacity != 0 && view_.capacity < most) most = view_.capacity;
    return view_.members.size() < most;
  }
  const RView& view() const { return view_; }
  uint32_t own_id() const { return own_id_; }
  const RPublicKey& public_key() const { return keys_.public_key; }
  // A leave that ran out of time before every receiver took what it accepted.
  bool LeaveIncomplete() const { return leave_incomplete_; }
  bool JoinFailed() const { return join_failed_; }
  // The session went on without this end, or ended, and the game was told.
  bool WasPutOut() const { return put_out_; }
  // Messages not guaranteed that arrived while the game's wait was full.
  size_t Dropped() const { return dropped_; }
  // What the machine holds, to check that it stays bounded.
  size_t HeldBytes() const;

  // A word from this player to a player it knows, coded and numbered as any
  // other: what an insider with its own key can say.
  std::vector<uint8_t> Seal(uint32_t to, EWord word, const std::vector<uint8_t>& body);
  static std::vector<uint8_t> ViewBody(const RView& view, uint32_t echo);
  // flags: kBeatConfirmed (the sender hosts and a member follows it, or it
  // is alone), kBeatHasMembers, kBeatResumed (it runs again after a stop,
  // since less than the time a host asks after players it lost every beat),
  // kBeatHostLeft (the host it follows said it leaves), kBeatAsksView (no
  // view of the host it follows came for a quarter of a timeout: that host
  // answers with one at once).
  static constexpr uint8_t kBeatConfirmed = 1;
  static constexpr uint8_t kBeatHasMembers = 2;
  static constexpr uint8_t kBeatResumed = 4;
  static constexpr uint8_t kBeatHostLeft = 8;
  static constexpr uint8_t kBeatAsksView = 16;
  static std::vector<uint8_t> BeatBody(uint32_t host, uint32_t generation, uint32_t probe, uint8_t flags);

 private:
  struct RSentMark {
    int64_t at = 0;
    uint64_t counter = 0;  // the first counter sent at or after that time
  };
  static constexpr size_t kSentMarks = 24;
  struct RPeer {
    RViewMember member;
    RPairKey pair{};
    uint64_t sent_counter = 0;
    uint64_t seen_counter = 0;
    uint64_t seen_mask = 0;
    // This end's counters to it and when they went, a mark an eighth of a
    // timeout apart at least: when the word its echo names went out.
    std::array<RSentMark, kSentMarks> sent_marks{};
    size_t marks_made = 0;
    int64_t alive_at = -1;     // when the word being handled shows it alive (AliveAt)
    int64_t heard_at = 0;      // any word that showed it alive
    int64_t viewed_at = 0;     // its last view, while it hosts this end
    int64_t followed_at = 0;   // a beat saying it follows this host, or a message after one
    uint32_t followed_generation = 0;  // and at which of its generations
    uint32_t probe = 0;        // its last probe number, echoed in views
    bool lively = false;       // the word being handled shows it alive now
    uint32_t follows = 0;      // the host its last beat named; itself after a view
    uint32_t follows_generation = 0;  // and that host's generation
    // The counter of the word being handled, of its newest beat and what
    // that beat named, and of its newest view this end took while it hosts
    // this end: a beat newer than that view was said after it.
    uint64_t word = 0;
    uint64_t beat_word = 0;
    uint32_t beat_host = 0;
    uint32_t beat_generation = 0;
    uint64_t view_word = 0;
    // This end's guaranteed messages to it.
    CSendLedger sent;
    int64_t resend_at = 0;
    int64_t acked_at = 0;  // its last acknowledgement that took something, or the start of the flight
    int64_t quiet_beat_at = 0;  // the next beat to it while it is not heard
    // Its guaranteed messages to this end taken in order.
    uint32_t taken = 0;
    bool left = false;         // it said it leaves
    bool heard_ever = false;   // it has spoken to this end: it knows this end
    bool is_member = false;    // in the view (else a former player)
    int64_t removed_at = 0;    // when it left the view, by loss
    bool probed = false;       // a former player lost: a host asks after it
    int64_t probe_at = 0;
    int64_t answered_at = -1;  // when this end last answered it out of turn
  };

  RLedgerLimits Limits() const {
    return {settings_.window_messages, settings_.window_bytes, settings_.flight_messages, settings_.flight_bytes};
  }
  void Advance(int64_t now);
  void Doubt(int64_t now);
  void Adopt(const RView& view, int64_t now);
  void Remove(const std::vector<uint32_t>& ids, int64_t now, bool lost);
  void SendView(int64_t now);
  void SendBeats(int64_t now);
  void AskQuietMembers(int64_t now);
  void ResendData(int64_t now);
  void CheckLosses(int64_t now);
  void Claim(int64_t now);
  void DecideDoubt(int64_t now);
  void GoOut();
  void FinishLeave();
  void TellLeaving(int64_t now);
  void TellOthers(EWord word);
  void BecomeOut();
  void Overflow();
  bool AckOverdue(const RPeer& peer, int64_t now) const;
  bool Lost(const RPeer& peer, int64_t now) const;
  bool Reachable(const RPeer& peer, int64_t now) const;
  bool MayTakeOver(uint32_t claimant, int64_t now) const;
  bool KeepsLine(const RView& claim) const;
  bool Usable(const RView& view, uint32_t self) const;
  bool Usable(const RView& view) const { return Usable(view, own_id_); }
  bool AwaitsSuccessor(int64_t now) const;
  bool LatelyLostPlayers(int64_t now) const;
  bool QuietMembers(int64_t now) const;
  bool LatelyLost(const RPeer& peer, int64_t now) const;
  bool LostStrangers(int64_t now) const;
  bool FollowsLostStranger(uint32_t host) const;
  bool HostMovedOn(int64_t now) const;
  bool PassingOn(const RView& view, int64_t now) const;
  bool FollowsHost(uint32_t sender, int64_t now) const;

  void OnJoin(uint64_t from, const uint8_t* body, size_t size, int64_t now);
  void OnView(RPeer& peer, const uint8_t* body, size_t size, int64_t now);
  void OnBeat(RPeer& peer, const uint8_t* body, size_t size, int64_t now);
  void OnData(RPeer& peer, const uint8_t* body, size_t size);
  void OnAck(RPeer& peer, const uint8_t* body, size_t size, int64_t now);
  void Transmit(RPeer& peer, int64_t now);
  void SendData(RPeer& peer, uint32_t seq, const std::vector<uint8_t>& data);
  void OnOut(RPeer& peer);
  void OnLeave(RPeer& peer, int64_t now);
  void ForeignHost(RPeer& peer, uint8_t flags, int64_t now);
  bool HostLost(int64_t now) const;
  bool HostLeft() const;
  uint8_t OwnBeatFlags() const;
  void AnswerOutOfTurn(RPeer& peer, int64_t now, bool out);

  RPeer* PeerFor(const RViewMember& member);
  void SendWord(RPeer& peer, EWord word, const std::vector<uint8_t>& body);
  bool Accept(RPeer& peer, uint64_t counter);
  int64_t AliveAt(const RPeer& peer, uint64_t echo, int64_t now) const;
  void MarkSent(RPeer& peer);
  void ForgetOldFormers();
  uint32_t NewId();
  uint32_t NextRank() const;
  RWordCode CookieFor(const RPublicKey& key, uint64_t address, int64_t bucket) const;
  bool SpendCookie(const RWordCode& cookie, int64_t bucket);
  void SendJoin(int64_t now);

  RKeyPair keys_;
  uint64_t address_;
  uint64_t rng_;
  RMachineSettings settings_;
  EMachineStatus status_ = EMachineStatus::kIdle;
  uint32_t own_id_ = 0;
  RView view_;
  std::vector<uint8_t> view_body_;  // the view as sent, made once per view
  std::map<uint32_t, RPeer> peers_;  // the view's players and former ones, by id
  // Joining: the host asked.
  uint64_t host_address_ = 0;
  RPublicKey host_key_{};
  RPairKey host_pair_{};
  RWordCode host_cookie_{};
  RPairKey cookie_key_{};  // a host's: what its cookies are coded under
  // A host's cookies that served a join, with their join time: each serves one.
  static constexpr size_t kMaxSpentCookies = 1024;
  std::map<RWordCode, int64_t> spent_cookies_;
  std::string name_;
  int64_t join_until_ = 0;
  int64_t join_sent_at_ = 0;
  bool join_failed_ = false;
  // Doubt: since when this end has not heard its host (member) or a
  // follower (host) again, and the probe number that asks.
  bool settled_ = false;
  bool taking_over_ = false;  // took over from a host that left, no member followed yet
  int64_t doubt_since_ = 0;
  uint32_t probe_ = 0;
  bool heard_other_host_ = false;
  uint32_t replaced_host_ = 0;  // the host this end took over from
  uint64_t replaced_word_ = 0;  // the newest word this end had from it then
  uint32_t left_host_ = 0;  // a host another player of the view heard say it leaves
  // A claim of a player ahead in line that listed this end, refused while
  // this end's host still counted: its host and generation.
  uint32_t missed_claim_host_ = 0;
  uint32_t missed_claim_generation_ = 0;
  uint32_t claimed_generation_ = 0;  // the generation of that takeover
  uint32_t issued_generation_ = 0;  // the last generation this end sent as host
  int64_t last_now_ = -1;
  int64_t resumed_at_ = -1;  // when this end last ran again after a stop
  int64_t beat_at_ = 0;
  // A host's own record of the players it admitted or took over.
  uint32_t highest_rank_ = 0;
  int64_t leave_until_ = 0;
  int64_t telling_until_ = -1;  // a leaving host says so each beat till then
  int64_t tell_at_ = 0;
  bool leave_incomplete_ = false;
  bool put_out_ = false;
  size_t dropped_ = 0;
  std::deque<RDelivery> waiting_;
  size_t waiting_bytes_ = 0;
  std::vector<RDatagramOut> outgoing_;
};

}  // namespace platform
