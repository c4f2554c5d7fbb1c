/*
 * Builds, copies and draws sprites from frame bitmaps that come from a game-data record, an image
 * strip, a GIF, a sprite file or platform bitmaps. LoadFromImageFile, the sprite-file loader and
 * the bitmap loaders finish by making one texture per frame and rebuilding the masks, and the
 * masks then set the bounding box. The game-data record instead reads its masks ready-made and
 * leaves every texture id at -1. Frame indices from callers go through SelectFrame, which wraps
 * them onto the frames, before a texture or mask is picked. Whenever the frames change,
 * MakeTextures and BuildMasks replace every texture and mask, so the three vectors stay in step.
 */
#include "core/resources/sprite.h"

#include <algorithm>
#include <cmath>

#include "core/resources/image_record.h"
#include "core/world/sprite_collision.h"
#include "core/resources/sprite_file.h"
#include "base/stream.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_effects.h"
#include "graphics/bitmap_export.h"
#include "graphics/textures.h"
#include "platform/files/file_ops.h"
#include "platform/images/image_decode.h"
#include "platform/files/path_translate.h"

namespace {

constexpr int32_t kSpriteVersion = 800;
// The smallest image record: version, width and height.
constexpr uint64_t kMinImageRecord = 12;
// The smallest mask record: a version other than 800 stands alone.
constexpr uint64_t kMinMaskRecord = 4;
// The colour under the transparent parts of GIF frames (Windows colour
// 0x008040: red 0x40, green 0x80, blue 0), opaque.
constexpr uint32_t kGifFillPixel = 0xFF408000u;
// The most frames a strip may be cut into beyond its width in columns
// (the frames past the columns are empty).
constexpr int32_t kMaxEmptyStripFrames = 10000;

// Drawing and collision take angles in degrees; the texture routines are handed radians.
double Radians(double degrees) { return degrees * M_PI / 180.0; }

// Only the last four characters count, lower-cased, so "a.GIF" matches and a name shorter than
// four characters never does.
bool HasGifExtension(const std::string& file) {
  if (file.size() < 4) return false;
  std::string ext = file.substr(file.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".gif";
}

bool HasPixels(const TBitmap32* frame) { return frame != nullptr && !frame->Empty(); }

// A frame without pixels (a sprite file may hold one) gets an empty mask
// whose box encloses nothing: building from the frame would look at pixels of
// the box it finds for an empty image, (-1, -1, 0, 0).
TMask MaskOfFrame(const TBitmap32* frame, int32_t box_mode, const RBoundingBox& rect, int32_t shape,
                  int32_t tolerance) {
  // Both empty frames and null pointers fall to the hand-made empty mask below.
  if (HasPixels(frame)) return TMask::CreateFromBitmap(frame, box_mode, rect, shape, tolerance);
  TMask empty;
  empty.bbox = {0, 0, -1, -1};
  return empty;
}

}  // namespace

void ApplyLoadEffects(TBitmap32& image, bool remove_back, bool smooth) {
  if (remove_back) MakeCornerColorTransparent(&image, 0);
  if (smooth) SmoothTransparentEdges(&image);
  if (remove_back) BleedIntoTransparentPixels(&image);
}

CSprite::CSprite() = default;
// Texture ids belong to the graphics layer and are given back here; the frames, masks and vectors
// free themselves.
CSprite::~CSprite() { FreeTextures(); }

// FreeTextures only resets the ids to -1; the clear that follows empties the vector as well.
void CSprite::Clear() {
  FreeTextures();
  frames.clear();
  textures.clear();
  masks.clear();
  frame_count = 0;
  xorigin = yorigin = 0;
  bbox = RBoundingBox{};
  separate_masks = false;
}

void CSprite::Assign(const CSprite& other) {
  // Without this guard, Clear would empty the source before the copy reads it.
  if (&other == this) return;
  Clear();
  bbox = other.bbox;
  xorigin = other.xorigin;
  yorigin = other.yorigin;
  separate_masks = other.separate_masks;
  for (int32_t i = 0; i < other.frame_count; ++i) {
    // A frame_count larger than the other's frames vector gets empty bitmaps for the missing
    // slots, so this sprite always has exactly frame_count frames.
    const TBitmap32* f = size_t(i) < other.frames.size() ? other.frames[size_t(i)].get() : nullptr;
    frames.push_back(f ? TBitmap32::CreateCopy(f) : TBitmap32::Create());
  }
  frame_count = other.frame_count;
  // Null masks are skipped, so the copy may hold fewer masks than the source.
  for (const auto& m : other.masks)
    if (m) masks.push_back(std::make_unique<TMask>(*m));
  MakeTextures();
}

// frames[0] is read through its pointer, so a non-empty frames vector needs a real frame 0.
int32_t CSprite::GetWidth() const { return frame_count > 0 && !frames.empty() ? frames[0]->Width() : 1; }
int32_t CSprite::GetHeight() const { return frame_count > 0 && !frames.empty() ? frames[0]->Height() : 1; }

int32_t CSprite::SelectFrame(int32_t index) const {
  if (frame_count <= 0) return -1;
  // Most indices name a frame already; they skip the division.
  if (uint32_t(index) < uint32_t(frame_count)) return index;
  // With 4 frames, index 6 gives 6 % 4 = 2, and index -1 gives -1 % 4 = -1, raised to 3, the last
  // frame.
  int32_t i = index % frame_count;
  return i < 0 ? i + frame_count : i;
}

const TMask* CSprite::MaskForFrame(int32_t index) const {
  int32_t i = SelectFrame(index);
  if (i < 0) return nullptr;
  // Without separate masks, every index uses mask 0, for example index 7 on a 10-frame sprite.
  size_t m = separate_masks ? size_t(i) : 0;
  return m < masks.size() ? masks[m].get() : nullptr;
}

int32_t CSprite::GetTexture(int32_t index) const {
  const int32_t i = SelectFrame(index);
  // Textures may be fewer than frames, and a frame beyond them gives -1 just like a missing
  // texture.
  if (i < 0 || size_t(i) >= textures.size()) return -1;
  return textures[size_t(i)];
}

// Unlike the drawing calls, these take exact frame numbers with no wrapping, so -1 or frame_count
// gives nothing.
std::unique_ptr<TPlatformBitmap> CSprite::GetFrameTBitmap(int32_t i) const {
  if (i < 0 || i >= frame_count || size_t(i) >= frames.size()) return nullptr;
  return ConvertBitmap32ToBitmap(*frames[size_t(i)]);
}

std::unique_ptr<TBitmap32> CSprite::GetFrameBitmap32(int32_t i) const {
  if (i < 0 || i >= frame_count || size_t(i) >= frames.size()) return nullptr;
  return TBitmap32::CreateCopy(frames[size_t(i)].get());
}

void CSprite::GetFrameAlphaBox(int32_t i, RBoundingBox& box) const {
  // The box is reset first so that an out-of-range index returns the default box; 0 is the alpha
  // threshold.
  box = RBoundingBox{};
  if (i < 0 || i >= frame_count || size_t(i) >= frames.size()) return;
  GetAlphaBoundingBox(*frames[size_t(i)], 0, box.left, box.top, box.right, box.bottom);
}

bool CSprite::LoadFromStream(CStream& s) {
  Clear();
  try {
    // Clear has already run, so a wrong version leaves an empty sprite.
    if (s.ReadInteger() != kSpriteVersion) return false;
    xorigin = s.ReadInteger();
    yorigin = s.ReadInteger();
    int32_t n = s.ReadInteger();
    // Each image record takes at least 12 bytes, so a count such as 1,000,000 needs 12,000,000
    // bytes left before anything is reserved.
    if (n < 0 || uint64_t(n) * kMinImageRecord > s.Remaining()) return false;
    frames.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      frames.push_back(std::make_unique<TBitmap32>());
      // A frame of another record version stays empty and reading goes on.
      ReadImageRecord(s, *frames.back());
    }
    frame_count = n;
    // No texture is made here; every slot waits at -1 until MakeTextures.
    textures.assign(size_t(n), -1);
    separate_masks = s.ReadBoolean();
    // The separate flag is read even for zero frames, but masks follow only when there is at least
    // one frame.
    if (n >= 1) {
      int32_t mask_count = separate_masks ? n : 1;
      // The same bound as for the frames: each mask record is at least 4 bytes.
      if (uint64_t(mask_count) * kMinMaskRecord > s.Remaining()) return false;
      for (int32_t i = 0; i < mask_count; ++i) {
        masks.push_back(std::make_unique<TMask>());
        masks.back()->LoadFromStream(s);
      }
    }
  } catch (const EStreamError&) {
    return false;
  }
  // Reached only when the whole record was read; the box comes from the masks that were just
  // loaded.
  ComputeBoundingBox();
  return true;
}

