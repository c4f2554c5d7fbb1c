#include "platform/net/session_machine.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Every word: kind, sender id, receiver id, the sender's counter to that
// receiver, the newest counter the sender took from that receiver (its
// echo), the body, and the code over all of it.
constexpr size_t kHeaderBytes = 1 + 4 + 4 + 8 + 8;
constexpr size_t kCodeBytes = 16;
constexpr size_t kMaxNameBytes = 256;

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  const size_t at = out.size();
  out.resize(at + size_t(bytes));
  uint8_t* p = out.data() + at;
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(value >> (8 * i));
}

void PutEcho(std::vector<uint8_t>& view_body, uint32_t echo) {
  for (int i = 0; i < 4; ++i) view_body[size_t(i)] = uint8_t(echo >> (8 * i));
}

class CReader {
 public:
  CReader(const uint8_t* bytes, size_t size) : p_(bytes), left_(size) {}
  uint64_t Get(int bytes) {
    uint64_t value = 0;
    if (left_ < size_t(bytes)) {
      ok_ = false;
      return 0;
    }
    for (int i = 0; i < bytes; ++i) value |= uint64_t(p_[i]) << (8 * i);
    p_ += bytes;
    left_ -= size_t(bytes);
    return value;
  }
  bool Take(uint8_t* out, size_t size) {
    if (left_ < size) return ok_ = false;
    std::memcpy(out, p_, size);
    p_ += size;
    left_ -= size;
    return true;
  }
  size_t left() const { return left_; }
  const uint8_t* here() const { return p_; }
  bool whole() const { return ok_ && left_ == 0; }

 private:
  const uint8_t* p_;
  size_t left_;
  bool ok_ = true;
};

uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A view as a host sends it; false for one that breaks the rules (no
// players, ranks out of order, an id or key twice or an id 0, too many, a
// bad name or flag). Whether each key agrees a pair key is the machine's
// to check (Usable).
bool ReadView(CReader& in, RView& view, size_t max_players) {
  view.generation = uint32_t(in.Get(4));
  const uint64_t migrates = in.Get(1);
  if (migrates > 1) return false;
  view.migrates = migrates != 0;
  view.capacity = uint32_t(in.Get(2));
  const size_t count = in.Get(2);
  if (count == 0 || count > max_players) return false;
  view.members.resize(count);
  for (RViewMember& m : view.members) {
    m.id = uint32_t(in.Get(4));
    m.rank = uint32_t(in.Get(4));
    m.address = in.Get(8);
    in.Take(m.key.data(), m.key.size());
    const size_t name = in.Get(2);
    if (name > kMaxNameBytes || name > in.left()) return false;
    m.name.assign(reinterpret_cast<const char*>(in.here()), name);
    in.Take(reinterpret_cast<uint8_t*>(m.name.data()), name);
  }
  if (!in.whole()) return false;
  for (size_t i = 0; i < count; ++i) {
    if (view.members[i].id == 0) return false;
    if (i > 0 && view.members[i].rank <= view.members[i - 1].rank) return false;
    for (size_t j = 0; j < i; ++j)
      if (view.members[j].id == view.members[i].id || view.members[j].key == view.members[i].key) return false;
  }
  return true;
}

}  // namespace

const RViewMember* RView::Find(uint32_t id) const {
  for (const RViewMember& m : members)
    if (m.id == id) return &m;
  return nullptr;
}

bool RView::operator==(const RView& other) const {
  if (generation != other.generation || migrates != other.migrates || capacity != other.capacity ||
      members.size() != other.members.size())
    return false;
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].id != other.members[i].id) return false;
  return true;
}

CSessionMachine::CSessionMachine(const RKeyPair& keys, uint64_t own_address, uint64_t seed,
                                 const RMachineSettings& settings)
    : keys_(keys), address_(own_address), rng_(seed), settings_(settings) {}

std::vector<uint8_t> CSessionMachine::ViewBody(const RView& view, uint32_t echo) {
  std::vector<uint8_t> out;
  Put(out, echo, 4);
  Put(out, view.generation, 4);
  Put(out, view.migrates ? 1 : 0, 1);
  Put(out, view.capacity, 2);
  Put(out, view.members.size(), 2);
  for (const RViewMember& m : view.members) {
    Put(out, m.id, 4);
    Put(out, m.rank, 4);
    Put(out, m.address, 8);
    out.insert(out.end(), m.key.begin(), m.key.end());
    Put(out, m.name.size(), 2);
    out.insert(out.end(), m.name.begin(), m.name.end());
  }
  return out;
}

std::vector<uint8_t> CSessionMachine::BeatBody(uint32_t host, uint32_t generation, uint32_t probe, uint8_t flags) {
  std::vector<uint8_t> out;
  Put(out, host, 4);
  Put(out, generation, 4);
  Put(out, probe, 4);
  Put(out, flags, 1);
  return out;
}

// --- the game's calls -------------------------------------------------------

void CSessionMachine::Create(int64_t now, bool migrates, uint32_t capacity) {
  if (status_ != EMachineStatus::kIdle) return;
  Advance(now);
  own_id_ = NewId();
  for (size_t i = 0; i < cookie_key_.size(); i += 8) {
    const uint64_t r = NextRandom(rng_);
    std::memcpy(cookie_key_.data() + i, &r, 8);
  }
  view_ = RView{};
  view_.generation = 1;
  view_.migrates = migrates;
  view_.capacity = uint32_t(std::min<size_t>(capacity, 0xFFFF));
  view_.members.push_back({own_id_, 0, address_, keys_.public_key, name_});
  status_ = EMachineStatus::kIn;
  settled_ = true;
  beat_at_ = now;
}

void CSessionMachine::Join(uint64_t host_address, const RPublicKey& host_key, int64_t now) {
  if (status_ != EMachineStatus::kIdle) return;
  Advance(now);
  join_failed_ = false;
  if (!AgreePairKey(keys_, host_key, host_pair_)) {
    join_failed_ = true;
    return;
  }
  host_address_ = host_address;
  host_key_ = host_key;
  status_ = EMachineStatus::kJoining;
  join_until_ = now + settings_.join_millis;
  join_sent_at_ = now - settings_.beat_millis;
  Tick(now);
}

bool CSessionMachine::Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed, int64_t now) {
  Advance(now);
  if (!TakesSends() || size > settings_.max_message) return false;
  if (to == own_id_) {
    if (waiting_.size() >= settings_.waiting_messages || waiting_bytes_ + size > settings_.waiting_bytes) return false;
    waiting_.push_back({own_id_, std::vector<uint8_t>(data, data + size), guaranteed});
    waiting_bytes_ += size;
    return true;
  }
  std::vector<RPeer*> receivers;
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_ || (to != 0 && m.id != to)) continue;
    RPeer& peer = peers_.at(m.id);
    if (guaranteed && !peer.sent.Takes(size, Limits())) return false;
    receivers.push_back(&peer);
  }
  if (to != 0 && receivers.empty()) return false;
  for (RPeer* peer : receivers) {
    if (guaranteed) {
      peer->sent.Add(std::vector<uint8_t>(data, data + size));
      Transmit(*peer, now);
    } else if (Reachable(*peer, now)) {
      SendData(*peer, 0, std::vector<uint8_t>(data, data + size));
    }
  }
  return true;
}

void CSessionMachine::SendData(RPeer& peer, uint32_t seq, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> body;
  body.reserve(4 + data.size());
  Put(body, seq, 4);
  body.insert(body.end(), data.begin(), data.end());
  SendWord(peer, EWord::kData, body);
}

