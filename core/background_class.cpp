#include "core/background_class.h"

#include "core/image_record.h"
#include "core/support_stream.h"
#include "graphics/bm32_bitmap.h"

CBackground::CBackground() : image(std::make_unique<TBitmap32>()) {}
CBackground::~CBackground() = default;

void CBackground::Clear() {
  image->Clear();
  texture = -1;
}

int32_t CBackground::GetWidth() const { return image->Width(); }
int32_t CBackground::GetHeight() const { return image->Height(); }

bool CBackground::LoadFromStream(CStream& s) {
  Clear();
  try {
    if (s.ReadInteger() != 710) return false;
    // An image record of another version leaves the image empty; the
    // background still counts as read.
    ReadImageRecord(s, *image);
  } catch (const EStreamError&) {
    image->Clear();
    return false;
  }
  return true;
}
