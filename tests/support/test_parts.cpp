/*
 * Builds small resources for tests: a square one-frame sprite of one colour with a fully set mask,
 * a square background of one colour, and a code action.
 */
#include "tests/support/test_parts.h"

#include "core/resources/background.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_mask.h"
#include "graphics/bitmap.h"
#include "core/events/action.h"

// frame_count, the single frame and the single mask agree. The bounding box covers the whole
// square, so size 4 gives {0, 0, 3, 3}.
std::shared_ptr<CSprite> SolidSprite(int32_t size, uint32_t argb) {
  auto s = std::make_shared<CSprite>();
  s->frame_count = 1;
  auto frame = std::make_unique<TBitmap32>(size, size);
  for (int32_t i = 0; i < size * size; ++i) frame->Pixels()[i] = argb;
  s->frames.push_back(std::move(frame));
  auto mask = std::make_unique<TMask>();
  mask->Allocate(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) mask->SetBit(x, y, true);
  mask->bbox = {0, 0, size - 1, size - 1};
  s->masks.push_back(std::move(mask));
  return s;
}

// Every pixel of the size × size image gets the same ARGB value.
std::shared_ptr<CBackground> SolidBackground(int32_t size, uint32_t argb) {
  auto b = std::make_shared<CBackground>();
  b->image = TBitmap32::CreateSized(size, size);
  for (int32_t i = 0; i < size * size; ++i) b->image->Pixels()[i] = argb;
  return b;
}

// The same library id, action id and argument kind count are set for any code that is given.
std::unique_ptr<CAction> CodeAction(const std::string& code) {
  auto a = CAction::CreateCodeAction(code);
  a->library_id = 1;
  a->action_id = 603;
  a->argument_kind_count = 1;
  return a;
}