// Sends the guaranteed messages waiting their turn while the flight has room.
void CSessionMachine::Transmit(RPeer& peer, int64_t now) {
  if (!Reachable(peer, now)) return;
  const bool idle = !peer.sent.HasInFlight();
  const std::vector<const CSendLedger::REntry*> due = peer.sent.TakeDue(Limits());
  if (idle && !due.empty()) {
    peer.resend_at = now + settings_.beat_millis;
    peer.acked_at = now;
  }
  for (const CSendLedger::REntry* entry : due) SendData(peer, entry->first, entry->second);
}

bool CSessionMachine::Receive(RDelivery& out) {
  if (waiting_.empty()) return false;
  out = std::move(waiting_.front());
  waiting_.pop_front();
  waiting_bytes_ -= out.data.size();
  return true;
}

void CSessionMachine::Leave(int64_t now) {
  Advance(now);
  if (status_ == EMachineStatus::kIn) {
    status_ = EMachineStatus::kLeaving;
    leave_until_ = now + settings_.leave_millis;
    telling_until_ = -1;
    Tick(now);
  } else if (status_ == EMachineStatus::kJoining || status_ == EMachineStatus::kOut) {
    status_ = EMachineStatus::kLeft;
  }
}

std::vector<RDatagramOut> CSessionMachine::TakeOutgoing() { return std::move(outgoing_); }

size_t CSessionMachine::HeldBytes() const {
  size_t held = waiting_bytes_ + peers_.size() * sizeof(RPeer);
  for (const auto& [id, peer] : peers_) held += peer.sent.bytes();
  for (const RDatagramOut& d : outgoing_) held += d.bytes.size();
  return held;
}

// --- time --------------------------------------------------------------------

void CSessionMachine::Advance(int64_t now) {
  const bool running = status_ == EMachineStatus::kIn || status_ == EMachineStatus::kLeaving;
  if (running && last_now_ >= 0 && now - last_now_ > settings_.lost_millis / 2) Doubt(now);
  last_now_ = std::max(last_now_, now);
}

// This end did not run for a while: what it knows may be old. Nobody counts
// as lost before a whole timeout of its new running, and sends wait until
// the host answers this probe (a member) or a member follows this host to a
// new generation (a host).
void CSessionMachine::Doubt(int64_t now) {
  resumed_at_ = now;
  settled_ = false;
  taking_over_ = false;
  doubt_since_ = now;
  ++probe_;
  heard_other_host_ = false;
  for (auto& [id, peer] : peers_) {
    peer.heard_at = now;
    peer.followed_at = now;
    peer.viewed_at = now;
    peer.acked_at = now;
  }
  if (view_.host() == own_id_) {
    ++view_.generation;
    view_body_.clear();
    SendView(now);
  } else {
    SendBeats(now);
  }
  beat_at_ = now + settings_.beat_millis;
}

void CSessionMachine::Tick(int64_t now) {
  Advance(now);
  if (status_ == EMachineStatus::kJoining) {
    if (now >= join_until_) {
      status_ = EMachineStatus::kIdle;
      join_failed_ = true;
    } else if (now - join_sent_at_ >= settings_.beat_millis) {
      SendJoin(now);
    }
    return;
  }
  if (status_ != EMachineStatus::kIn && status_ != EMachineStatus::kLeaving) return;
  CheckLosses(now);
  if (status_ != EMachineStatus::kIn && status_ != EMachineStatus::kLeaving) return;
  if (IsHost() && !settled_ && now - doubt_since_ >= settings_.confirm_millis) DecideDoubt(now);
  if (status_ != EMachineStatus::kIn && status_ != EMachineStatus::kLeaving) return;
  if (now >= beat_at_) {
    SendBeats(now);
    beat_at_ = now + settings_.beat_millis;
  }
  ResendData(now);
  if (status_ == EMachineStatus::kLeaving) {
    bool drained = true;
    for (const RViewMember& m : view_.members)
      if (m.id != own_id_ && !peers_.at(m.id).sent.empty() && !peers_.at(m.id).left) drained = false;
    if (!drained && now >= leave_until_) leave_incomplete_ = true;
    // A host goes once its members follow its last view too: one that
    // missed a newcomer would take the session over without it.
    bool followed = true;
    if (view_.host() == own_id_)
      for (const RViewMember& m : view_.members)
        if (m.id != own_id_ && peers_.at(m.id).followed_generation != view_.generation && !peers_.at(m.id).left)
          followed = false;
    if (telling_until_ >= 0 || (drained && followed) || now >= leave_until_) TellLeaving(now);
  }
}

void CSessionMachine::SendJoin(int64_t now) {
  join_sent_at_ = now;
  std::vector<uint8_t> word;
  Put(word, uint8_t(EWord::kJoin), 1);
  Put(word, 0, 4);
  Put(word, 0, 4);
  Put(word, 0, 8);
  Put(word, 0, 8);
  word.insert(word.end(), keys_.public_key.begin(), keys_.public_key.end());
  word.insert(word.end(), host_cookie_.begin(), host_cookie_.end());
  Put(word, name_.size(), 2);
  word.insert(word.end(), name_.begin(), name_.end());
  const RWordCode code = CodeOf(host_pair_, word.data(), word.size());
  word.insert(word.end(), code.begin(), code.end());
  outgoing_.push_back({host_address_, std::move(word)});
}

// Marks a cookie used; false when it was used before. Past the cookies the
// host keeps track of within a join's time, one of them is forgotten rather
// than a join refused: a flood of cookies fetched for many keys must not keep
// other players out, and a forgotten cookie played again costs one more key
// agreement and still needs its joiner's code.
bool CSessionMachine::SpendCookie(const RWordCode& cookie, int64_t bucket) {
  for (auto it = spent_cookies_.begin(); it != spent_cookies_.end();)
    it = it->second < bucket - 1 ? spent_cookies_.erase(it) : std::next(it);
  if (spent_cookies_.count(cookie) != 0) return false;
  if (spent_cookies_.size() >= kMaxSpentCookies) spent_cookies_.erase(spent_cookies_.begin());
  spent_cookies_.emplace(cookie, bucket);
  return true;
}

// A host's cookie for a joiner's key at its address, for one join time: a
// join shows one from this time or the last, so a join replayed later, or
// sent in another address's name, admits nobody.
RWordCode CSessionMachine::CookieFor(const RPublicKey& key, uint64_t address, int64_t bucket) const {
  std::vector<uint8_t> bytes(key.begin(), key.end());
  Put(bytes, address, 8);
  Put(bytes, uint64_t(bucket), 8);
  return CodeOf(cookie_key_, bytes.data(), bytes.size());
}

// A member that takes nothing it is sent for two timeouts. Acknowledgements
// move only when a message gets through, so on a lossy, slow link one
// timeout without one proves nothing (beats, many a timeout, still arrive);
// two do not pass by chance while the member's runner acknowledges, and
// come before a game sending a message a step fills a window of its own.
bool CSessionMachine::AckOverdue(const RPeer& peer, int64_t now) const {
  return peer.sent.HasInFlight() && now - peer.acked_at > 2 * settings_.lost_millis;
}

bool CSessionMachine::Lost(const RPeer& peer, int64_t now) const {
  return peer.left || now - peer.heard_at > settings_.lost_millis;
}

// Whether this end still sends a member its beats and messages: its host
// always; another player only while it is heard. A player listed at an
// address where nobody answers (gone, or one a host named to aim others at
// a third party) gets no more than a timeout's worth of words.
bool CSessionMachine::Reachable(const RPeer& peer, int64_t now) const {
  return peer.member.id == view_.host() || view_.host() == own_id_ || now - peer.heard_at <= settings_.lost_millis;
}

