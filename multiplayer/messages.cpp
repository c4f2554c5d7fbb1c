/*
 * Packs messages into a little-endian byte form and checks and unpacks that form, keeps received
 * messages in a fixed slot array, and keeps shared values in a table that only grows. In the
 * queue, taking or discarding a message only flags its slot read and frees its text. The read
 * slots are squeezed out later, when the queue fills or after a discard, by moving the unread ones
 * forward in order. The queue and the table both keep a running total of string bytes, adjusted on
 * every store and release.
 */
#include "multiplayer/messages.h"

#include <cstring>

namespace {

// Writes the low byte first, so 0x01020304 goes out as 04 03 02 01 on any host.
void PutInt32(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

int32_t GetInt32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

size_t EncodeMess(const TMess& message, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  out.push_back(message.kind);
  PutInt32(out, message.id);
  const bool is_string = message.value.IsString();
  out.push_back(is_string ? 1 : 0);
  if (is_string) {
    const std::string& text = message.value.Str();
    // A 40000-byte string is cut to its first 32000 bytes, and the length written is the cut
    // length.
    const size_t length = std::min(text.size(), kMaxMessString);
    PutInt32(out, int32_t(length));
    out.insert(out.end(), text.begin(), text.begin() + length);
  } else {
    uint64_t bits;
    // Copies the double's bit pattern into an integer, so the bytes can be written low first like
    // the int32 fields.
    std::memcpy(&bits, &message.value.real, 8);
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
  }
  // A real always takes 1+4+1+8 = 14 bytes; a 5-byte string takes 1+4+1+4+5 = 15.
  return out.size() - start;
}

bool DecodeMess(const uint8_t* data, size_t size, TMess& message) {
  // Six bytes hold kind, id and the string flag; anything over 32010 bytes is refused before any
  // field is read.
  if (size < 6 || size > kMaxMessBytes) return false;
  const uint8_t kind = data[0];
  const int32_t id = GetInt32(data + 1);
  // Any nonzero flag byte means a string, not only 1.
  if (data[5] != 0) {
    if (size < 10) return false;
    const int32_t length = GetInt32(data + 6);
    // The size must match exactly: length 5 needs 15 bytes, so a short or padded buffer fails.
    if (length < 0 || size_t(length) > kMaxMessString || size != 10 + size_t(length)) return false;
    message.value = RValue(std::string(reinterpret_cast<const char*>(data + 10), size_t(length)));
  } else {
    if (size != 14) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(data[6 + i]) << (8 * i);
    double real;
    std::memcpy(&real, &bits, 8);
    message.value = RValue(real);
  }
  // Kind and id are written only after every check has passed, so a failed decode leaves the
  // message untouched.
  message.kind = kind;
  message.id = id;
  return true;
}

CMessQueue::CMessQueue() : slots_(kSlots), read_(kSlots, 0) {}

bool CMessQueue::QueueMess(const TMess& message) {
  // Compaction runs only when the end is reached, and only reclaims read slots; 4000 unread
  // messages still fill it.
  if (count_ >= kCapacity) CompactMessQueue();
  if (count_ >= kCapacity) return false;
  slots_[count_] = message;
  read_[count_] = 0;
  ++count_;
  ++unread_;
  text_bytes_ += TextBytes(message.value);
  return true;
}

bool CMessQueue::TakeMess(int32_t filter, TMess& out) {
  for (int32_t i = head_; i < count_; ++i) {
    if (read_[i] || !Matches(slots_[i], filter)) continue;
    out = slots_[i];
    MarkRead(i);
    while (head_ < count_ && read_[head_]) ++head_;
    return true;
  }
  return false;
}

int32_t CMessQueue::CountQueuedMess(int32_t filter) const {
  int32_t n = 0;
  for (int32_t i = head_; i < count_; ++i)
    if (!read_[i] && Matches(slots_[i], filter)) ++n;
  return n;
}

void CMessQueue::DiscardQueuedMess(int32_t filter) {
  for (int32_t i = head_; i < count_; ++i)
    if (!read_[i] && Matches(slots_[i], filter)) MarkRead(i);
  CompactMessQueue();
}

// A read slot is never looked at again: its text goes now, so what the queue
// holds is what it counts.
void CMessQueue::MarkRead(int32_t slot) {
  read_[slot] = 1;
  --unread_;
  text_bytes_ -= TextBytes(slots_[slot].value);
  slots_[slot].value = RValue();
}

void CMessQueue::CompactMessQueue() {
  int32_t to = 0;
  for (int32_t i = head_; i < count_; ++i) {
    if (read_[i]) continue;
    // Unread messages keep their relative order, and their read flags are cleared at the new
    // position.
    if (to != i) slots_[to] = std::move(slots_[i]);
    read_[to] = 0;
    ++to;
  }
  // Dropped slots let go of their strings.
  for (int32_t i = to; i < count_; ++i) slots_[i] = TMess{};
  count_ = to;
  // After compaction every slot from 0 to count is unread, so scanning restarts at 0.
  head_ = 0;
}

bool RSharedTable::Reserve(int32_t index) {
  if (index < 0 || index > kMaxSharedIndex) return false;
  if (values.size() < size_t(index) + 1) values.resize(size_t(index) + 1);
  return true;
}

void RSharedTable::StoreSharedValue(int32_t index, const RValue& value) {
  if (!Reserve(index)) return;
  // The old entry's text is subtracted before the overwrite; replacing a 10-byte string with a
  // real lowers the total by 10.
  text_bytes = text_bytes - TextBytes(values[size_t(index)]) + TextBytes(value);
  values[size_t(index)] = value;
}

size_t RSharedTable::TextAt(int32_t index) const {
  return index >= 0 && size_t(index) < values.size() ? TextBytes(values[size_t(index)]) : 0;
}

RValue RSharedTable::At(int32_t index) const {
  // Out-of-range reads do not grow the table, unlike Reserve.
  if (index < 0 || size_t(index) >= values.size()) return RValue(0.0);
  return values[size_t(index)];
}
