// Sprite and background drawing built-ins: a frame of a sprite or a
// background image, plain, transformed, stretched, in part, with corner
// colours, or tiled over the room.
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// All three channels are 255 under the make_color formula (255 + 255 * 256 + 255 * 65536); the
// non-ext built-ins draw with this colour and alpha 1.
constexpr int32_t kWhite = 0xFFFFFF;

// Shorthand for ArgReal, used for positions, sizes, scales, angles and alphas.
double R(const RValue* args, int i) { return ArgReal(args, i); }

// The area tiled drawing covers: the whole current room.
void RoomArea(double& width, double& height) {
  // Without a current room the area is 0 by 0, and the tiled built-ins pass that empty area on.
  width = g_loop.current_room != nullptr ? g_loop.current_room->width : 0;
  height = g_loop.current_room != nullptr ? g_loop.current_room->height : 0;
}

// The sprite of the first argument with the subimage of the second, or the
// error when the sprite does not exist.
const CSprite* FindSprite(const CInstance* self, const RValue* a, int32_t& subimage) {
  // The subimage is worked out before the lookup, and also when the sprite does not exist, so the
  // out-parameter is set on every path.
  subimage = DrawSubimage(self, a[1]);
  const CSprite* sprite = GetSprite(ArgInt(a, 0));
  // Callers test for the null result, draw nothing and still return true.
  if (sprite == nullptr) ShowRuntimeError("Trying to draw non-existing sprite.", false);
  return sprite;
}

const CBackground* FindBackground(const RValue* a) {
  // The background is the first argument; with no subimage, backgrounds read each of their other
  // arguments one position earlier than sprites do.
  const CBackground* back = GetBackground(ArgInt(a, 0));
  if (back == nullptr) ShowRuntimeError("Trying to draw non-existing background.", false);
  return back;
}

// ---- sprites ----

bool F_draw_sprite(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  // Every sprite built-in follows this shape: FindSprite sets i from argument 1, and the draw runs
  // only when the sprite exists; arguments 2 and 3 are x and y.
  int32_t i = 0;
  if (const CSprite* s = FindSprite(self, a, i)) s->Draw(i, R(a, 2), R(a, 3));
  return true;
}

bool F_draw_sprite_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  // Arguments 4 to 8 are xscale, yscale, rot, the integer colour and alpha.
  if (const CSprite* s = FindSprite(self, a, i))
    s->DrawExt(i, R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), ArgInt(a, 7), R(a, 8));
  return true;
}

bool F_draw_sprite_stretched(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  // Passes kWhite and alpha 1, where the ext form takes the colour and alpha from arguments 6 and
  // 7.
  if (const CSprite* s = FindSprite(self, a, i)) s->DrawStretched(i, R(a, 2), R(a, 3), R(a, 4), R(a, 5), kWhite, 1);
  return true;
}

bool F_draw_sprite_stretched_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  if (const CSprite* s = FindSprite(self, a, i))
    s->DrawStretched(i, R(a, 2), R(a, 3), R(a, 4), R(a, 5), ArgInt(a, 6), R(a, 7));
  return true;
}

bool F_draw_sprite_part(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  // left, top, width and height pick the part of the frame and x, y place it; scale 1, 1, kWhite
  // and alpha 1 fill the last four, which the ext form reads from its arguments.
  if (const CSprite* s = FindSprite(self, a, i))
    s->DrawPart(i, R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), 1, 1, kWhite, 1);
  return true;
}

bool F_draw_sprite_part_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  if (const CSprite* s = FindSprite(self, a, i))
    s->DrawPart(i, R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), R(a, 8), R(a, 9), ArgInt(a, 10), R(a, 11));
  return true;
}

bool F_draw_sprite_general(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  // Sixteen arguments: after the part and the position come xscale, yscale, rot, the four corner
  // colours c1 to c4 as integers, and alpha.
  if (const CSprite* s = FindSprite(self, a, i))
    s->DrawGeneral(i, R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), R(a, 8), R(a, 9), R(a, 10),
                   ArgInt(a, 11), ArgInt(a, 12), ArgInt(a, 13), ArgInt(a, 14), R(a, 15));
  return true;
}

void DrawSpriteTiled(const CSprite& s, int32_t i, double x, double y, double xscale, double yscale, int32_t colour,
                     double alpha) {
  double width = 0, height = 0;
  // The tiling area runs from (0, 0) to the current room's width and height as RoomArea gives
  // them, so it is 0 by 0 without a room.
  RoomArea(width, height);
  s.DrawTiled(i, x, y, xscale, yscale, true, true, 0, 0, width, height, colour, alpha);
}

bool F_draw_sprite_tiled(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  // Uses scale 1, 1, kWhite and alpha 1 where the ext form reads arguments 4 to 7.
  if (const CSprite* s = FindSprite(self, a, i)) DrawSpriteTiled(*s, i, R(a, 2), R(a, 3), 1, 1, kWhite, 1);
  return true;
}

bool F_draw_sprite_tiled_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  int32_t i = 0;
  if (const CSprite* s = FindSprite(self, a, i))
    DrawSpriteTiled(*s, i, R(a, 2), R(a, 3), R(a, 4), R(a, 5), ArgInt(a, 6), R(a, 7));
  return true;
}

// ---- backgrounds ----

bool F_draw_background(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // The background built-ins mirror the sprite ones without a subimage: FindBackground reports a
  // missing background and the draw is skipped.
  if (const CBackground* b = FindBackground(a)) b->Draw(R(a, 1), R(a, 2));
  return true;
}