// A member counts its host by the views it sends, not by any word: a host
// that stepped back to a member still beats.
bool CSessionMachine::HostLost(int64_t now) const {
  const RPeer& host = peers_.at(view_.host());
  return host.left || now - host.viewed_at > settings_.lost_millis;
}

void CSessionMachine::CheckLosses(int64_t now) {
  if (view_.host() == own_id_) {
    // A host keeps the members that follow it and take its messages; one
    // gone quiet, following another host, or taking nothing it is sent
    // (it beats but never acknowledges: its senders' windows would fill)
    // is dropped.
    std::vector<uint32_t> lost;
    for (const RViewMember& m : view_.members) {
      if (m.id == own_id_) continue;
      const RPeer& peer = peers_.at(m.id);
      // One this host has never heard (admitted, or taken over, a moment
      // ago) must first get a view before its first beat can come back: two
      // trips, each of which may take most of a timeout on a slow link. Not
      // after this host ran again from a stop: it waits for its members then
      // and settles once they follow, and one that died meanwhile must not
      // hold it in doubt long.
      const bool first_trips = !peer.heard_ever && peer.followed_at > resumed_at_;
      const int64_t quiet = first_trips ? 2 * settings_.lost_millis : settings_.lost_millis;
      if (now - peer.followed_at > quiet || AckOverdue(peer, now)) lost.push_back(m.id);
    }
    if (!lost.empty()) Remove(lost, now, true);
    return;
  }
  if (status_ != EMachineStatus::kIn || !HostLost(now)) return;
  if (!view_.migrates) {
    GoOut();
    return;
  }
  // A member that no other player has ever spoken to (admitted just as the
  // host went) would take over a session nobody knows it in: it waits for a
  // successor instead, and after a second timeout is out.
  bool known = view_.members.size() <= 2;
  for (const RViewMember& m : view_.members)
    if (m.id != own_id_ && m.id != view_.host() && peers_.at(m.id).heard_ever) known = true;
  if (known && MayTakeOver(own_id_, now)) {
    // Nobody left to host for: the session has ended for this end. A host
    // that said it leaves hands the session on even to a player alone,
    // unless it had just lost players (it may have been cut off from them,
    // and they play on); one merely lost may be cut off, not gone, and a
    // lone player would only make a second session. A host that still
    // speaks to this end after following another is waited for.
    bool others = false;
    bool past_self = false;
    for (const RViewMember& m : view_.members) {
      if (m.id == own_id_) past_self = true;
      else if (past_self && !Lost(peers_.at(m.id), now)) others = true;
    }
    // Players admitted before this end, lost lately, that never spoke to
    // it (cut off as it joined, they may have missed the view that listed
    // it) may play on in a session of their own that does not know this
    // end: a session it took over from a host merely lost would never meet
    // theirs, so it leaves that to a player they know. A player admitted
    // after this end knew it from its first view.
    // Alone, it hosts on for a host that left only if no such stranger was
    // lost either: one of them may have taken the session over with the
    // rest, and nobody of theirs would ever meet a session of this end's.
    const bool host_left = HostLeft();
    const bool strangers = LostStrangers(now);
    if (!host_left && strangers)
      GoOut();
    else if (others || (host_left && !LatelyLostPlayers(now) && !strangers))
      Claim(now);
    else if (!HostMovedOn(now))
      GoOut();
  } else if (now - peers_.at(view_.host()).viewed_at > 2 * settings_.lost_millis &&
             !(known && AwaitsSuccessor(now))) {
    GoOut();
  }
}

// Whether this member's host said it leaves, to this end or to a player of
// the view that said so in its beats: its leave, twice to each, may all be
// lost on the way to this end while the others heard it, and a host gone
// for good is no host merely lost, that may play on with players cut off.
// A player saying so moves no host: it counts once this end lost its host.
bool CSessionMachine::HostLeft() const {
  auto found = peers_.find(view_.host());
  return (found != peers_.end() && found->second.left) || (left_host_ != 0 && left_host_ == view_.host());
}

// Whether this end lost players of its view (not players that left) a
// short while ago: it may be cut off from them while they play on.
bool CSessionMachine::LatelyLostPlayers(int64_t now) const {
  for (const auto& [id, peer] : peers_)
    if (LatelyLost(peer, now)) return true;
  return false;
}

// Whether a member this host heard has not been heard for half a timeout:
// it may be cut off, and would never learn a newcomer's key. A member never
// heard yet (its first words may be on their way) does not count.
bool CSessionMachine::QuietMembers(int64_t now) const {
  for (const auto& [id, peer] : peers_)
    if (peer.is_member && peer.heard_ever && !peer.left && now - peer.heard_at > settings_.lost_millis / 2)
      return true;
  return false;
}

bool CSessionMachine::LatelyLost(const RPeer& peer, int64_t now) const {
  return !peer.is_member && peer.probed && now - peer.removed_at < settings_.probe_millis;
}

// Whether a player admitted before this end that it has never heard is
// lost, or was lost lately.
bool CSessionMachine::LostStrangers(int64_t now) const {
  const uint32_t own_rank = view_.Find(own_id_)->rank;
  for (const auto& [id, peer] : peers_)
    if (id != view_.host() && peer.member.rank < own_rank && !peer.heard_ever && !peer.left &&
        (peer.is_member ? Lost(peer, now) : LatelyLost(peer, now)))
      return true;
  return false;
}

// Whether a player between the host and this member is still heard and
// still follows that host: it takes the session over once it has lost the
// host and those before it, or is lost itself; a member waits for it, though
// no longer than a few timeouts (a player that never takes over still hears
// the host), unless the host said it leaves: it hosts nothing any more, and
// a player still heard that follows it takes over, or counts it gone,
// within timeouts of its own, however often it stopped meanwhile.
bool CSessionMachine::AwaitsSuccessor(int64_t now) const {
  const RPeer& host = peers_.at(view_.host());
  if (!host.left && now - host.viewed_at > 3 * settings_.lost_millis) return false;
  for (size_t i = 1; i < view_.members.size() && view_.members[i].id != own_id_; ++i) {
    const RPeer& ahead = peers_.at(view_.members[i].id);
    if (Lost(ahead, now)) continue;
    // Or it follows the claim of a player ahead that listed this end, which
    // this end refused while its host's last views still came: the next
    // claim in line lists this end again.
    if (ahead.follows == view_.host() ||
        (missed_claim_host_ != 0 && ahead.follows == missed_claim_host_ &&
         ahead.follows_generation == missed_claim_generation_))
      return true;
  }
  return false;
}

// Whether this member's host still speaks to it though it sends no views:
// since its last view this end took it said it follows another host (the
// one it had replaced, say), whose view lists this end as it still beats
// it, and if that host goes it takes the session over again with this end.
// A member waits for it rather than end, though no longer than for a
// successor.
bool CSessionMachine::HostMovedOn(int64_t now) const {
  const RPeer& host = peers_.at(view_.host());
  return !Lost(host, now) && host.beat_word > host.view_word && host.beat_host != view_.host() &&
         now - host.viewed_at <= 3 * settings_.lost_millis;
}

// Whether the claimant may host in place of this member's host: this end
// has lost its host and every player between the host and the claimant, and
// is not one of them itself.
bool CSessionMachine::MayTakeOver(uint32_t claimant, int64_t now) const {
  if (view_.host() == own_id_ || claimant == view_.host() || !HostLost(now)) return false;
  for (size_t i = 1; i < view_.members.size(); ++i) {
    const uint32_t id = view_.members[i].id;
    if (id == claimant) return true;
    if (id == own_id_ || !Lost(peers_.at(id), now)) return false;
  }
  return false;
}

