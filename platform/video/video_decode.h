// Video files for splashes: the picture frame by frame as ARGB pixels, and
// the sound track as one bounded decode at the device's rate. Files that are
// damaged, truncated or not video fail cleanly; memory stays bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform {

// One picture of a video: pixels 0xAARRGGBB row by row from the top, and
// when it is to show, in seconds from the start.
struct RVideoFrame {
  int width = 0;
  int height = 0;
  double time = 0;
  std::vector<uint32_t> pixels;
};

// Largest picture taken, in pixels; bigger videos are refused.
constexpr int64_t kMaxVideoPixels = int64_t(4096) * 4096;
// Longest sound track decoded; a longer one is cut at this length.
constexpr int kMaxVideoSoundSeconds = 180;

class CVideoDecoder {
 public:
  CVideoDecoder();
  ~CVideoDecoder();
  CVideoDecoder(const CVideoDecoder&) = delete;
  CVideoDecoder& operator=(const CVideoDecoder&) = delete;

  // Opens the file's first picture stream; false (and closed) when the file
  // cannot be read, holds no picture or its picture has no size.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  int Width() const;
  int Height() const;
  // Decodes the next picture; false at the end of the stream or where the
  // rest of the file is damaged.
  bool NextFrame(RVideoFrame& frame);
  // Back to the first picture; false when the file cannot seek.
  bool Rewind();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Decodes the file's first sound stream to stereo floats at kAudioRate, at
// most kMaxVideoSoundSeconds of it; false when there is none or it cannot be
// decoded at all.
bool DecodeVideoSound(const std::string& path, RPcmSound& out);

}  // namespace platform