bool CSprite::LoadFromImageFile(const std::string& file, int32_t frame_count_wanted, bool remove_back, bool smooth,
                                int32_t x_origin, int32_t y_origin) {
  if (!platform::PathExists(platform::NativePath(file))) return false;
  // The strip loader clears the sprite before reading, whereas the GIF loader clears only after
  // decoding succeeds, so a bad GIF leaves the old sprite in place.
  const bool ok = HasGifExtension(file) ? LoadFromGIFFile(file, remove_back, smooth)
                                        : LoadFromStripFile(file, frame_count_wanted, remove_back, smooth);
  if (!ok) return false;
  // The origin is set only after a successful load, because both loaders clear or replace the
  // sprite.
  xorigin = x_origin;
  yorigin = y_origin;
  MakeTextures();
  BuildDefaultMasks(false);
  return true;
}

bool CSprite::LoadFromStripFile(const std::string& file, int32_t frame_count_wanted, bool remove_back,
                                bool smooth) {
  Clear();
  TBitmap32 image;
  if (!image.LoadFromFile(file)) return false;
  // Counts below 1 are treated as one frame.
  const int32_t n = frame_count_wanted < 1 ? 1 : frame_count_wanted;
  // Columns beyond n whole frames are dropped. More frames than columns
  // gives empty frames; a count far beyond anything a strip could hold is
  // refused like an unreadable file, so a count from the game cannot
  // allocate without bound.
  if (n > std::max(image.Width(), kMaxEmptyStripFrames)) return false;
  // For a 100-pixel-wide strip cut into 3 frames, fw is 33 and column 99 is dropped; 200 frames
  // give fw 0, that is, empty frames; 20000 frames exceed max(100, 10000) and are refused.
  const int32_t fw = image.Width() / n;
  frames.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    auto frame = TBitmap32::CreateSized(fw, image.Height());
    frame->DrawPart(0, 0, &image, i * fw, 0, fw, image.Height(), bm32_copy);
    ApplyLoadEffects(*frame, remove_back, smooth);
    frames.push_back(std::move(frame));
  }
  frame_count = n;
  textures.assign(size_t(n), -1);
  return true;
}

