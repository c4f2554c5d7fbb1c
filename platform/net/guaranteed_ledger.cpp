/*
 * Holds a sender's ledger of unconfirmed guaranteed messages and a receiver's log of what arrived
 * and was taken, each keyed by player id. On the sending side, Takes is asked before a send, Add
 * records the sent message and charges each receiver's outstanding count, and Acknowledged or Gone
 * refund it; each of these ends in Release, which drops confirmed messages from the front. On the
 * receiving side, IsRepeat filters resends, Arrived and Taken advance per-sender numbers, and
 * TakeAcks turns moved taken numbers into acknowledgements.
 */
#include "platform/net/guaranteed_ledger.h"

#include <algorithm>

namespace platform {

// Zero other players counts as one. Example: with three others, 32 MB / 3 and 8192 / 3 = 2730 are
// capped to 2 MB and 1024; with sixteen they come to 2 MB and 512.
RWindow WindowFor(size_t other_players) {
  const size_t others = std::max<size_t>(other_players, 1);
  return {std::min(kMaxWindowBytes, kGuaranteedRoomBytes / others),
          std::min(kMaxWindowMessages, kGuaranteedRoomMessages / others)};
}

bool CSentLedger::Takes(const std::vector<uint32_t>& receivers, size_t size, size_t others) const {
  if (bytes_ + size > kGuaranteedRoomBytes) return false;
  const RWindow window = WindowFor(others);
  for (uint32_t r : receivers) {
    auto o = outstanding_.find(r);
    // A receiver with no outstanding record (nothing added for it yet, or gone) has no window to
    // exceed.
    if (o == outstanding_.end()) continue;
    if (o->second.bytes + size > window.bytes || o->second.messages + 1 > window.messages) return false;
  }
  return true;
}

uint32_t CSentLedger::Add(uint32_t to, std::vector<uint32_t> receivers, std::vector<uint8_t> data) {
  const uint32_t seq = next_seq_++;
  for (uint32_t r : receivers) {
    // operator[] creates the receiver's record on its first message, with acked at 0.
    ROutstanding& o = outstanding_[r];
    o.bytes += data.size();
    ++o.messages;
  }
  bytes_ += data.size();
  entries_.push_back({seq, to, std::move(receivers), std::move(data)});
  // A message with no receivers awaits nobody and, once it is at the front, leaves at once.
  Release();
  return seq;
}

void CSentLedger::Acknowledged(uint32_t receiver, uint32_t seq) {
  auto o = outstanding_.find(receiver);
  if (o == outstanding_.end() || seq <= o->second.acked) return;
  // Only numbers this sender gave count: a receiver cannot take back room
  // for messages not yet sent.
  seq = std::min(seq, next_seq_ - 1);
  // Entries are in ascending seq order, so the search starts at the first one not yet counted as
  // acknowledged for this receiver.
  auto first = std::lower_bound(entries_.begin(), entries_.end(), o->second.acked + 1,
                                [](const REntry& e, uint32_t s) { return e.seq < s; });
  for (auto e = first; e != entries_.end() && e->seq <= seq; ++e) {
    if (std::find(e->receivers.begin(), e->receivers.end(), receiver) == e->receivers.end()) continue;
    // The min keeps the counts from wrapping below zero.
    o->second.bytes -= std::min(o->second.bytes, e->data.size());
    o->second.messages -= std::min<size_t>(o->second.messages, 1);
  }
  o->second.acked = seq;
  Release();
}

void CSentLedger::Gone(uint32_t receiver) {
  outstanding_.erase(receiver);
  Release();
}

bool CSentLedger::Awaits(const REntry& entry, uint32_t receiver) const {
  auto o = outstanding_.find(receiver);
  return o != outstanding_.end() && o->second.acked < entry.seq &&
         std::find(entry.receivers.begin(), entry.receivers.end(), receiver) != entry.receivers.end();
}

std::vector<uint32_t> CSentLedger::Awaited() const {
  std::vector<uint32_t> out;
  for (const auto& [r, o] : outstanding_)
    if (o.messages > 0) out.push_back(r);
  return out;
}

// Lets go of the oldest messages while nobody waits for them; a newer one
// confirmed behind an older one still waiting goes with it later.
void CSentLedger::Release() {
  while (!entries_.empty()) {
    const REntry& front = entries_.front();
    if (std::any_of(front.receivers.begin(), front.receivers.end(), [&](uint32_t r) { return Awaits(front, r); }))
      break;
    bytes_ -= front.data.size();
    entries_.pop_front();
  }
}

void CSentLedger::Clear() {
  entries_.clear();
  outstanding_.clear();
  bytes_ = 0;
}

bool CArrivalLog::IsRepeat(uint32_t sender, uint32_t seq) const {
  auto s = senders_.find(sender);
  // Number 0 is never counted as a repeat, and Arrived and Taken do not record it.
  return seq != 0 && s != senders_.end() && seq <= s->second.arrived;
}

void CArrivalLog::Arrived(uint32_t sender, uint32_t seq) {
  if (seq == 0) return;
  RSender& s = senders_[sender];
  s.arrived = std::max(s.arrived, seq);
}

void CArrivalLog::Taken(uint32_t sender, uint32_t seq) {
  auto s = senders_.find(sender);
  if (seq == 0 || s == senders_.end()) return;
  s->second.taken = std::max(s->second.taken, seq);
}

std::vector<std::pair<uint32_t, uint32_t>> CArrivalLog::TakeAcks() {
  std::vector<std::pair<uint32_t, uint32_t>> acks;
  for (auto& [sender, s] : senders_) {
    if (s.taken == 0 || (s.taken == s.acked && !s.ack_again)) continue;
    acks.emplace_back(sender, s.taken);
    s.acked = s.taken;
    s.ack_again = false;
  }
  return acks;
}

void CArrivalLog::AckAllAgain() {
  for (auto& [sender, s] : senders_) s.ack_again = true;
}

void CArrivalLog::Forget(uint32_t sender) { senders_.erase(sender); }

std::vector<uint32_t> CArrivalLog::Senders() const {
  std::vector<uint32_t> out;
  for (const auto& [sender, s] : senders_) out.push_back(sender);
  return out;
}

}  // namespace platform