void CSessionMachine::Claim(int64_t now) {
  replaced_host_ = view_.host();
  replaced_word_ = peers_.at(replaced_host_).seen_counter;
  RView next;
  // Past any generation this end hosted before too: a host in doubt that
  // went back to the host it replaced may have sent its members a view of
  // the next generation already, and a second view of one generation from
  // one host, with other players, would pass for the same.
  const uint32_t last = GenerationAfter(issued_generation_, view_.generation) ? issued_generation_ : view_.generation;
  next.generation = last + 1;
  claimed_generation_ = next.generation;
  bool past_self = false;
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_) past_self = true;
    if (past_self && (m.id == own_id_ || !Lost(peers_.at(m.id), now))) next.members.push_back(m);
  }
  Adopt(next, now);
  settled_ = next.members.size() == 1;
  // From a host that said it leaves the session passes cleanly: nobody else
  // hosts it, so the new host takes sends before its members follow.
  taking_over_ = !settled_ && peers_.at(replaced_host_).left;
  doubt_since_ = now;
  heard_other_host_ = false;
  // A member this end never heard keeps the time it was first listed: it
  // gets its two first trips from then, not afresh from the claim (one
  // killed as it was admitted would be listed a timeout longer). One heard
  // gets its timeout from a quarter of one after it was last heard, at the
  // latest from the claim: a word shows its sender alive up to a timeout and
  // a quarter after what it echoes went out, and a whole timeout afresh on
  // top of that would keep a dead player listed well past its death.
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_ || !peers_.at(m.id).heard_ever) continue;
    RPeer& peer = peers_.at(m.id);
    peer.followed_at = std::min(now, peer.heard_at + settings_.lost_millis / 4);
  }
  SendView(now);
}

// A host in doubt that no member followed within the wait: it ends when
// another host that is sure of itself asked after it; alone it hosts on.
void CSessionMachine::DecideDoubt(int64_t now) {
  (void)now;
  if (heard_other_host_) {
    GoOut();
  } else if (view_.members.size() == 1) {
    settled_ = true;
  }
}

// Says a word to every other player of the view twice, so that one lost
// datagram does not leave a player a timeout behind.
void CSessionMachine::TellOthers(EWord word) {
  for (const RViewMember& m : view_.members)
    if (m.id != own_id_)
      for (int i = 0; i < 2; ++i) SendWord(peers_.at(m.id), word, {});
}

// This end is out of the session, put out rather than leaving: its game is
// told, and what it had on its way goes nowhere now.
void CSessionMachine::BecomeOut() {
  status_ = EMachineStatus::kOut;
  put_out_ = true;
  settled_ = false;
  for (auto& [id, peer] : peers_) peer.sent.Clear();
}

void CSessionMachine::GoOut() {
  if (IsHost()) TellOthers(EWord::kOut);
  BecomeOut();
}

// The game left more unread than this end keeps: it cannot take what the
// session promised it, so it is out (the game is told), rather than miss a
// message, and every player hears it leave and drops it at once.
void CSessionMachine::Overflow() {
  TellOthers(EWord::kLeave);
  BecomeOut();
}

void CSessionMachine::FinishLeave() {
  TellOthers(EWord::kLeave);
  status_ = EMachineStatus::kLeft;
  settled_ = false;
}

// A host says it leaves every beat for two beats before it goes: a member
// that missed every word of it would count the host merely lost, a timeout
// later, and might not take over a session the host handed on.
void CSessionMachine::TellLeaving(int64_t now) {
  if (view_.host() != own_id_ || view_.members.size() == 1) return FinishLeave();
  if (telling_until_ < 0) {
    telling_until_ = now + 2 * settings_.beat_millis;
    tell_at_ = now;
  }
  if (now >= telling_until_) return FinishLeave();
  if (now < tell_at_) return;
  TellOthers(EWord::kLeave);
  tell_at_ = now + settings_.beat_millis;
}

// --- views -------------------------------------------------------------------

CSessionMachine::RPeer* CSessionMachine::PeerFor(const RViewMember& member) {
  auto found = peers_.find(member.id);
  if (found != peers_.end() && found->second.member.key == member.key) return &found->second;
  RPeer peer;
  peer.member = member;
  if (!AgreePairKey(keys_, member.key, peer.pair)) return nullptr;
  peer.heard_at = peer.followed_at = peer.viewed_at = last_now_;
  return &(peers_[member.id] = std::move(peer));
}

void CSessionMachine::Adopt(const RView& view, int64_t now) {
  for (const RViewMember& m : view.members) {
    if (m.id == own_id_) continue;
    RPeer* peer = PeerFor(m);
    if (peer == nullptr) continue;
    // A player this end dropped and heard no word from since keeps the time
    // it was last heard when another host lists it again: that listing says
    // nothing of its life here, and a fresh timeout would let a dead player
    // that a stalled host still listed outlive the timeout again.
    if (!peer->is_member) {
      const bool former = peer->heard_ever && view.host() != own_id_;
      if (!former) peer->heard_at = now;
      peer->followed_at = now;
    }
    peer->is_member = true;
    // A player is reached where its host saw it; the host itself where this
    // end reached it (a host cannot know the address others see it at).
    if (m.id != view.host() || m.id != view_.host()) peer->member.address = m.address;
    peer->member.name = m.name;
    highest_rank_ = std::max(highest_rank_, m.rank);
  }
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_ || view.Find(m.id) != nullptr) continue;
    auto found = peers_.find(m.id);
    if (found == peers_.end()) continue;
    RPeer& peer = found->second;
    peer.is_member = false;
    peer.removed_at = now;
    peer.probed = !peer.left;
    peer.probe_at = now;
    // What waits for it is kept while it is remembered: a host in doubt
    // that goes back to the host it replaced finds its players again.
  }
  if (view.host() != view_.host() && view.host() != own_id_) peers_.at(view.host()).viewed_at = now;
  view_ = view;
  view_body_.clear();
  ForgetOldFormers();
}

void CSessionMachine::Remove(const std::vector<uint32_t>& ids, int64_t now, bool lost) {
  RView next;
  next.generation = view_.generation + 1;
  for (const RViewMember& m : view_.members)
    if (std::find(ids.begin(), ids.end(), m.id) == ids.end()) next.members.push_back(m);
  Adopt(next, now);
  if (!lost)
    for (uint32_t id : ids)
      if (auto found = peers_.find(id); found != peers_.end()) found->second.probed = false;
  if (view_.members.size() == 1 && !settled_ && !heard_other_host_) settled_ = true;
  SendView(now);
}

void CSessionMachine::ForgetOldFormers() {
  size_t formers = 0;
  for (const auto& [id, peer] : peers_) formers += peer.is_member ? 0 : 1;
  while (formers > settings_.max_formers) {
    auto oldest = peers_.end();
    for (auto it = peers_.begin(); it != peers_.end(); ++it)
      if (!it->second.is_member && (oldest == peers_.end() || it->second.removed_at < oldest->second.removed_at))
        oldest = it;
    peers_.erase(oldest);
    --formers;
  }
}

uint8_t CSessionMachine::OwnBeatFlags() const {
  uint8_t flags = 0;
  if (IsHost() && settled_) flags |= kBeatConfirmed;
  if (view_.members.size() > 1) flags |= kBeatHasMembers;
  if (resumed_at_ >= 0 && last_now_ - resumed_at_ <= settings_.probe_millis) flags |= kBeatResumed;
  if (view_.host() != own_id_ && HostLeft()) flags |= kBeatHostLeft;
  // A member whose host's views have not come for a quarter of a timeout
  // asks for one in every beat, and its host answers at once: on a lossy
  // link a timeout's worth of the host's own views alone may all be lost,
  // and a member whose host plays on would go out.
  if (view_.host() != own_id_ && last_now_ - peers_.at(view_.host()).viewed_at > settings_.lost_millis / 4)
    flags |= kBeatAsksView;
  return flags;
}

