// Frames of the serial link: what the session protocol's messages become on
// a line of bytes. Each frame lies between two flag bytes; inside it, the
// flag, the escape byte and the two software flow-control bytes are escaped,
// so the line never carries them as data. The frame holds its kind, the
// sender's link number, a sequence number, the payload's length, the payload
// and a CRC-32 of all of these; a frame whose length or checksum does not fit
// is dropped and the reader waits for the next flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum class ESerialFrame : uint8_t {
  kQuick = 0,       // a message that may be lost
  kGuaranteed = 1,  // a message resent until acknowledged, delivered in order
  kAck = 2,         // every guaranteed frame before seq has arrived
};

struct RSerialFrame {
  ESerialFrame kind = ESerialFrame::kQuick;
  // kQuick, kGuaranteed: the sender's link number (new for every opened
  // link, so the other end knows when numbering starts again); kAck: the
  // link number of the frames acknowledged.
  uint32_t link = 0;
  uint32_t seq = 0;
  std::vector<uint8_t> payload;
};

// Longest payload a frame carries; longer frames are dropped unread.
constexpr size_t kMaxSerialPayload = size_t(64) << 10;

std::vector<uint8_t> EncodeSerialFrame(const RSerialFrame& frame);

// Takes the line's bytes as they come, in pieces of any size, and gives the
// whole frames they complete.
class CSerialFrameReader {
 public:
  void Feed(const uint8_t* bytes, size_t size, std::vector<RSerialFrame>& out);

 private:
  void EndFrame(std::vector<RSerialFrame>& out);

  std::vector<uint8_t> body_;
  bool escaped_ = false;
  bool overflow_ = false;  // the frame outgrew any valid one: skip to the next flag
};

}  // namespace platform