bool CSprite::LoadFromGIFFile(const std::string& file, bool remove_back, bool smooth) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(platform::NativePath(file), bytes)) return false;
  std::vector<platform::RDecodedImage> pictures;
  if (!platform::DecodeGifFrames(bytes.data(), bytes.size(), kGifFillPixel, pictures)) return false;
  Clear();
  for (const platform::RDecodedImage& p : pictures) {
    auto frame = TBitmap32::CreateSized(p.width, p.height);
    // Each frame is the picture drawn over the fill colour: fully opaque.
    const uint8_t* src = p.pixels.data();
    // Byte 2 of each decoded pixel goes to bits 16 to 23, byte 1 to bits 8 to 15 and byte 0 to
    // bits 0 to 7, with alpha forced to 0xFF.
    for (int64_t i = 0; i < int64_t(p.width) * p.height; ++i, src += 4)
      frame->Pixels()[i] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
    ApplyLoadEffects(*frame, remove_back, smooth);
    frames.push_back(std::move(frame));
  }
  frame_count = int32_t(frames.size());
  textures.assign(frames.size(), -1);
  return true;
}

bool CSprite::LoadFromSpriteFile(const std::string& file) {
  const std::string path = platform::NativePath(file);
  if (!platform::PathExists(path)) return false;
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  return LoadFromSpriteFileBytes(bytes);
}

bool CSprite::LoadFromSpriteFileBytes(const std::vector<uint8_t>& bytes) {
  RSpriteFileContent content;
  const EResourceFileResult r = ReadSpriteFile(bytes, content);
  // kUnread leaves the sprite untouched, as the header states.
  if (r == EResourceFileResult::kUnread) return false;
  // From here on the sprite is cleared whatever follows.
  Clear();
  if (r != EResourceFileResult::kOk) return false;
  xorigin = content.xorigin;
  yorigin = content.yorigin;
  for (auto& f : content.frames) {
    // Sprite-file frames get only the colour bleeding, not the remove-back or smooth steps.
    BleedIntoTransparentPixels(f.get());
    frames.push_back(std::move(f));
  }
  frame_count = int32_t(frames.size());
  textures.assign(frames.size(), -1);
  MakeTextures();
  // Unlike the other loaders, these masks use the box mode, box, shape and tolerance stored in the
  // file.
  BuildMasks(content.separate_masks, content.box_mode, content.box, content.shape, content.tolerance);
  return true;
}

