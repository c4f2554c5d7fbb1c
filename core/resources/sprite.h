// CSprite: an animated image resource: frames of one size, an origin, the
// collision masks of the frames, a bounding box and a texture per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/resources/sprite_mask.h"

class CStream;
class TBitmap32;
class TPlatformBitmap;

// The options every image loader offers, applied to each new frame or
// picture in this order: the exact colour of the bottom-left pixel becomes
// transparent (remove back), transparent edges are softened (smooth), and
// with remove back the transparent pixels take a neighbour's colour.
void ApplyLoadEffects(TBitmap32& image, bool remove_back, bool smooth);

class CSprite {
 public:
  CSprite();
  ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  int32_t frame_count = 0;
  std::vector<std::unique_ptr<TBitmap32>> frames;
  int32_t xorigin = 0;
  int32_t yorigin = 0;
  RBoundingBox bbox;
  // One per frame when separate_masks, else one for all frames; none without frames.
  std::vector<std::unique_ptr<TMask>> masks;
  bool separate_masks = false;
  // Texture id per frame, -1 for none; made when the graphics are prepared.
  std::vector<int32_t> textures;

  // Frees frames, textures and masks; origin and box back to 0.
  void Clear();
  // A deep copy of the other sprite (frames, masks, box, origin), with new textures.
  void Assign(const CSprite& other);
  // The size of frame 0; 1 when there are no frames.
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // The frame an index selects: index mod frame_count, negative indices
  // counting from the end; -1 without frames.
  int32_t SelectFrame(int32_t index) const;
  // The mask that tests the selected frame: its own when separate, else mask 0.
  const TMask* MaskForFrame(int32_t index) const;
  // Texture id of the selected frame; -1 without frames.
  int32_t GetTexture(int32_t index) const;
  // Copies of frame i (0 .. frame_count - 1 only, else none).
  std::unique_ptr<TPlatformBitmap> GetFrameTBitmap(int32_t i) const;
  std::unique_ptr<TBitmap32> GetFrameBitmap32(int32_t i) const;
  // The box of frame i's pixels with alpha above 0; (0, 0, 0, 0) outside.
  void GetFrameAlphaBox(int32_t i, RBoundingBox& box) const;

  // Reads the game-data sprite record. False for another version and for data
  // that ends early or holds sizes and counts larger than what remains.
  bool LoadFromStream(CStream& s);
  // An image file: a ".gif" (any case) gives its frames, anything else is
  // cut into frame_count strips. Sets the origin, textures and default masks.
  bool LoadFromImageFile(const std::string& file, int32_t frame_count_wanted, bool remove_back, bool smooth,
                         int32_t x_origin, int32_t y_origin);
  bool LoadFromStripFile(const std::string& file, int32_t frame_count_wanted, bool remove_back, bool smooth);
  bool LoadFromGIFFile(const std::string& file, bool remove_back, bool smooth);
  // A sprite file: magic, then a compressed block with the frames and the
  // mask settings. Any fault of the data gives false (the sprite is left
  // untouched before the magic matched, empty after).
  bool LoadFromSpriteFile(const std::string& file);
  // The same from bytes already in memory.
  bool LoadFromSpriteFileBytes(const std::vector<uint8_t>& bytes);
  // One frame copied from a platform bitmap (none gives an empty frame).
  void LoadFromBitmap(const TPlatformBitmap* bitmap, bool remove_back, bool smooth, int32_t x_origin,
                      int32_t y_origin);
  // Appends a frame resampled to the size of frame 0.
  void AddFrameFromBitmap(const TPlatformBitmap* bitmap, bool remove_back, bool smooth);
  // Appends the other's frames resampled to this sprite's size.
  void Merge(const CSprite& other);
  // Alpha of each frame times the intensity of the other's matching frame.
  void SetAlphaFromSprite(const CSprite& other);

  // Rebuilds the masks from the frames (and then the bounding box).
  void BuildMasks(bool separate, int32_t box_mode, const RBoundingBox& rect, int32_t shape, int32_t tolerance);
  void FreeMasks();
  void ComputeBoundingBox();
  // One texture per frame; FreeTextures gives each back and leaves -1.
  void MakeTextures();
  void FreeTextures();

  // Drawing of the selected frame (angles in degrees, colours 0x00BBGGRR,
  // alpha 0..1). Nothing without frames.
  void Draw(int32_t index, double x, double y) const;
  void DrawExt(int32_t index, double x, double y, double xscale, double yscale, double angle, int32_t colour,
               double alpha) const;
  void DrawStretched(int32_t index, double x, double y, double width, double height, int32_t colour,
                     double alpha) const;
  void DrawPart(int32_t index, double left, double top, double width, double height, double x, double y,
                double xscale, double yscale, int32_t colour, double alpha) const;
  void DrawGeneral(int32_t index, double left, double top, double width, double height, double x, double y,
                   double xscale, double yscale, double angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                   double alpha) const;
  void DrawTiled(int32_t index, double x, double y, double xscale, double yscale, bool htiled, bool vtiled,
                 double area_left, double area_top, double area_width, double area_height, int32_t colour,
                 double alpha) const;

  // Precise collision test of the selected frame's mask, placed at the
  // owner's rounded position with the sprite's origin; box is the owner's
  // bounding box in room pixels.
  bool CollidesWithPoint(int32_t index, const RBoundingBox& box, int32_t x, int32_t y, double xscale,
                         double yscale, double angle, int32_t px, int32_t py) const;

 private:
  // Masks from the frames with the loaders' defaults (precise, automatic box).
  void BuildDefaultMasks(bool separate);
};
