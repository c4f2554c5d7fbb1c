/*
 * Keeps a sprite's frames, its collision masks (one per frame or one for all) and a bounding box
 * derived from them. Both LoadFromStream and BuildMasks end a successful run in
 * ComputeBoundingBox, and each frame lookup goes through SelectFrame's wrap-around.
 */
#include "core/sprite_class.h"

#include <algorithm>

#include "core/image_record.h"
#include "core/support_stream.h"
#include "graphics/bm32_bitmap.h"

namespace {

// The only sprite record version LoadFromStream accepts.
constexpr int32_t kSpriteVersion = 800;
// The smallest image record: version, width and height.
constexpr uint64_t kMinImageRecord = 12;
// The smallest mask record: a version other than 800 stands alone.
constexpr uint64_t kMinMaskRecord = 4;

}  // namespace

CSprite::CSprite() = default;
CSprite::~CSprite() = default;

void CSprite::Clear() {
  frames.clear();
  textures.clear();
  masks.clear();
  frame_count = 0;
  xorigin = yorigin = 0;
  bbox = RBoundingBox{};
  separate_masks = false;
}

int32_t CSprite::GetWidth() const { return frame_count > 0 ? frames[0]->Width() : 1; }
int32_t CSprite::GetHeight() const { return frame_count > 0 ? frames[0]->Height() : 1; }

// The % operator keeps the sign of the index, so a negative remainder is shifted up: with 4
// frames, index 9 gives 1 and index -1 gives -1, then 3.
int32_t CSprite::SelectFrame(int32_t index) const {
  if (frame_count <= 0) return -1;
  int32_t i = index % frame_count;
  return i < 0 ? i + frame_count : i;
}

const TMask* CSprite::MaskForFrame(int32_t index) const {
  int32_t i = SelectFrame(index);
  if (i < 0) return nullptr;
  // Without separate masks every frame maps to mask 0; a mask list shorter than that answers null.
  size_t m = separate_masks ? size_t(i) : 0;
  return m < masks.size() ? masks[m].get() : nullptr;
}

bool CSprite::LoadFromStream(CStream& s) {
  Clear();
  try {
    if (s.ReadInteger() != kSpriteVersion) return false;
    xorigin = s.ReadInteger();
    yorigin = s.ReadInteger();
    int32_t n = s.ReadInteger();
    // Each frame needs at least kMinImageRecord bytes, so a count the remaining data cannot hold
    // is refused before reserve: 9 frames need 108 bytes, and with 100 left the load fails.
    if (n < 0 || uint64_t(n) * kMinImageRecord > s.Remaining()) return false;
    frames.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      frames.push_back(std::make_unique<TBitmap32>());
      // A frame of another record version stays empty and reading goes on.
      ReadImageRecord(s, *frames.back());
    }
    frame_count = n;
    // No textures exist yet, so every frame starts at -1.
    textures.assign(size_t(n), -1);
    separate_masks = s.ReadBoolean();
    // A sprite without frames reads no mask record at all.
    if (n >= 1) {
      int32_t mask_count = separate_masks ? n : 1;
      if (uint64_t(mask_count) * kMinMaskRecord > s.Remaining()) return false;
      for (int32_t i = 0; i < mask_count; ++i) {
        masks.push_back(std::make_unique<TMask>());
        masks.back()->LoadFromStream(s);
      }
    }
  } catch (const EStreamError&) {
    return false;
  }
  ComputeBoundingBox();
  return true;
}

void CSprite::FreeMasks() { masks.clear(); }

void CSprite::BuildMasks(bool separate, int32_t box_mode, const RBoundingBox& rect, int32_t shape,
                         int32_t tolerance) {
  FreeMasks();
  separate_masks = separate;
  if (frame_count <= 0) {
    bbox = RBoundingBox{};
    return;
  }
  if (separate) {
    for (auto& f : frames)
      masks.push_back(std::make_unique<TMask>(TMask::CreateFromBitmap(f.get(), box_mode, rect, shape, tolerance)));
  } else {
    masks.push_back(
        std::make_unique<TMask>(TMask::CreateFromBitmap(frames[0].get(), box_mode, rect, shape, tolerance)));
    for (size_t i = 1; i < frames.size(); ++i)
      masks[0]->MergeBitmap(frames[i].get(), box_mode, rect, shape, tolerance);
  }
  ComputeBoundingBox();
}

void CSprite::ComputeBoundingBox() {
  if (frame_count <= 0 || masks.empty()) {
    bbox = RBoundingBox{};
    return;
  }
  if (!separate_masks) {
    bbox = masks[0]->bbox;
    return;
  }
  // Left and top start at the far edge and right and bottom at 0, so min and max leave the union
  // of the mask boxes: masks spanning 2..5 and 4..9 give 2..9.
  bbox = {GetWidth() - 1, GetHeight() - 1, 0, 0};
  for (auto& m : masks) {
    bbox.left = std::min(bbox.left, m->bbox.left);
    bbox.top = std::min(bbox.top, m->bbox.top);
    bbox.right = std::max(bbox.right, m->bbox.right);
    bbox.bottom = std::max(bbox.bottom, m->bbox.bottom);
  }
}