void CSprite::LoadFromBitmap(const TPlatformBitmap* bitmap, bool remove_back, bool smooth, int32_t x_origin,
                             int32_t y_origin) {
  Clear();
  // A null bitmap still yields one frame, an empty one, so frame_count is always 1 afterwards.
  auto frame = bitmap ? TBitmap32::CreateFromBitmap(bitmap) : TBitmap32::Create();
  ApplyLoadEffects(*frame, remove_back, smooth);
  frames.push_back(std::move(frame));
  frame_count = 1;
  textures.assign(1, -1);
  xorigin = x_origin;
  yorigin = y_origin;
  MakeTextures();
  BuildDefaultMasks(false);
}

void CSprite::AddFrameFromBitmap(const TPlatformBitmap* bitmap, bool remove_back, bool smooth) {
  auto frame = bitmap ? TBitmap32::CreateFromBitmap(bitmap) : TBitmap32::Create();
  ApplyLoadEffects(*frame, remove_back, smooth);
  frames.push_back(std::move(frame));
  // frame_count is updated before the resample, so that for a first frame GetWidth reports that
  // frame's own size and the resample leaves it unchanged.
  frame_count = int32_t(frames.size());
  // Resampled to the size of frame 0 (nothing when it is frame 0 itself).
  frames.back()->Stretch(GetWidth(), GetHeight(), 1);
  // Every texture and mask is rebuilt, not only those of the new frame; the existing
  // separate-masks setting is kept.
  MakeTextures();
  BuildDefaultMasks(separate_masks);
}

void CSprite::Merge(const CSprite& other) {
  // The size is taken before the frames grow; a sprite without frames takes
  // the size of the first merged frame.
  const bool empty = frame_count <= 0 || frames.empty();
  // If this sprite has 32×32 frames, every merged frame is resampled to 32×32; an empty sprite
  // instead takes the size of the other's frame 0.
  const int32_t w = empty ? other.GetWidth() : GetWidth(), h = empty ? other.GetHeight() : GetHeight();
  // The copies are collected first and appended afterwards, so merging a sprite with itself reads
  // only its original frames.
  std::vector<std::unique_ptr<TBitmap32>> added;
  for (int32_t i = 0; i < other.frame_count && size_t(i) < other.frames.size(); ++i) {
    auto copy = TBitmap32::CreateCopy(other.frames[size_t(i)].get());
    copy->Stretch(w, h, 1);
    added.push_back(std::move(copy));
  }
  for (auto& f : added) frames.push_back(std::move(f));
  frame_count = int32_t(frames.size());
  MakeTextures();
  BuildDefaultMasks(separate_masks);
}

void CSprite::SetAlphaFromSprite(const CSprite& other) {
  if (other.frame_count <= 0 || other.frames.empty()) return;
  for (int32_t i = 0; i < frame_count && size_t(i) < frames.size(); ++i) {
    // The other's frames are reused in turn: with 5 frames and 2 in the other, frames 0 to 4 take
    // 0, 1, 0, 1, 0.
    const size_t j = size_t(i % other.frame_count);
    if (j < other.frames.size()) SetAlphaFromIntensity(frames[size_t(i)].get(), other.frames[j].get());
  }
  MakeTextures();
}

void CSprite::FreeMasks() { masks.clear(); }

void CSprite::BuildMasks(bool separate, int32_t box_mode, const RBoundingBox& rect, int32_t shape,
                         int32_t tolerance) {
  FreeMasks();
  separate_masks = separate;
  // Without frames there are no masks and the box is reset, which keeps masks empty for an empty
  // sprite.
  if (frame_count <= 0 || frames.empty()) {
    bbox = RBoundingBox{};
    return;
  }
  if (separate) {
    for (auto& f : frames) masks.push_back(std::make_unique<TMask>(MaskOfFrame(f.get(), box_mode, rect, shape, tolerance)));
  } else {
    // A shared mask starts from frame 0, and the loop then merges in each later frame that has
    // pixels.
    masks.push_back(std::make_unique<TMask>(MaskOfFrame(frames[0].get(), box_mode, rect, shape, tolerance)));
    for (size_t i = 1; i < frames.size(); ++i)
      if (HasPixels(frames[i].get())) masks[0]->MergeBitmap(frames[i].get(), box_mode, rect, shape, tolerance);
  }
  ComputeBoundingBox();
}

void CSprite::BuildDefaultMasks(bool separate) { BuildMasks(separate, 0, RBoundingBox{}, 0, 0); }

