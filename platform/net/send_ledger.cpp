/*
 * Keeps unacknowledged messages in a deque in number order, so sent ones sit at the front; Add
 * appends, TakeDue marks a prefix of the waiting ones sent by moving sent_upto_, InFlight returns
 * that sent prefix, and Acknowledge pops from the front.
 */
#include "platform/net/send_ledger.h"

namespace platform {

uint32_t CSendLedger::Add(std::vector<uint8_t> data) {
  bytes_ += data.size();
  entries_.emplace_back(next_seq_, std::move(data));
  return next_seq_++;
}

std::vector<const CSendLedger::REntry*> CSendLedger::TakeDue(const RLedgerLimits& limits) {
  std::vector<const REntry*> due;
  size_t count = 0, bytes = 0;
  for (const REntry& entry : entries_) {
    const size_t size = entry.second.size();
    // Sent entries still count toward the flight: with flight_messages 2 and one in flight, one
    // waiting message goes and the next stops the loop.
    if (!Sent(entry.first)) {
      // One message always goes, however long: a flight is never empty
      // while something waits.
      if (count > 0 && (count >= limits.flight_messages || bytes + size > limits.flight_bytes)) break;
      due.push_back(&entry);
      sent_upto_ = entry.first;
    }
    ++count;
    bytes += size;
  }
  return due;
}

std::vector<const CSendLedger::REntry*> CSendLedger::InFlight() const {
  std::vector<const REntry*> flight;
  for (const REntry& entry : entries_) {
    if (!Sent(entry.first)) break;
    flight.push_back(&entry);
  }
  return flight;
}

bool CSendLedger::Acknowledge(uint32_t seq) {
  if (!Sent(seq)) return false;
  bool moved = false;
  // The signed difference keeps the order right when numbers wrap past 2^32.
  while (!entries_.empty() && int32_t(seq - entries_.front().first) >= 0) {
    bytes_ -= entries_.front().second.size();
    entries_.pop_front();
    moved = true;
  }
  return moved;
}

void CSendLedger::Clear() {
  entries_.clear();
  bytes_ = 0;
}

}  // namespace platform
