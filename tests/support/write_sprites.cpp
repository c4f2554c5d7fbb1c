/*
 * Writes images, masks, sprite records and standalone sprite files. An image is its width and
 * height, then a byte count and 4 bytes per pixel when both sides are positive. WriteFrames
 * supplies exactly frame_count images to both the record and the file. The record then adds its
 * masks. The file instead carries mask settings and places its block, compressed, behind a marker.
 */
#include "core/resources/sprite.h"
#include "graphics/bitmap.h"
#include "tests/support/resource_writers.h"

void WriteImageRecord(CStream& s, const TBitmap32& bitmap) {
  s.WriteInteger(800);
  s.WriteInteger(bitmap.Width());
  s.WriteInteger(bitmap.Height());
  // An empty bitmap ends after its dimensions, with no byte count.
  if (bitmap.Width() < 1 || bitmap.Height() < 1) return;
  size_t count = size_t(bitmap.Width()) * size_t(bitmap.Height());
  std::vector<uint8_t> bytes(count * 4);
  const uint32_t* px = bitmap.Pixels();
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) bytes[i * 4 + size_t(k)] = uint8_t(px[i] >> (8 * k));
  s.WriteInteger(int32_t(bytes.size()));
  s.WriteBytes(bytes.data(), bytes.size());
}

void WriteMaskRecord(CStream& s, const TMask& mask) {
  s.WriteInteger(800);
  s.WriteInteger(mask.width);
  s.WriteInteger(mask.height);
  // The bounding box is written in the order left, right, bottom, top.
  s.WriteInteger(mask.bbox.left);
  s.WriteInteger(mask.bbox.right);
  s.WriteInteger(mask.bbox.bottom);
  s.WriteInteger(mask.bbox.top);
  // One boolean is written per mask pixel, row by row from the top.
  for (int32_t y = 0; y < mask.height; ++y)
    for (int32_t x = 0; x < mask.width; ++x) s.WriteBoolean(mask.Bit(x, y));
}

static void WriteFrames(CStream& s, const CSprite& sprite) {
  s.WriteInteger(sprite.frame_count);
  for (int32_t i = 0; i < sprite.frame_count; ++i) {
    // Frames past the end of the vector, or null ones, become empty images, so frame_count images
    // are written.
    if (size_t(i) < sprite.frames.size() && sprite.frames[size_t(i)])
      WriteImageRecord(s, *sprite.frames[size_t(i)]);
    else
      WriteImageRecord(s, TBitmap32());
  }
}

void WriteSpriteRecord(CStream& s, const CSprite& sprite) {
  s.WriteInteger(800);
  s.WriteInteger(sprite.xorigin);
  s.WriteInteger(sprite.yorigin);
  WriteFrames(s, sprite);
  s.WriteBoolean(sprite.separate_masks);
  // With no frames, nothing follows the separate-masks flag.
  if (sprite.frame_count < 1) return;
  // One shared mask unless separate_masks is set: 3 frames with separate masks write 3 masks, and
  // otherwise 1.
  int32_t mask_count = sprite.separate_masks ? sprite.frame_count : 1;
  for (int32_t i = 0; i < mask_count; ++i) {
    if (size_t(i) < sprite.masks.size() && sprite.masks[size_t(i)])
      WriteMaskRecord(s, *sprite.masks[size_t(i)]);
    else
      WriteMaskRecord(s, TMask());
  }
}

void WriteSpriteFile(CStream& s, const CSprite& sprite, const WSpriteFileMask& mask) {
  CStream block;
  block.WriteInteger(800);
  block.WriteInteger(sprite.xorigin);
  block.WriteInteger(sprite.yorigin);
  WriteFrames(block, sprite);
  block.WriteInteger(mask.shape);
  block.WriteInteger(mask.tolerance);
  block.WriteBoolean(mask.separate);
  block.WriteInteger(mask.box_mode);
  block.WriteInteger(mask.box.left);
  block.WriteInteger(mask.box.right);
  block.WriteInteger(mask.box.bottom);
  block.WriteInteger(mask.box.top);
  // The marker is written uncompressed, ahead of the compressed block.
  s.WriteInteger(1234321);
  s.WriteCompressedStream(block);
}

void WriteSpritesSection(CStream& s, const std::vector<WEntry<CSprite>>& sprites) {
  WriteResourceSection(s, sprites, WriteSpriteRecord);
}
