#include "platform/images/bmp_picture.h"

#include <SDL.h>

#include <cstring>

#include "base/stream.h"
#include "platform/images/image_decode.h"

namespace platform {

namespace {

// Little-endian fields of the file header, the 32-bit ones signed.
int64_t Le32At(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
int64_t Le16At(const uint8_t* p) { return int64_t(p[0]) | int64_t(p[1]) << 8; }

// The most pixels one byte of a BMP can stand for: a run-length packet of
// two bytes repeats at most 255 pixels.
constexpr int64_t kMaxPixelsPerByte = 128;

// Whether the size the file's header claims can be decoded from this many
// bytes. The decoder allocates the whole picture from the header alone, so a
// few bytes must not claim gigabytes.
bool HeaderSizeFits(const uint8_t* data, size_t size) {
  if (data[0] != 'B' || data[1] != 'M') return false;
  const bool core_header = Le32At(data + 14) == 12;  // the old form: 16-bit sizes
  const int64_t w = core_header ? Le16At(data + 18) : Le32At(data + 18);
  const int64_t h = core_header ? Le16At(data + 20) : Le32At(data + 22);
  const int64_t rows = h < 0 ? -h : h;  // negative: rows from the top
  return ImageSizeAllowed(w, rows) && w * rows <= int64_t(size) * kMaxPixelsPerByte;
}

}  // namespace

bool DecodeBmpPicture(const uint8_t* data, size_t size, RPicture& out) {
  if (!data || size < 26 || size > 0x7fffffff || !HeaderSizeFits(data, size)) return false;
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
