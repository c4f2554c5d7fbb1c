// CSprite: an animated image resource: frames of one size, an origin, the
// collision masks of the frames, a bounding box and a texture per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/sprite_mask.h"

class CStream;
class TBitmap32;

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

  // Frees frames, masks and texture ids; origin and box back to 0.
  void Clear();
  // The size of frame 0; 1 when there are no frames.
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // The frame an index selects: index mod frame_count, negative indices
  // counting from the end; -1 without frames.
  int32_t SelectFrame(int32_t index) const;
  // The mask that tests the selected frame: its own when separate, else mask 0.
  const TMask* MaskForFrame(int32_t index) const;

  // Reads the game-data sprite record. False for another version and for data
  // that ends early or holds sizes and counts larger than what remains.
  bool LoadFromStream(CStream& s);
  // Rebuilds the masks from the frames (and then the bounding box).
  void BuildMasks(bool separate, int32_t box_mode, const RBoundingBox& rect, int32_t shape, int32_t tolerance);
  void FreeMasks();
  void ComputeBoundingBox();
};
