// The guaranteed messages one player sends another, as the sender keeps
// them: numbered from 1 in the order the game sent them, each kept until the
// receiver acknowledges it (an acknowledgement names the last number it took
// in order), and only so many in flight at once (sent and awaiting their
// acknowledgement); the rest wait their turn, so a window accepted at once goes
// out as the receiver takes it rather than all at once into buffers that
// would drop it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace platform {

struct RLedgerLimits {
  size_t window_messages = 64;  // kept at once, in flight or waiting
  size_t window_bytes = 256 << 10;
  size_t flight_messages = 64;  // of those, sent and awaiting acknowledgement
  size_t flight_bytes = 256 << 10;
};

class CSendLedger {
 public:
  using REntry = std::pair<uint32_t, std::vector<uint8_t>>;

  // Whether one more message of the size fits the window.
  bool Takes(size_t size, const RLedgerLimits& limits) const {
    return entries_.size() < limits.window_messages && bytes_ + size <= limits.window_bytes;
  }
  // Keeps the message; its number.
  uint32_t Add(std::vector<uint8_t> data);
  // The messages that wait their turn and fit the flight now, marked sent.
  std::vector<const REntry*> TakeDue(const RLedgerLimits& limits);
  // The messages in flight, oldest first, to send again.
  std::vector<const REntry*> InFlight() const;
  // Forgets what the receiver took, up to and including seq; false when
  // that moves nothing, or names a number this end never sent (a receiver
  // cannot have taken it).
  bool Acknowledge(uint32_t seq);
  void Clear();
  bool empty() const { return entries_.empty(); }
  bool HasInFlight() const { return !entries_.empty() && Sent(entries_.front().first); }
  size_t bytes() const { return bytes_; }

 private:
  bool Sent(uint32_t seq) const { return int32_t(seq - sent_upto_) <= 0; }

  uint32_t next_seq_ = 1;
  uint32_t sent_upto_ = 0;  // the last number sent at least once
  std::deque<REntry> entries_;
  size_t bytes_ = 0;
};

}  // namespace platform