void CSessionMachine::SendView(int64_t now) {
  (void)now;
  if (view_body_.empty()) view_body_ = ViewBody(view_, 0);
  if (GenerationAfter(view_.generation, issued_generation_)) issued_generation_ = view_.generation;
  std::vector<uint8_t>& body = view_body_;
  for (const RViewMember& m : view_.members)
    if (m.id != own_id_) {
      RPeer& peer = peers_.at(m.id);
      PutEcho(body, peer.probe);
      SendWord(peer, EWord::kView, body);
    }
}

void CSessionMachine::SendBeats(int64_t now) {
  if (view_.host() == own_id_) {
    SendView(now);
    AskQuietMembers(now);
    if (!settled_) return;
    // A sure host asks after the players it lost: one that hosts a session
    // of its own meets this one, and one of the two gives way.
    for (auto& [id, peer] : peers_) {
      if (peer.is_member || !peer.probed || now < peer.probe_at) continue;
      const bool recent = now - peer.removed_at < settings_.probe_millis;
      peer.probe_at = now + (recent ? settings_.beat_millis : settings_.lost_millis);
      SendWord(peer, EWord::kBeat, BeatBody(own_id_, view_.generation, probe_, OwnBeatFlags()));
    }
    return;
  }
  const std::vector<uint8_t> body = BeatBody(view_.host(), view_.generation, probe_, OwnBeatFlags());
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_) continue;
    RPeer& peer = peers_.at(m.id);
    // A player not heard for a while still hears a beat now and then, so
    // two that lost each other find each other again.
    if (!Reachable(peer, now)) {
      if (now < peer.quiet_beat_at) continue;
      peer.quiet_beat_at = now + settings_.lost_millis;
    }
    SendWord(peer, EWord::kBeat, body);
  }
}

// A member whose beats have not come for a quarter of a timeout is asked
// directly every beat, and answers at once: on a lossy link a timeout's
// worth of its own beats alone may all be lost, and a member still playing
// would be dropped. An ask and its answer are one more chance each beat.
// The ask carries no flag: a copy that comes late, or is played again, to a
// player that has since taken the session over is no sure host to it.
void CSessionMachine::AskQuietMembers(int64_t now) {
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_) continue;
    RPeer& peer = peers_.at(m.id);
    if (now - peer.followed_at > settings_.lost_millis / 4)
      SendWord(peer, EWord::kBeat, BeatBody(own_id_, view_.generation, probe_, 0));
  }
}

void CSessionMachine::ResendData(int64_t now) {
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_) continue;
    RPeer& peer = peers_.at(m.id);
    if (peer.sent.empty() || now < peer.resend_at || !Reachable(peer, now)) continue;
    peer.resend_at = now + settings_.beat_millis;
    for (const CSendLedger::REntry* entry : peer.sent.InFlight()) SendData(peer, entry->first, entry->second);
    Transmit(peer, now);
  }
}

// --- words -------------------------------------------------------------------

void CSessionMachine::SendWord(RPeer& peer, EWord word, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes(kHeaderBytes + body.size() + kCodeBytes);
  uint8_t* p = bytes.data();
  ++peer.sent_counter;
  MarkSent(peer);
  const uint64_t fields[] = {uint8_t(word), own_id_, peer.member.id, peer.sent_counter, peer.seen_counter};
  const int widths[] = {1, 4, 4, 8, 8};
  for (int f = 0; f < 5; ++f)
    for (int i = 0; i < widths[f]; ++i) *p++ = uint8_t(fields[f] >> (8 * i));
  if (!body.empty()) std::memcpy(p, body.data(), body.size());
  const size_t signed_size = kHeaderBytes + body.size();
  const RWordCode code = CodeOf(peer.pair, bytes.data(), signed_size);
  std::memcpy(bytes.data() + signed_size, code.data(), code.size());
  outgoing_.push_back({peer.member.address, std::move(bytes)});
}

std::vector<uint8_t> CSessionMachine::Seal(uint32_t to, EWord word, const std::vector<uint8_t>& body) {
  auto found = peers_.find(to);
  if (found == peers_.end()) return {};
  const size_t before = outgoing_.size();
  SendWord(found->second, word, body);
  std::vector<uint8_t> bytes = std::move(outgoing_.back().bytes);
  outgoing_.resize(before);
  return bytes;
}

// Notes when this end's newest counter to a player went out, at most once
// an eighth of a timeout: every counter from a mark's on went out at or
// after the mark's time, and less than that interval after it unless a
// later mark covers it.
void CSessionMachine::MarkSent(RPeer& peer) {
  const size_t newest = (peer.marks_made + kSentMarks - 1) % kSentMarks;
  if (peer.marks_made != 0 && last_now_ - peer.sent_marks[newest].at < settings_.lost_millis / 8) return;
  peer.sent_marks[peer.marks_made % kSentMarks] = {last_now_, peer.sent_counter};
  ++peer.marks_made;
}

// When a word shows its sender alive: its echo names the newest word the
// sender took from this end, so the sender ran after that word went out. A
// round trip on a slow link, with the sender's wait to speak, is allowed
// for: the sender counts alive at the time the echoed word went plus a
// timeout and a quarter, or now if that is earlier. A dead player's words,
// lost and played later, show it alive no later than that past its death,
// whatever their counters. A sender that took nothing from this end yet
// (its echo is 0) is given the time this end's first word to it takes to
// come back, as if it echoed that one: a joiner's beats and its host's
// views may each take most of a timeout on their first trip. An echo of a
// counter this end never sent, or of one older than its marks, shows
// nothing (-1): a player that answers none of this end's words is not heard.
int64_t CSessionMachine::AliveAt(const RPeer& peer, uint64_t echo, int64_t now) const {
  if (echo == 0) echo = 1;
  if (echo > peer.sent_counter) return -1;
  const size_t kept = std::min(peer.marks_made, kSentMarks);
  for (size_t back = 1; back <= kept; ++back) {
    const RSentMark& mark = peer.sent_marks[(peer.marks_made - back) % kSentMarks];
    if (mark.counter <= echo) return std::min(now, mark.at + settings_.lost_millis * 5 / 4);
  }
  return -1;
}

// A counter the sender has not used before, within the last 64 of its
// newest: a word replayed, or held back past that, is refused.
bool CSessionMachine::Accept(RPeer& peer, uint64_t counter) {
  if (counter > peer.seen_counter) {
    const uint64_t shift = counter - peer.seen_counter;
    peer.seen_mask = shift >= 64 ? 1 : (peer.seen_mask << shift) | 1;
    peer.seen_counter = counter;
    return true;
  }
  const uint64_t back = peer.seen_counter - counter;
  if (back >= 64 || (peer.seen_mask >> back & 1) != 0) return false;
  peer.seen_mask |= uint64_t(1) << back;
  return true;
}

