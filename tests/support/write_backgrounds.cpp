/*
 * Writes a background in two shapes: a record for the backgrounds section, and a standalone file
 * whose compressed block follows a marker integer. An absent image is written as an empty bitmap,
 * so the image record is present in both shapes.
 */
#include "core/resources/background.h"
#include "graphics/bitmap.h"
#include "tests/support/resource_writers.h"

void WriteBackgroundRecord(CStream& s, const CBackground& background) {
  s.WriteInteger(710);
  WriteImageRecord(s, background.image ? *background.image : TBitmap32());
}

void WriteBackgroundFile(CStream& s, const CBackground& background) {
  CStream block;
  block.WriteInteger(710);
  // A flag and six integers the runner skips.
  block.WriteBoolean(false);
  for (int i = 0; i < 6; ++i) block.WriteInteger(0);
  WriteImageRecord(block, background.image ? *background.image : TBitmap32());
  // The marker is written uncompressed, ahead of the compressed block.
  s.WriteInteger(1234321);
  s.WriteCompressedStream(block);
}

void WriteBackgroundsSection(CStream& s, const std::vector<WEntry<CBackground>>& backgrounds) {
  WriteResourceSection(s, backgrounds, WriteBackgroundRecord);
}