void CSprite::ComputeBoundingBox() {
  // Without masks, for example after FreeMasks, the box falls back to the default as well.
  if (frame_count <= 0 || masks.empty()) {
    bbox = RBoundingBox{};
    return;
  }
  if (!separate_masks) {
    bbox = masks[0]->bbox;
    return;
  }
  // This starting box is then widened by the smallest left and top and the largest right and
  // bottom of the masks.
  bbox = {GetWidth() - 1, GetHeight() - 1, 0, 0};
  for (auto& m : masks) {
    bbox.left = std::min(bbox.left, m->bbox.left);
    bbox.top = std::min(bbox.top, m->bbox.top);
    bbox.right = std::max(bbox.right, m->bbox.right);
    bbox.bottom = std::max(bbox.bottom, m->bbox.bottom);
  }
}

void CSprite::MakeTextures() {
  // The old ids are given back first, so repeated calls never hold two textures for one frame.
  FreeTextures();
  textures.assign(frames.size(), -1);
  for (size_t i = 0; i < frames.size(); ++i) {
    textures[i] = CreateTextureFromBitmap(frames[i].get());
    PreloadTexture(textures[i]);
  }
}

void CSprite::FreeTextures() {
  for (int32_t& t : textures) {
    if (t >= 0) FreeTexture(t);
    t = -1;
  }
}

// ---- drawing ----

void CSprite::Draw(int32_t index, double x, double y) const {
  if (frame_count <= 0) return;
  // The origin is subtracted here: a frame with xorigin 16 drawn at x 100 has its texture placed
  // at 84.
  DrawTexture(GetTexture(index), x - xorigin, y - yorigin);
}

void CSprite::DrawExt(int32_t index, double x, double y, double xscale, double yscale, double angle,
                      int32_t colour, double alpha) const {
  if (frame_count <= 0) return;
  // Here the origin is handed to DrawTextureExt together with the position, rather than
  // subtracted.
  DrawTextureExt(GetTexture(index), colour, xorigin, yorigin, x, y, xscale, yscale, Radians(angle), alpha);
}

void CSprite::DrawStretched(int32_t index, double x, double y, double width, double height, int32_t colour,
                            double alpha) const {
  if (frame_count <= 0 || width <= 0 || height <= 0) return;
  // This check on frame 0's size keeps the scale divisions below from dividing by zero.
  if (frames.empty() || frames[0]->Width() <= 0 || frames[0]->Height() <= 0) return;
  // The origin is ignored and x, y is the top-left corner; a 32-wide frame stretched to a width of
  // 64 gets an xscale of 2.
  DrawTextureExt(GetTexture(index), colour, 0, 0, x, y, width / GetWidth(), height / GetHeight(), 0, alpha);
}

void CSprite::DrawPart(int32_t index, double left, double top, double width, double height, double x, double y,
                       double xscale, double yscale, int32_t colour, double alpha) const {
  if (frame_count <= 0) return;
  // Part drawing takes no angle, so 0 is passed, and the origin is not applied.
  DrawTexturePart(GetTexture(index), colour, left, top, width, height, x, y, xscale, yscale, 0, alpha);
}

void CSprite::DrawGeneral(int32_t index, double left, double top, double width, double height, double x, double y,
                          double xscale, double yscale, double angle, int32_t c1, int32_t c2, int32_t c3,
                          int32_t c4, double alpha) const {
  if (frame_count <= 0) return;
  // DrawTextureGeneral takes the colours in the order c1, c2, then the geometry, then c3, c4.
  DrawTextureGeneral(GetTexture(index), c1, c2, left, top, width, height, x, y, xscale, yscale, Radians(angle), c3,
                     c4, alpha);
}

void CSprite::DrawTiled(int32_t index, double x, double y, double xscale, double yscale, bool htiled, bool vtiled,
                        double area_left, double area_top, double area_width, double area_height, int32_t colour,
                        double alpha) const {
  if (frame_count <= 0) return;
  DrawTextureTiled(GetTexture(index), htiled, vtiled, xorigin, yorigin, x, y, xscale, yscale, area_left, area_top,
                   area_width, area_height, colour, alpha);
}

// ---- precise collision tests ----

namespace {

RSpritePlacement Placement(int32_t index, const RBoundingBox& box, int32_t x, int32_t y, double xscale,
                           double yscale, double angle) {
  return RSpritePlacement{index, box, x, y, xscale, yscale, angle};
}

}  // namespace

bool CSprite::CollidesWithPoint(int32_t index, const RBoundingBox& box, int32_t x, int32_t y, double xscale,
                                double yscale, double angle, int32_t px, int32_t py) const {
  // The frame selection and mask lookup happen in the collision code, which receives this sprite
  // and the packed placement.
  return SpriteCollidesWithPoint(this, Placement(index, box, x, y, xscale, yscale, angle), px, py);
}
