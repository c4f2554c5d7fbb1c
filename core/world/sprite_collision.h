// Precise collision tests of a sprite frame placed in the room: the frame's
// mask (its own, or the one shared by all frames) put at a position around
// the sprite's origin, scaled and turned.
#pragma once

#include <cstdint>

#include "core/resources/sprite_mask.h"

class CSprite;

// Where an instance puts its collision sprite: the frame index (any value;
// it is taken modulo the frame count), its bounding box in room pixels, its
// rounded position, scales and angle.
struct RSpritePlacement {
  int32_t frame = 0;
  RBoundingBox box;
  int32_t x = 0;
  int32_t y = 0;
  double xscale = 1;
  double yscale = 1;
  double angle = 0;
};

// Each is false for a missing sprite, a sprite without frames or a frame
// without a mask.
bool SpriteCollidesWithPoint(const CSprite* sprite, const RSpritePlacement& at, int32_t px, int32_t py);
bool SpriteCollidesWithRectangle(const CSprite* sprite, const RSpritePlacement& at, const RBoundingBox& rect);
bool SpriteCollidesWithEllipse(const CSprite* sprite, const RSpritePlacement& at, const RBoundingBox& rect);
bool SpriteCollidesWithLine(const CSprite* sprite, const RSpritePlacement& at, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2);
bool SpriteCollidesWithSprite(const CSprite* sprite, const RSpritePlacement& at, const CSprite* other,
                              const RSpritePlacement& other_at);
