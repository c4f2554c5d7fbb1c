// Fuzzes the image readers: every format through DecodeImage, all GIF frames,
// the game-data image record of TBitmap32, and the loaders a running game
// calls on image files (sprite strips and GIF animations with the load
// options, backgrounds), fed the input as a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/stream.h"
#include "core/resources/background.h"
#include "core/resources/sprite.h"
#include "graphics/bitmap.h"
#include "platform/images/image_decode.h"

namespace {

// One scratch file per fuzzing process, named for the extension the loader
// dispatches on.
std::string ScratchFile(const char* extension) {
  return "/tmp/image_fuzz_" + std::to_string(getpid()) + extension;
}

bool WriteScratch(const std::string& file, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// The input as the file a game names: cut into a frame count taken from its
// last byte (absurd counts included), with both load options.
void LoadAsGameFiles(const uint8_t* data, size_t size) {
  const int32_t frames = size > 0 ? int32_t(data[size - 1]) * 977 - 3 : 1;
  const bool options = size > 1 && (data[size - 2] & 1);
  for (const char* extension : {".png", ".gif"}) {
    const std::string file = ScratchFile(extension);
    if (!WriteScratch(file, data, size)) continue;
    CSprite sprite;
    sprite.LoadFromImageFile(file, frames, options, !options, 1, 2);
    CBackground background;
    background.LoadFromImageFile(file, options, options);
    std::remove(file.c_str());
  }
}

}  // namespace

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
  LoadAsGameFiles(data, size);
  return 0;
}