void CSessionMachine::OnDatagram(uint64_t from, const uint8_t* bytes, size_t size, int64_t now) {
  if (size < kHeaderBytes + kCodeBytes) return;
  Advance(now);
  const size_t signed_size = size - kCodeBytes;
  const uint8_t* code = bytes + signed_size;
  CReader header(bytes, kHeaderBytes);
  const auto word = EWord(header.Get(1));
  const auto sender = uint32_t(header.Get(4));
  const auto receiver = uint32_t(header.Get(4));
  const uint64_t counter = header.Get(8);
  const uint64_t echo = header.Get(8);
  const uint8_t* body = bytes + kHeaderBytes;
  const size_t body_size = signed_size - kHeaderBytes;
  if (word == EWord::kJoin) {
    if (sender == 0 && receiver == 0) OnJoin(from, body, body_size, now);
    return;
  }
  // A join whose time is over takes nothing more, and the next tick fails
  // it: a view that waited while this end was stopped is old, and the
  // players it lists, new to this end and so counted as just heard, may
  // have gone on without it long since; it would take the session over in
  // their name from a host that left meanwhile.
  if (status_ == EMachineStatus::kJoining && now >= join_until_) return;
  if (status_ == EMachineStatus::kJoining && word == EWord::kCookie) {
    if (from != host_address_ || body_size != host_cookie_.size()) return;
    std::memcpy(host_cookie_.data(), body, host_cookie_.size());
    SendJoin(now);
    return;
  }
  if (status_ == EMachineStatus::kJoining) {
    // The only other word a joiner takes: the view that admits it, from the host.
    if (word != EWord::kView || from != host_address_ || !CodeMatches(host_pair_, bytes, signed_size, code)) return;
    CReader in(body, body_size);
    const auto echo = uint32_t(in.Get(4));
    RView view;
    if (!ReadView(in, view, settings_.max_players) || view.host() != sender || echo != 0) return;
    const RViewMember* host = view.Find(sender);
    if (host->key != host_key_ || !Usable(view, receiver)) return;
    for (const RViewMember& m : view.members)
      if (m.key == keys_.public_key && m.id == receiver) own_id_ = m.id;
    if (own_id_ == 0) return;
    status_ = EMachineStatus::kIn;
    view_ = RView{};
    view_.members.push_back(*host);
    Adopt(view, now);
    peers_.at(sender).member.address = from;
    peers_.at(sender).viewed_at = now;
    peers_.at(sender).view_word = counter;
    Accept(peers_.at(sender), counter);
    settled_ = true;
    beat_at_ = now;
    SendBeats(now);
    return;
  }
  if (status_ != EMachineStatus::kIn && status_ != EMachineStatus::kLeaving) return;
  if (receiver != own_id_) return;
  auto found = peers_.find(sender);
  if (found == peers_.end()) return;
  RPeer& peer = found->second;
  if (from != peer.member.address || !CodeMatches(peer.pair, bytes, signed_size, code)) return;
  peer.alive_at = AliveAt(peer, echo, now);
  peer.lively = peer.alive_at == now;
  if (!Accept(peer, counter)) return;
  peer.heard_at = std::max(peer.heard_at, peer.alive_at);
  // A member this host has never heard speaks first once it holds a view
  // that lists it: whatever the word, that ends its two trips, and its
  // beats, on the same slow link, get a timeout from there (not from its
  // admission, maybe past already), within the two from its admission that
  // a new member is waited for at most.
  if (!peer.heard_ever && peer.is_member && view_.host() == own_id_)
    peer.followed_at = std::max(peer.followed_at, std::min(peer.alive_at, peer.followed_at + settings_.lost_millis));
  // A member whose newest beat follows this host shows it still does by its
  // messages and acknowledgements: on a lossy, slow link every beat of a
  // timeout may be lost or come late while they arrive, and a member heard
  // that often stays. They show it alive no later than any word does.
  if (view_.host() == own_id_ && peer.is_member && peer.beat_host == own_id_ &&
      (word == EWord::kData || word == EWord::kAck))
    peer.followed_at = std::max(peer.followed_at, peer.alive_at);
  peer.heard_ever = true;
  peer.word = counter;
  switch (word) {
    case EWord::kView: OnView(peer, body, body_size, now); break;
    case EWord::kBeat: OnBeat(peer, body, body_size, now); break;
    case EWord::kData: OnData(peer, body, body_size); break;
    case EWord::kAck: OnAck(peer, body, body_size, now); break;
    case EWord::kOut: OnOut(peer); break;
    case EWord::kLeave: OnLeave(peer, now); break;
    default: break;
  }
}

void CSessionMachine::OnJoin(uint64_t from, const uint8_t* body, size_t size, int64_t now) {
  if (!Admits()) return;
  CReader in(body, size);
  RViewMember joiner;
  RWordCode cookie{};
  in.Take(joiner.key.data(), joiner.key.size());
  in.Take(cookie.data(), cookie.size());
  const size_t name = in.Get(2);
  if (name > kMaxNameBytes || name != in.left()) return;
  joiner.name.assign(reinterpret_cast<const char*>(in.here()), name);
  const uint8_t* word = body - kHeaderBytes;
  const int64_t bucket = now / settings_.join_millis;
  if (cookie != CookieFor(joiner.key, from, bucket) && cookie != CookieFor(joiner.key, from, bucket - 1)) {
    // First the joiner shows it gets what is sent to its address.
    std::vector<uint8_t> answer(kHeaderBytes + kCodeBytes, 0);
    answer[0] = uint8_t(EWord::kCookie);
    const RWordCode fresh = CookieFor(joiner.key, from, bucket);
    answer.insert(answer.begin() + kHeaderBytes, fresh.begin(), fresh.end());
    outgoing_.push_back({from, std::move(answer)});
    return;
  }
  for (auto& [id, peer] : peers_) {
    if (peer.member.key != joiner.key) continue;
    // Admitted already (its view was lost): once more. A former player
    // does not come back under its old key.
    if (peer.is_member && peer.member.address == from && CodeMatches(peer.pair, word, kHeaderBytes + size, body + size))
      SendWord(peer, EWord::kView, ViewBody(view_, 0));
    return;
  }
  if (joiner.key == keys_.public_key || !HasRoom()) return;
  // The key agreement is the one dear step of a join: a cookie pays for it
  // once, so joins sent again with a cookie cost no more than its check.
  if (!SpendCookie(cookie, bucket)) return;
  RPairKey pair{};
  if (!AgreePairKey(keys_, joiner.key, pair) || !CodeMatches(pair, word, kHeaderBytes + size, body + size)) return;
  joiner.id = NewId();
  joiner.rank = NextRank();
  joiner.address = from;
  RView next = view_;
  ++next.generation;
  next.members.push_back(joiner);
  Adopt(next, now);
  SendView(now);
}