bool F_draw_background_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Arguments 3 to 7 are xscale, yscale, rot, colour and alpha.
  if (const CBackground* b = FindBackground(a))
    b->DrawExt(R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), ArgInt(a, 6), R(a, 7));
  return true;
}

bool F_draw_background_stretched(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a)) b->DrawStretched(R(a, 1), R(a, 2), R(a, 3), R(a, 4), kWhite, 1);
  return true;
}

bool F_draw_background_stretched_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    b->DrawStretched(R(a, 1), R(a, 2), R(a, 3), R(a, 4), ArgInt(a, 5), R(a, 6));
  return true;
}

bool F_draw_background_part(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // The part forms read left, top, width and height from arguments 1 to 4 and x, y from 5 and 6;
  // this plain form uses scale 1, 1, kWhite and alpha 1.
  if (const CBackground* b = FindBackground(a))
    b->DrawPart(R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), 1, 1, kWhite, 1);
  return true;
}

bool F_draw_background_part_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    b->DrawPart(R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), R(a, 8), ArgInt(a, 9), R(a, 10));
  return true;
}

bool F_draw_background_general(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Fifteen arguments, one fewer than draw_sprite_general because there is no subimage; the four
  // corner colours are arguments 10 to 13.
  if (const CBackground* b = FindBackground(a))
    b->DrawGeneral(R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), R(a, 8), R(a, 9), ArgInt(a, 10),
                   ArgInt(a, 11), ArgInt(a, 12), ArgInt(a, 13), R(a, 14));
  return true;
}

void DrawBackgroundTiled(const CBackground& b, double x, double y, double xscale, double yscale, int32_t colour,
                         double alpha) {
  double width = 0, height = 0;
  // The same room-wide area as DrawSpriteTiled, taken from RoomArea.
  RoomArea(width, height);
  b.DrawTiled(x, y, xscale, yscale, true, true, 0, 0, width, height, colour, alpha);
}

bool F_draw_background_tiled(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a)) DrawBackgroundTiled(*b, R(a, 1), R(a, 2), 1, 1, kWhite, 1);
  return true;
}

bool F_draw_background_tiled_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    DrawBackgroundTiled(*b, R(a, 1), R(a, 2), R(a, 3), R(a, 4), ArgInt(a, 5), R(a, 6));
  return true;
}

}  // namespace

int32_t DrawSubimage(const CInstance* self, const RValue& value) {
  // value.real is read directly whatever the argument holds, and rounded by RoundToLow32; for
  // example, 2.6 gives 3, and any result of 0 or more is returned unchanged.
  const int32_t subimage = RoundToLow32(value.real);
  if (subimage >= 0) return subimage;
  // A negative argument such as -1 falls back on the caller's image_index floored by FloorToLow32,
  // so 3.7 gives 3; with no calling instance the frame is 0.
  return self != nullptr ? FloorToLow32(self->image_index) : 0;
}

void RegisterSpriteDrawFunctions() {
  // Each count is one more than the highest argument index its function reads;
  // draw_sprite_general, for example, reads up to a[15] and is registered with 16.
  RegisterFunction("draw_sprite", F_draw_sprite, 4, "sprite, subimg, x, y");
  RegisterFunction("draw_sprite_ext", F_draw_sprite_ext, 9, "sprite, subimg, x, y, xscale, yscale, rot, color, alpha");
  RegisterFunction("draw_sprite_stretched", F_draw_sprite_stretched, 6, "sprite, subimg, x, y, w, h");
  RegisterFunction("draw_sprite_stretched_ext", F_draw_sprite_stretched_ext, 8, "sprite, subimg, x, y, w, h, color, alpha");
  RegisterFunction("draw_sprite_part", F_draw_sprite_part, 8, "sprite, subimg, left, top, width, height, x, y");
  RegisterFunction("draw_sprite_part_ext", F_draw_sprite_part_ext, 12, "sprite, subimg, left, top, width, height, x, y, xscale, yscale, color, alpha");
  RegisterFunction("draw_sprite_general", F_draw_sprite_general, 16, "sprite, subimg, left, top, width, height, x, y, xscale, yscale, rot, c1, c2, c3, c4, alpha");
  RegisterFunction("draw_sprite_tiled", F_draw_sprite_tiled, 4, "sprite, subimg, x, y");
  RegisterFunction("draw_sprite_tiled_ext", F_draw_sprite_tiled_ext, 8, "sprite, subimg, x, y, xscale, yscale, color, alpha");
  RegisterFunction("draw_background", F_draw_background, 3, "back, x, y");
  RegisterFunction("draw_background_ext", F_draw_background_ext, 8, "back, x, y, xscale, yscale, rot, color, alpha");
  RegisterFunction("draw_background_stretched", F_draw_background_stretched, 5, "back, x, y, w, h");
  RegisterFunction("draw_background_stretched_ext", F_draw_background_stretched_ext, 7, "back, x, y, w, h, color, alpha");
  RegisterFunction("draw_background_part", F_draw_background_part, 7, "back, left, top, width, height, x, y");
  RegisterFunction("draw_background_part_ext", F_draw_background_part_ext, 11, "back, left, top, width, height, x, y, xscale, yscale, color, alpha");
  RegisterFunction("draw_background_general", F_draw_background_general, 15, "back, left, top, width, height, x, y, xscale, yscale, rot, c1, c2, c3, c4, alpha");
  RegisterFunction("draw_background_tiled", F_draw_background_tiled, 3, "back, x, y");
  RegisterFunction("draw_background_tiled_ext", F_draw_background_tiled_ext, 7, "back, x, y, xscale, yscale, color, alpha");
}
