// Feeds arbitrary bytes to the sprite, background, font, path and sound record
// readers (the first byte picks one) and to the sprite section reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/background.h"
#include "core/font.h"
#include "core/path.h"
#include "core/sound.h"
#include "core/sprite.h"
#include "core/sprite_table.h"
#include "base/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CStream s(std::vector<uint8_t>(data + 1, data + size));
  switch (data[0] % 6) {
    case 0: {
      CSprite r;
      r.LoadFromStream(s);
      break;
    }
    case 1: {
      CBackground r;
      r.LoadFromStream(s);
      break;
    }
    case 2: {
      CFont r;
      r.LoadFromStream(s);
      break;
    }
    case 3: {
      CPath r;
      r.LoadFromStream(s);
      break;
    }
    case 4: {
      CSound r;
      r.LoadFromStream(s);
      break;
    }
    default:
      LoadSprites(s);
      FreeAllSprites();
      break;
  }
  return 0;
}