void CSessionMachine::OnView(RPeer& peer, const uint8_t* body, size_t size, int64_t now) {
  CReader in(body, size);
  const auto echo = uint32_t(in.Get(4));
  RView view;
  if (!ReadView(in, view, settings_.max_players) || view.host() != peer.member.id) return;
  peer.follows = peer.member.id;
  peer.follows_generation = view.generation;
  const RViewMember* self = view.Find(own_id_);
  if (self != nullptr && self->key != keys_.public_key) return;
  if (view_.host() == own_id_) {
    // A host hears another's view only when that one still counts it a
    // member: a host in doubt goes back to the host it replaced, or steps
    // back for a player that was ahead of it in that host's line and claimed
    // the session too (this end counted it lost, but it runs and keeps this
    // end in its place), if that one did not say it leaves and speaks of the
    // generation this end claimed or a later one (not a view it sent before).
    // One ranked before the host replaced was never in that line: a host
    // that ran again after a stop, say, still listing the players that took
    // the session over without it. It claimed nothing, drops this end once
    // its wait for its members is over, and gives way to a claim they follow.
    const auto replaced = peers_.find(replaced_host_);
    const bool ahead = replaced != peers_.end() && peer.member.rank > replaced->second.member.rank &&
                       peer.member.rank < view_.members.front().rank && self != nullptr &&
                       self->rank == view_.members.front().rank;
    // A claim no member follows yet goes back, too, on a view of the host it
    // replaced said after every word this end had from it when it claimed:
    // that host hosts on and lists this end (only its views were lost on the
    // way), and the others, who still hear it, would never follow the claim.
    const bool hosts_on = peer.member.id == replaced_host_ && resumed_at_ < doubt_since_ &&
                          peer.word > replaced_word_ && peer.lively;
    if (!settled_ && self != nullptr && (peer.member.id == replaced_host_ || ahead) && !peer.left &&
        (!GenerationAfter(claimed_generation_, view.generation) || hosts_on) && Usable(view)) {
      Adopt(view, now);
      peer.viewed_at = now;
      peer.view_word = peer.word;
      settled_ = echo == probe_;
      SendBeats(now);
    }
    return;
  }
  if (peer.member.id == view_.host()) {
    // A host's generations go up with its words: a view it said before the
    // last one this end took from it, played late, is older whatever
    // generation it names (a claim it made as an insider before it came to
    // host this end, say) and moves nothing.
    const bool later = GenerationAfter(view.generation, view_.generation) && peer.word > peer.view_word;
    if (self == nullptr) {
      if (later) GoOut();
      return;
    }
    if (later) {
      // A host this end has lost, while the next in line still speaks: the
      // session passes on, and this end waits for that player's view.
      if (PassingOn(view, now) || !Usable(view)) return;
      Adopt(view, now);
    }
    if (view.generation != view_.generation) return;
    peer.viewed_at = std::max(peer.viewed_at, peer.alive_at);
    peer.view_word = std::max(peer.view_word, peer.word);
    if (echo == probe_) settled_ = true;
    return;
  }
  // A takeover in line, or the host this end's own host went back to: its
  // beats follow that host at this generation, and either this end's view
  // is no later, or the beat came after the last view this end took from
  // its host (its host in doubt counted a generation of its own and then
  // went back; an old view and an old beat played late are not both newer)
  // and that view lists every player of this end's: one admitted since
  // takes the session over with the rest rather than be left behind.
  const RPeer& host = peers_.at(view_.host());
  bool lists_all = true;
  for (const RViewMember& m : view_.members) lists_all = lists_all && view.Find(m.id) != nullptr;
  const bool newer = host.beat_word > host.view_word && host.beat_host == peer.member.id &&
                     host.beat_generation == view.generation && lists_all;
  const bool taken_back = view.Find(view_.host()) != nullptr &&
                          ((host.follows == peer.member.id && host.follows_generation == view.generation &&
                            !GenerationAfter(view_.generation, view.generation)) ||
                           newer);
  const bool may_take_over = MayTakeOver(peer.member.id, now);
  if (!taken_back && !may_take_over && self != nullptr && view.Find(view_.host()) == nullptr &&
      !HostLost(now) && peer.member.rank < view_.Find(own_id_)->rank && Usable(view)) {
    missed_claim_host_ = peer.member.id;
    missed_claim_generation_ = view.generation;
  }
  if (taken_back || may_take_over) {
    if (self == nullptr) {
      if (!taken_back) GoOut();
      return;
    }
    if ((!taken_back && !KeepsLine(view)) || !Usable(view)) return;
    Adopt(view, now);
    peer.viewed_at = now;
    peer.view_word = peer.word;
    settled_ = echo == probe_;
    SendBeats(now);
    return;
  }
  AnswerOutOfTurn(peer, now, false);
}

// Whether a claim keeps the line of this end's view: the players it lists
// that this end knows are listed with their ranks and keys and none before
// the claimant; the rest came later than anyone this end knows.
bool CSessionMachine::KeepsLine(const RView& claim) const {
  const RViewMember* claimant = view_.Find(claim.host());
  if (claimant == nullptr || claimant->rank != claim.members.front().rank) return false;
  const uint32_t known = view_.members.back().rank;
  for (const RViewMember& m : claim.members) {
    if (m.rank > known) continue;
    const RViewMember* mine = view_.Find(m.id);
    if (mine == nullptr || mine->rank != m.rank || mine->key != m.key || m.rank < claimant->rank) return false;
  }
  return true;
}

// Whether every key of a view agrees a pair key with this end's, and no
// player but this end shows its key: a view that lists a player this end
// could not speak with is refused whole, so every player listed has its keys.
bool CSessionMachine::Usable(const RView& view, uint32_t self) const {
  for (const RViewMember& m : view.members) {
    if (m.id == self) continue;
    if (m.key == keys_.public_key) return false;
    auto found = peers_.find(m.id);
    if (found != peers_.end() && found->second.member.key == m.key) continue;
    RPairKey pair{};
    if (!AgreePairKey(keys_, m.key, pair)) return false;
  }
  return true;
}

// Whether this member has lost its host while the session passes on
// without it: a player of the view follows a successor in a generation past
// this end's, or the player next in line after the host is still heard and
// has not taken the host's new view (it takes the session over). The host's
// view then comes too late, but near the end of this end's wait for a
// successor (when it would go out) it takes its host back rather than end.
bool CSessionMachine::PassingOn(const RView& view, int64_t now) const {
  if (!HostLost(now)) return false;
  for (const RViewMember& m : view_.members) {
    if (m.id == own_id_ || m.id == view_.host()) continue;
    const RPeer& other = peers_.at(m.id);
    if (!Lost(other, now) && other.follows != view_.host() && view_.Find(other.follows) != nullptr &&
        GenerationAfter(other.follows_generation, view_.generation))
      return true;
  }
  if (now - peers_.at(view_.host()).viewed_at > 3 * settings_.lost_millis / 2) return false;
  for (size_t i = 1; i < view_.members.size() && view_.members[i].id != own_id_; ++i) {
    const RPeer& next = peers_.at(view_.members[i].id);
    if (Lost(next, now)) continue;
    return next.follows != view.host() || next.follows_generation != view.generation;
  }
  return false;
}

void CSessionMachine::OnBeat(RPeer& peer, const uint8_t* body, size_t size, int64_t now) {
  CReader in(body, size);
  const auto host = uint32_t(in.Get(4));
  const auto generation = uint32_t(in.Get(4));
  const auto probe = uint32_t(in.Get(4));
  const auto flags = uint8_t(in.Get(1));
  if (!in.whole()) return;
  const bool new_probe = probe != peer.probe;
  peer.probe = probe;
  peer.follows = host;
  peer.follows_generation = generation;
  if (peer.word > peer.beat_word) {
    peer.beat_word = peer.word;
    peer.beat_host = host;
    peer.beat_generation = generation;
  }
  if (view_.host() != own_id_) {
    if (peer.is_member && (flags & kBeatHostLeft) != 0 && host == view_.host() && host != peer.member.id)
      left_host_ = host;
    // Its host asks after this end, not having heard it lately.
    if (peer.member.id == view_.host() && host == peer.member.id) AnswerOutOfTurn(peer, now, false);
    // A player this end lost that hosts players of its own asks after it:
    // it hears which host this end follows, one it may never have met, and
    // may give way to it. Only while that host's views still come: one
    // stopped or gone meanwhile is followed on for a timeout, and the asker
    // would give way to a session that ends.
    if (!peer.is_member && host == peer.member.id && (flags & kBeatConfirmed) != 0 &&
        (flags & kBeatHasMembers) != 0 && Settled() &&
        now - peers_.at(view_.host()).viewed_at <= settings_.lost_millis / 2)
      AnswerOutOfTurn(peer, now, false);
    return;
  }
  if (peer.is_member && host == own_id_) {
    peer.followed_at = std::max(peer.followed_at, peer.alive_at);
    peer.followed_generation = generation;
    if (generation == view_.generation && !settled_) settled_ = true;
    if (new_probe || (flags & kBeatAsksView) != 0) SendWord(peer, EWord::kView, ViewBody(view_, peer.probe));
    return;
  }
  if (peer.is_member && host == replaced_host_ && !GenerationAfter(generation, view_.generation)) {
    // A member that still follows the host this end took over from (it has
    // not heard that host leave, or that host ran again): it follows this
    // end once it counts that host gone, and is kept till then.
    peer.followed_at = std::max(peer.followed_at, peer.alive_at);
    return;
  }
  if (!peer.is_member && !settled_ && replaced_host_ != 0 && host == replaced_host_ && host != peer.member.id &&
      peer.member.rank < view_.members.front().rank) {
    // A player ahead of this end in line, counted lost when this end took
    // over, that runs again and still follows the host replaced: it hears
    // this end, so that it lists this end if it claims the session, and
    // this end steps back into its claim.
    AnswerOutOfTurn(peer, now, false);
    return;
  }
  if (host == peer.member.id && (flags & kBeatConfirmed) != 0) {
    ForeignHost(peer, flags, now);
    return;
  }
  if (!peer.is_member && host == own_id_ && settled_) AnswerOutOfTurn(peer, now, true);
  else if (!peer.is_member && settled_ && peer.lively && FollowsLostStranger(host)) GoOut();
}

