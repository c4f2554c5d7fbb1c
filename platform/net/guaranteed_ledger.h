// The end-to-end bookkeeping of guaranteed messages between players, beside
// what each link guarantees on its own: a link ends with its host, and a
// message that crosses two links (member -> host -> member) must survive a
// change of host.
//
// A sender numbers its guaranteed messages 1, 2, 3, ... and keeps each until
// every receiver it was for has acknowledged it end to end, or has left the
// session; after a change of host it sends again what is still unconfirmed.
// A receiver takes a sender's messages in the order of their numbers (every
// path between two players keeps that order) and drops one whose number it
// has seen, so a message sent again arrives once. It acknowledges the number
// of the last message its game took, not the last that arrived: what a
// sender has outstanding to a receiver is what that receiver has not yet
// read, and the sender's window to it bounds that, so a game that reads
// seldom makes its senders' sends fail instead of its messages overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace platform {

// What each receiver may have outstanding from one sender, given how many
// other players the session has: every sender's share of the receiver's room
// for unread guaranteed messages, at most what one link holds.
struct RWindow {
  size_t bytes = 0;
  size_t messages = 0;
};
RWindow WindowFor(size_t other_players);
// The room a receiver keeps for unread guaranteed messages; the windows of
// all its senders together fit in it.
constexpr size_t kGuaranteedRoomBytes = size_t(32) << 20;
constexpr size_t kGuaranteedRoomMessages = 8192;
constexpr size_t kMaxWindowBytes = size_t(2) << 20;
constexpr size_t kMaxWindowMessages = 1024;

// A sender's guaranteed messages not yet confirmed by all their receivers.
class CSentLedger {
 public:
  struct REntry {
    uint32_t seq = 0;
    uint32_t to = 0;  // 0: all players
    std::vector<uint32_t> receivers;
    std::vector<uint8_t> data;
  };
  // Whether a message of size bytes for the receivers fits in each one's
  // window (the session has others other players) and in the ledger's room.
  bool Takes(const std::vector<uint32_t>& receivers, size_t size, size_t others) const;
  // Keeps a message that was sent; answers its number.
  uint32_t Add(uint32_t to, std::vector<uint32_t> receivers, std::vector<uint8_t> data);
  // The number the next message gets.
  uint32_t NextSeq() const { return next_seq_; }
  // The receiver's game has taken everything up to seq from this sender.
  void Acknowledged(uint32_t receiver, uint32_t seq);
  // The receiver has left the session: nothing waits for it any more.
  void Gone(uint32_t receiver);
  // Every receiver some kept message still waits for.
  std::vector<uint32_t> Awaited() const;
  // Whether the message still waits for the receiver.
  bool Awaits(const REntry& entry, uint32_t receiver) const;
  const std::deque<REntry>& Unconfirmed() const { return entries_; }
  size_t bytes() const { return bytes_; }
  void Clear();

 private:
  struct ROutstanding {
    uint32_t acked = 0;
    size_t bytes = 0;
    size_t messages = 0;
  };
  void Release();
  std::deque<REntry> entries_;
  std::map<uint32_t, ROutstanding> outstanding_;
  size_t bytes_ = 0;
  uint32_t next_seq_ = 1;
};

// What a receiver has seen and taken of each sender's guaranteed messages.
class CArrivalLog {
 public:
  // Whether a message from the sender with this number came before.
  bool IsRepeat(uint32_t sender, uint32_t seq) const;
  // The message arrived (into the wait for the game).
  void Arrived(uint32_t sender, uint32_t seq);
  // The game took it.
  void Taken(uint32_t sender, uint32_t seq);
  // The acknowledgements to send: each sender whose last taken number has
  // moved since it was last acknowledged, with that number.
  std::vector<std::pair<uint32_t, uint32_t>> TakeAcks();
  // Acknowledges everything again at the next TakeAcks (the way to some
  // sender changed, and an acknowledgement may have been lost on it).
  void AckAllAgain();
  void Forget(uint32_t sender);
  // The senders it knows.
  std::vector<uint32_t> Senders() const;
  void Clear() { senders_.clear(); }

 private:
  struct RSender {
    uint32_t arrived = 0;
    uint32_t taken = 0;
    uint32_t acked = 0;
    bool ack_again = false;
  };
  std::map<uint32_t, RSender> senders_;
};

}  // namespace platform
