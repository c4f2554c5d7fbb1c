// Fuzzes the image readers: every format through DecodeImage, all GIF frames,
// and the game-data image record of TBitmap32.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/stream.h"
#include "graphics/bitmap.h"
#include "platform/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::RDecodedImage image;
  if (platform::DecodeImage(data, size, image)) {
    TBitmap32 bitmap;
    bitmap.AssignGraphic(&image);
  }
  std::vector<platform::RDecodedImage> frames;
  platform::DecodeGifFrames(data, size, 0xFF408000u, frames);
  CStream stream(std::vector<uint8_t>(data, data + size));
  TBitmap32 record;
  record.LoadFromStream(stream);
  return 0;
}
