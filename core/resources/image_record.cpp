#include "core/resources/image_record.h"

#include "base/stream.h"
#include "graphics/bitmap.h"

bool ReadImageRecord(CStream& s, TBitmap32& bitmap) {
  const size_t at = s.Position();
  const int32_t version = s.ReadInteger();
  s.SetPosition(at);
  if (bitmap.LoadFromStream(s)) return true;
  // Another version is the caller's to ignore; a record of the right version
  // that still fails holds sizes the data cannot back.
  if (version == 800) throw EStreamError("Image size exceeds the data");
  return false;
}
