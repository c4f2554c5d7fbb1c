// Record writers of the sprites, backgrounds, fonts, paths and sounds: each
// the exact inverse of its reader, for the section writers and the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/resources/sprite_mask.h"
#include "base/stream.h"
#include "tests/support/section_writers.h"

class TBitmap32;

void WriteImageRecord(CStream& s, const TBitmap32& bitmap);
void WriteMaskRecord(CStream& s, const TMask& mask);
// Writes frame_count frames and, when there are frames, one mask per frame
// when separate, else one; missing masks are written empty.
void WriteSpriteRecord(CStream& s, const CSprite& sprite);
void WriteBackgroundRecord(CStream& s, const CBackground& background);
void WriteFontRecord(CStream& s, const CFont& font);
void WritePathRecord(CStream& s, const CPath& path);
void WriteSoundRecord(CStream& s, const CSound& sound);

// The mask parameters a sprite file carries in place of masks.
struct WSpriteFileMask {
  int32_t shape = 0;
  int32_t tolerance = 0;
  bool separate = false;
  int32_t box_mode = 0;
  RBoundingBox box;
};

// Sprite and background files as the game loads them at run time: the magic
// 1234321 and one compressed block.
void WriteSpriteFile(CStream& s, const CSprite& sprite, const WSpriteFileMask& mask = {});
void WriteBackgroundFile(CStream& s, const CBackground& background);

// The common section shape: int32 version 800, count, then per entry a
// compressed block with the exists flag, the name and the record.
template <class T, class RecordWriter>
void WriteResourceSection(CStream& s, const std::vector<WEntry<T>>& entries, RecordWriter write_record) {
  s.WriteInteger(800);
  s.WriteInteger(int32_t(entries.size()));
  for (const WEntry<T>& e : entries) {
    CStream block;
    block.WriteBoolean(e.exists);
    if (e.exists) {
      block.WriteString(e.name);
      if (e.res) {
        write_record(block, *e.res);
      } else {
        T empty;
        write_record(block, empty);
      }
    }
    s.WriteCompressedStream(block);
  }
}
