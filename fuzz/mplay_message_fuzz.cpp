// Fuzzes what a multiplayer link receives: the first byte picks the reader
// (a user message, a control message of the session protocol, or the bytes
// of a serial line), the rest is the received data. A message either decodes
// into whole fields or is refused; a decoded control message writes back as
// the same bytes, and a decoded user message as a wire form that decodes to
// the same message; every frame read from a line writes back as a frame that
// reads as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "multiplayer/messages.h"
#include "platform/net/serial_frames.h"
#include "platform/net/session_protocol.h"

namespace {

void CheckUserMessage(const uint8_t* data, size_t size) {
  TMess message;
  if (!DecodeMess(data, size, message)) return;
  std::vector<uint8_t> again;
  if (EncodeMess(message, again) != size) abort();
  TMess back;
  if (!DecodeMess(again.data(), again.size(), back)) abort();
  if (back.kind != message.kind || back.id != message.id || back.value.IsString() != message.value.IsString())
    abort();
  if (back.value.IsString() ? back.value.Str() != message.value.Str()
                            : std::memcmp(&back.value.real, &message.value.real, 8) != 0)
    abort();
  // A queue of decoded messages keeps its bounds.
  CMessQueue queue;
  queue.QueueMess(message);
  TMess out;
  if (!queue.TakeMess(0, out) || queue.TakeMess(0, out)) abort();
  // What was read no longer counts as held text.
  if (queue.text_bytes() != 0) abort();
}

void CheckControl(const uint8_t* data, size_t size) {
  platform::RControl control;
  if (!platform::DecodeControl(data, size, control)) return;
  if (platform::EncodeControl(control) != std::vector<uint8_t>(data, data + size)) abort();
}

void CheckSerialLine(const uint8_t* data, size_t size) {
  platform::CSerialFrameReader reader;
  std::vector<platform::RSerialFrame> frames;
  reader.Feed(data, size, frames);
  for (const platform::RSerialFrame& frame : frames) {
    if (frame.payload.size() > platform::kMaxSerialPayload) abort();
    const std::vector<uint8_t> bytes = platform::EncodeSerialFrame(frame);
    platform::CSerialFrameReader again;
    std::vector<platform::RSerialFrame> back;
    again.Feed(bytes.data(), bytes.size(), back);
    if (back.size() != 1 || back[0].kind != frame.kind || back[0].link != frame.link || back[0].seq != frame.seq ||
        back[0].payload != frame.payload)
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: CheckUserMessage(data + 1, size - 1); break;
    case 1: CheckControl(data + 1, size - 1); break;
    default: CheckSerialLine(data + 1, size - 1); break;
  }
  return 0;
}
