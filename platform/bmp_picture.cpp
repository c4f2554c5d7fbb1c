/*
 * Decodes BMP bytes through SDL into an RPicture of 4-byte BGRA pixels with rows packed end to
 * end; ReadBitmap reads a presence flag and a compressed block from a stream and decodes that
 * block.
 */
#include "platform/bmp_picture.h"

#include <SDL.h>

#include <cstring>

#include "base/stream.h"

namespace platform {

bool DecodeBmpPicture(const uint8_t* data, size_t size, RPicture& out) {
  // The upper bound keeps the size within int for the cast below.
  if (!data || size < 26 || size > 0x7fffffff) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  if (!rw) return false;
  SDL_Surface* raw = SDL_LoadBMP_RW(rw, 1);
  if (!raw) return false;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_BGRA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return false;
  out.width = s->w;
  out.height = s->h;
  out.pixels.resize(size_t(s->w) * size_t(s->h) * 4);
  SDL_LockSurface(s);
  // Copied row by row because the surface pitch may exceed width*4; width 3 gives 12 output bytes
  // per row whatever the pitch.
  for (int y = 0; y < s->h; ++y)
    std::memcpy(out.pixels.data() + size_t(y) * size_t(s->w) * 4,
                static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch), size_t(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  // A BMP without an alpha channel converts with alpha 255; keep that.
  return true;
}

std::shared_ptr<RPicture> ReadBitmap(CStream& s) {
  if (!s.ReadBoolean()) return nullptr;
  std::unique_ptr<CStream> block = s.ReadCompressedStream();
  auto picture = std::make_shared<RPicture>();
  if (!DecodeBmpPicture(block->Data(), block->Size(), *picture)) return nullptr;
  return picture;
}

}  // namespace platform
