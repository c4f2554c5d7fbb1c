/*
 * Tests whether a sprite frame's mask, placed in the room, meets a point, rectangle, ellipse, line
 * or another placed sprite. Each test builds a placement from the given position, scale and angle
 * and the sprite's origin. It then fetches the mask of the given frame and passes the placement
 * and the given bounding box to the mask's own test. A missing sprite, a sprite with no frames, or
 * a null mask counts as no collision.
 */
#include "core/world/sprite_collision.h"

#include "core/resources/sprite.h"

namespace {

// The frame's mask and the placement that puts it in the room; none when the
// sprite cannot be tested.
const TMask* Prepare(const CSprite* sprite, const RSpritePlacement& at, RMaskPlacement& placement) {
  // On this early return the placement is left unset, but callers read it only through a non-null
  // mask.
  if (!sprite || sprite->frame_count <= 0) return nullptr;
  placement = {at.x, at.y, sprite->xorigin, sprite->yorigin, at.xscale, at.yscale, at.angle};
  return sprite->MaskForFrame(at.frame);
}

}  // namespace

bool SpriteCollidesWithPoint(const CSprite* sprite, const RSpritePlacement& at, int32_t px, int32_t py) {
  RMaskPlacement p;
  const TMask* m = Prepare(sprite, at, p);
  return m && m->ContainsPoint(at.box, p, px, py);
}

bool SpriteCollidesWithRectangle(const CSprite* sprite, const RSpritePlacement& at, const RBoundingBox& rect) {
  RMaskPlacement p;
  const TMask* m = Prepare(sprite, at, p);
  return m && m->IntersectsRectangle(at.box, p, rect);
}

bool SpriteCollidesWithEllipse(const CSprite* sprite, const RSpritePlacement& at, const RBoundingBox& rect) {
  RMaskPlacement p;
  const TMask* m = Prepare(sprite, at, p);
  return m && m->IntersectsEllipse(at.box, p, rect);
}

bool SpriteCollidesWithLine(const CSprite* sprite, const RSpritePlacement& at, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2) {
  RMaskPlacement p;
  const TMask* m = Prepare(sprite, at, p);
  return m && m->IntersectsLine(at.box, p, x1, y1, x2, y2);
}

bool SpriteCollidesWithSprite(const CSprite* sprite, const RSpritePlacement& at, const CSprite* other,
                              const RSpritePlacement& other_at) {
  RMaskPlacement p1, p2;
  const TMask* m1 = Prepare(sprite, at, p1);
  const TMask* m2 = Prepare(other, other_at, p2);
  // Both masks must exist; each side passes its own box and placement to the first mask's test.
  return m1 && m2 && m1->CollidesWithMask(at.box, p1, m2, other_at.box, p2);
}