// Whether a host is a player ahead of this end in line, lost, that never
// spoke to it: a former player of this end's that follows it shows that it
// took the session over with the rest. It never heard this end, so it can
// never meet this end's session: this end gives way.
bool CSessionMachine::FollowsLostStranger(uint32_t host) const {
  auto found = peers_.find(host);
  if (found == peers_.end() || host == own_id_) return false;
  const RPeer& other = found->second;
  return !other.is_member && other.probed && !other.heard_ever && !other.left &&
         other.member.rank < view_.members.front().rank;
}

// Another host that is sure of itself: this one, in doubt, gives way once
// its wait is over, unless it lists members and the other is alone; sure
// too, the one that comes later gives way, a host with members before one
// alone, then one that ran all along before one that has just run again
// after a stop (the others took the session over meanwhile), then the lower
// rank, then the lower id.
void CSessionMachine::ForeignHost(RPeer& peer, uint8_t flags, int64_t now) {
  if (!settled_) {
    // Not a player that this end's own claim lists behind it, while this
    // end has not stopped since it claimed: that one would host only after
    // losing this end, and once a member follows, this end meets it as a
    // sure host. An insider says it hosts to end a real claim. Nor a host
    // alone while this end lists members: it took none of them, and shows no
    // session that they went on in; it gives way to this end once one
    // follows, which on a lossy link may take longer than the wait, and this
    // end's members would be put out for nothing.
    const bool claiming = replaced_host_ != 0 && resumed_at_ < doubt_since_;
    const bool alone = (flags & kBeatHasMembers) == 0 && view_.members.size() > 1;
    if (!(claiming && peer.is_member && peer.member.rank > view_.members.front().rank) && !alone)
      heard_other_host_ = true;
    return;
  }
  const bool mine = view_.members.size() > 1;
  const bool theirs = (flags & kBeatHasMembers) != 0;
  // Run again after a stop, before one that has not followed this end since:
  // a member that follows its view now is no host that took its place.
  const bool mine_resumed =
      (OwnBeatFlags() & kBeatResumed) != 0 && !(peer.is_member && peer.followed_generation == view_.generation);
  const bool theirs_resumed = (flags & kBeatResumed) != 0;
  const RViewMember& self = view_.members.front();
  bool yield = false;
  if (mine != theirs) {
    yield = theirs;
  } else if (mine_resumed != theirs_resumed) {
    yield = mine_resumed;
  } else if (peer.member.rank != self.rank) {
    yield = peer.member.rank < self.rank;
  } else {
    yield = peer.member.id < self.id;
  }
  if (yield)
    GoOut();
  else
    AnswerOutOfTurn(peer, now, false);
}

// Answers a player out of its turn, at most once a beat: a former player
// that still follows this host hears that it is out; anyone else hears the
// host this end follows.
void CSessionMachine::AnswerOutOfTurn(RPeer& peer, int64_t now, bool out) {
  if (peer.answered_at >= 0 && now - peer.answered_at < settings_.beat_millis) return;
  peer.answered_at = now;
  if (out)
    SendWord(peer, EWord::kOut, {});
  else
    SendWord(peer, EWord::kBeat, BeatBody(view_.host(), view_.generation, probe_, OwnBeatFlags()));
}

void CSessionMachine::OnData(RPeer& peer, const uint8_t* body, size_t size) {
  if (!peer.is_member || status_ != EMachineStatus::kIn || size < 4) return;
  CReader in(body, 4);
  const auto seq = uint32_t(in.Get(4));
  const size_t length = size - 4;
  const bool room = waiting_.size() < settings_.waiting_messages && waiting_bytes_ + length <= settings_.waiting_bytes;
  if (seq == 0) {
    if (room) {
      waiting_.push_back({peer.member.id, std::vector<uint8_t>(body + 4, body + size), false});
      waiting_bytes_ += length;
    } else {
      ++dropped_;
    }
    return;
  }
  if (seq == peer.taken + 1) {
    // Past its room this end could only leave the message unacknowledged
    // and hold every sender's window: it goes out instead, and says so.
    if (!room) {
      Overflow();
      return;
    }
    waiting_.push_back({peer.member.id, std::vector<uint8_t>(body + 4, body + size), true});
    waiting_bytes_ += length;
    ++peer.taken;
  }
  std::vector<uint8_t> ack;
  Put(ack, peer.taken, 4);
  SendWord(peer, EWord::kAck, ack);
}

void CSessionMachine::OnAck(RPeer& peer, const uint8_t* body, size_t size, int64_t now) {
  CReader in(body, size);
  const auto seq = uint32_t(in.Get(4));
  if (!in.whole() || !peer.sent.Acknowledge(seq)) return;
  peer.resend_at = now + settings_.beat_millis;
  peer.acked_at = now;
  Transmit(peer, now);
}

// Only this end's host puts it out. A player that may take the session
// over is not its host until this end takes its view: the next in line
// saying "out" before any claim would end the session for everyone it
// reaches, though it could only have hosted it. Nor does an "out" it said
// before the last view this end took from it, played late: this end
// follows it by that view (an insider that came to host, for one, said it
// while it was not this end's host).
void CSessionMachine::OnOut(RPeer& peer) {
  if (view_.host() == own_id_) return;
  if (peer.member.id == view_.host() && peer.word > peer.view_word) GoOut();
}

void CSessionMachine::OnLeave(RPeer& peer, int64_t now) {
  peer.left = true;
  peer.sent.Clear();
  if (view_.host() == own_id_) {
    if (peer.is_member) Remove({peer.member.id}, now, false);
    return;
  }
  if (peer.member.id == view_.host()) CheckLosses(now);
}

uint32_t CSessionMachine::NewId() {
  for (;;) {
    const auto id = uint32_t(NextRandom(rng_));
    if (id != 0 && id != own_id_ && peers_.find(id) == peers_.end()) return id;
  }
}

uint32_t CSessionMachine::NextRank() const {
  uint32_t rank = highest_rank_;
  for (const RViewMember& m : view_.members) rank = std::max(rank, m.rank);
  for (const auto& [id, peer] : peers_) rank = std::max(rank, peer.member.rank);
  return rank + 1;
}

}  // namespace platform
