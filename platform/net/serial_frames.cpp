/*
 * Turns frames into bytes for the serial line and line bytes back into frames. EncodeSerialFrame
 * writes kind, link, seq and payload length little-endian, then the payload and a CRC-32 over all
 * of those, and escapes the result between two flag bytes. CSerialFrameReader keeps a partly read,
 * already unescaped body across Feed calls, so input may be split anywhere. Each flag byte hands
 * that body to EndFrame, which checks size, kind, length and checksum before producing a frame,
 * and resets the reader either way.
 */
#include "platform/net/serial_frames.h"

#include <zlib.h>

namespace platform {

namespace {

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
// kind, link, seq, length before the payload; the checksum after it.
constexpr size_t kHeaderSize = 1 + 4 + 4 + 4;
constexpr size_t kChecksumSize = 4;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Least significant byte first: 0x01020304 is pushed as 04 03 02 01, the order GetU32 reads
  // back.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Checksum(const uint8_t* bytes, size_t size) {
  return uint32_t(crc32(crc32(0, nullptr, 0), bytes, uInt(size)));
}

bool NeedsEscape(uint8_t b) { return b == kFlag || b == kEscape || b == kXon || b == kXoff; }

}  // namespace

std::vector<uint8_t> EncodeSerialFrame(const RSerialFrame& frame) {
  std::vector<uint8_t> body;
  body.reserve(kHeaderSize + frame.payload.size() + kChecksumSize);
  body.push_back(uint8_t(frame.kind));
  PutU32(body, frame.link);
  PutU32(body, frame.seq);
  PutU32(body, uint32_t(frame.payload.size()));
  body.insert(body.end(), frame.payload.begin(), frame.payload.end());
  PutU32(body, Checksum(body.data(), body.size()));
  std::vector<uint8_t> out;
  // An estimate for the escapes; more escaped bytes only make the vector grow.
  out.reserve(body.size() + body.size() / 8 + 2);
  out.push_back(kFlag);
  for (uint8_t b : body) {
    if (NeedsEscape(b)) {
      out.push_back(kEscape);
      // XOR with 0x20 moves the byte off the reserved values; for example, 0x7E goes out as 0x7D
      // 0x5E, and the reader's XOR restores it.
      out.push_back(b ^ 0x20);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(kFlag);
  return out;
}

void CSerialFrameReader::Feed(const uint8_t* bytes, size_t size, std::vector<RSerialFrame>& out) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = bytes[i];
    // A flag both closes a frame and opens the next, so back-to-back flags give an empty body that
    // EndFrame drops as too short.
    if (b == kFlag) {
      EndFrame(out);
      continue;
    }
    if (overflow_) continue;
    if (b == kEscape) {
      escaped_ = true;
      continue;
    }
    body_.push_back(escaped_ ? b ^ 0x20 : b);
    escaped_ = false;
    // The limit is 13 + 65536 + 4 = 65553 bytes; past it the body is discarded until the next
    // flag.
    if (body_.size() > kHeaderSize + kMaxSerialPayload + kChecksumSize) {
      overflow_ = true;
      body_.clear();
    }
  }
}

void CSerialFrameReader::EndFrame(std::vector<RSerialFrame>& out) {
  // A set escaped_ means the frame ended right after an escape byte, so its last byte is missing.
  const bool whole = !overflow_ && !escaped_ && body_.size() >= kHeaderSize + kChecksumSize;
  std::vector<uint8_t> body;
  body.swap(body_);
  overflow_ = false;
  escaped_ = false;
  if (!whole) return;
  const uint8_t kind = body[0];
  // The length sits after the 1-byte kind, the 4-byte link and the 4-byte seq.
  const size_t length = GetU32(&body[9]);
  if (kind > uint8_t(ESerialFrame::kAck) || length != body.size() - kHeaderSize - kChecksumSize) return;
  const size_t checked = body.size() - kChecksumSize;
  if (GetU32(&body[checked]) != Checksum(body.data(), checked)) return;
  RSerialFrame frame;
  frame.kind = ESerialFrame(kind);
  frame.link = GetU32(&body[1]);
  frame.seq = GetU32(&body[5]);
  frame.payload.assign(body.begin() + kHeaderSize, body.begin() + ptrdiff_t(checked));
  out.push_back(std::move(frame));
}

}  // namespace platform
