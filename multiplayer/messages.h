// The messages of the multiplayer layer: the message record and its wire
// form, the queue of received messages, and the table of shared values that
// every player of a session sees. None of it needs the network; the session
// layer (multiplayer/session.h) feeds it at a poll and sends what it encodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/value.h"

// One message. When sending, player is the receiving player (0 = all
// players); once received, the sending player.
struct TMess {
  uint32_t player = 0;
  uint8_t kind = 0;  // 1 user message, 0 shared value
  int32_t id = 0;    // the message id, or the shared value's index
  RValue value;
};

constexpr uint8_t kMessUser = 1;
constexpr uint8_t kMessShared = 0;
// Longest string a message carries; a longer one travels as its start.
constexpr size_t kMaxMessString = 32000;
// Wire form, little-endian: kind (1 byte), id (int32), is-string (1 byte),
// then a string as int32 length and its bytes, or a real as 8 bytes.
constexpr size_t kMaxMessBytes = 10 + kMaxMessString;

// Appends the wire form of the message (its player is not part of it) to out
// and answers its size.
size_t EncodeMess(const TMess& message, std::vector<uint8_t>& out);
// Reads kind, id and value from the wire form. False, with the message left
// as it was, when the bytes are not one whole message: too short, a string
// length outside 0 to 32000 or beyond the bytes, bytes left over, or longer
// than the longest wire form.
bool DecodeMess(const uint8_t* data, size_t size, TMess& message);

// The queue of received messages: 4001 slots of which at most 4000 are used.
// Taking a message flags it read and lets go of its text; a compaction moves
// the unread ones to the front in their order. Slots below head are all read.
class CMessQueue {
 public:
  static constexpr int32_t kSlots = 4001;
  static constexpr int32_t kCapacity = 4000;
  CMessQueue();
  // Stores the message at the end; a full queue compacts first and drops the
  // message when it is still full. Answers whether it was stored.
  bool QueueMess(const TMess& message);
  // Copies out and flags read the oldest unread message from the player
  // (filter 0: any player); false when there is none.
  bool TakeMess(int32_t filter, TMess& out);
  int32_t CountQueuedMess(int32_t filter) const;
  // Flags every matching unread message read, then compacts.
  void DiscardQueuedMess(int32_t filter);
  void CompactMessQueue();
  int32_t count() const { return count_; }
  int32_t head() const { return head_; }
  // Bytes of string text the unread messages hold: a message taken or
  // cleared lets go of its text and stops counting at once.
  size_t text_bytes() const { return text_bytes_; }
  // Messages not yet read: at kCapacity the queue takes no more.
  int32_t unread() const { return unread_; }

 private:
  static bool Matches(const TMess& message, int32_t filter) {
    return filter == 0 || message.player == uint32_t(filter);
  }
  void MarkRead(int32_t slot);
  std::vector<TMess> slots_;
  std::vector<uint8_t> read_;
  int32_t count_ = 0;
  int32_t head_ = 0;
  int32_t unread_ = 0;
  size_t text_bytes_ = 0;
};

// The shared values, indices 0 to 1,000,000; the table only grows, new
// entries being real 0. Values change only through StoreSharedValue, which
// keeps the count of their text.
constexpr int32_t kMaxSharedIndex = 1000000;
struct RSharedTable {
  std::vector<RValue> values;
  size_t text_bytes = 0;  // bytes of string text the entries hold
  bool guaranteed = true;  // the data mode: shared values travel guaranteed
  // Grows to index + 1 entries; false (nothing grown) outside 0 to 1,000,000.
  bool Reserve(int32_t index);
  // Stores a value; indices outside the range are ignored.
  void StoreSharedValue(int32_t index, const RValue& value);
  // The value at index, real 0 beyond the table.
  RValue At(int32_t index) const;
  // Bytes of text the entry holds now (0 beyond the table).
  size_t TextAt(int32_t index) const;
};

// What received text may hold, in two rooms of their own: the unread
// messages of the queue, and the shared values. Another player's arrival
// that would take its room past this is dropped (and counted), like one that
// finds the queue full. Separate rooms keep shared values, which are never
// freed, from shutting out messages for the rest of a run.
constexpr size_t kMaxQueuedTextBytes = size_t(32) << 20;
constexpr size_t kMaxSharedTextBytes = size_t(32) << 20;

// Bytes of string text a value holds.
inline size_t TextBytes(const RValue& value) { return value.IsString() ? value.Str().size() : 0; }
