// Fuzzes the sprite-file and background-file readers. The input is taken
// once as a whole file and once as the content of the compressed block
// behind a good magic, so the fuzzer reaches the records inside the block
// without having to find valid zlib streams.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/resources/background.h"
#include "core/resources/sprite.h"
#include "base/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> raw(data, data + size);
  CStream content(raw);
  CStream wrapped;
  wrapped.WriteInteger(1234321);
  wrapped.WriteCompressedStream(content, 1);
  const std::vector<uint8_t>& inside = wrapped.Bytes();
  for (const std::vector<uint8_t>* bytes : {&raw, &inside}) {
    CSprite sprite;
    sprite.LoadFromSpriteFileBytes(*bytes);
    CBackground background;
    background.LoadFromBackgroundFileBytes(*bytes);
  }
  return 0;
}
