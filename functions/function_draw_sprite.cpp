// Sprite and background drawing built-ins: a frame of a sprite or a
// background image, plain, transformed, stretched, in part, with corner
// colours, or tiled over the room.
#include <cmath>
#include <numbers>

#include "core/background_class.h"
#include "core/background_main.h"
#include "core/instance_class.h"
#include "core/room_class.h"
#include "core/run_global.h"
#include "core/sprite_class.h"
#include "core/sprite_main.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/graphics_texture.h"
#include "script/code_error.h"
#include "script/code_function.h"

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

double R(const RValue* args, int i) { return ArgReal(args, i); }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The area tiled drawing covers: the whole current room.
void RoomArea(double& width, double& height) {
  width = current_room != nullptr ? current_room->width : 0;
  height = current_room != nullptr ? current_room->height : 0;
}

// A sprite frame as the drawing routines take it: the texture of the frame
// the subimage selects, with the sprite's origin and size.
struct RSpriteFrame {
  const CSprite* sprite = nullptr;
  int32_t texture = -1;
};

// The sprite of the first argument, or the error when it does not exist.
bool FindSpriteFrame(const CInstance* self, const RValue* a, RSpriteFrame& out) {
  const int32_t subimage = DrawSubimage(self, a[1]);
  out.sprite = GetSprite(ArgInt(a, 0));
  if (out.sprite == nullptr) {
    ShowRuntimeError("Trying to draw non-existing sprite.", false);
    return false;
  }
  const int32_t frame = out.sprite->SelectFrame(subimage);
  if (frame < 0 || size_t(frame) >= out.sprite->textures.size()) return false;  // no frames: nothing to draw
  out.texture = out.sprite->textures[size_t(frame)];
  return true;
}

const CBackground* FindBackground(const RValue* a) {
  const CBackground* back = GetBackground(ArgInt(a, 0));
  if (back == nullptr) ShowRuntimeError("Trying to draw non-existing background.", false);
  return back;
}

// ---- sprites ----

bool F_draw_sprite(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f)) DrawTexture(f.texture, R(a, 2) - f.sprite->xorigin, R(a, 3) - f.sprite->yorigin);
  return true;
}

bool F_draw_sprite_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f))
    DrawTextureExt(f.texture, ArgInt(a, 7), f.sprite->xorigin, f.sprite->yorigin, R(a, 2), R(a, 3), R(a, 4), R(a, 5),
                   Radians(R(a, 6)), R(a, 8));
  return true;
}

// Stretched frames leave the origin out; nothing for an empty size.
void DrawSpriteStretched(const RSpriteFrame& f, double x, double y, double w, double h, int32_t colour, double alpha) {
  const int32_t sw = f.sprite->GetWidth(), sh = f.sprite->GetHeight();
  if (!(w > 0) || !(h > 0) || sw <= 0 || sh <= 0) return;
  DrawTextureExt(f.texture, colour, 0, 0, x, y, w / sw, h / sh, 0, alpha);
}

bool F_draw_sprite_stretched(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f)) DrawSpriteStretched(f, R(a, 2), R(a, 3), R(a, 4), R(a, 5), kWhite, 1);
  return true;
}

bool F_draw_sprite_stretched_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f))
    DrawSpriteStretched(f, R(a, 2), R(a, 3), R(a, 4), R(a, 5), ArgInt(a, 6), R(a, 7));
  return true;
}

bool F_draw_sprite_part(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f))
    DrawTexturePart(f.texture, kWhite, R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), 1, 1, 0, 1);
  return true;
}

bool F_draw_sprite_part_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f))
    DrawTexturePart(f.texture, ArgInt(a, 10), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), R(a, 8), R(a, 9),
                    0, R(a, 11));
  return true;
}

bool F_draw_sprite_general(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f))
    DrawTextureGeneral(f.texture, ArgInt(a, 11), ArgInt(a, 12), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7),
                       R(a, 8), R(a, 9), Radians(R(a, 10)), ArgInt(a, 13), ArgInt(a, 14), R(a, 15));
  return true;
}

void DrawSpriteTiled(const RSpriteFrame& f, double x, double y, double xscale, double yscale, int32_t colour,
                     double alpha) {
  double width = 0, height = 0;
  RoomArea(width, height);
  DrawTextureTiled(f.texture, true, true, f.sprite->xorigin, f.sprite->yorigin, x, y, xscale, yscale, 0, 0, width,
                   height, colour, alpha);
}

bool F_draw_sprite_tiled(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f)) DrawSpriteTiled(f, R(a, 2), R(a, 3), 1, 1, kWhite, 1);
  return true;
}

bool F_draw_sprite_tiled_ext(CInstance* self, CInstance*, int, RValue* a, RValue&) {
  RSpriteFrame f;
  if (FindSpriteFrame(self, a, f)) DrawSpriteTiled(f, R(a, 2), R(a, 3), R(a, 4), R(a, 5), ArgInt(a, 6), R(a, 7));
  return true;
}

// ---- backgrounds ----

bool F_draw_background(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a)) DrawTexture(b->texture, R(a, 1), R(a, 2));
  return true;
}

bool F_draw_background_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    DrawTextureExt(b->texture, ArgInt(a, 6), 0, 0, R(a, 1), R(a, 2), R(a, 3), R(a, 4), Radians(R(a, 5)), R(a, 7));
  return true;
}

void DrawBackgroundStretched(const CBackground& b, double x, double y, double w, double h, int32_t colour,
                             double alpha) {
  const int32_t bw = b.GetWidth(), bh = b.GetHeight();
  if (!(w > 0) || !(h > 0) || bw <= 0 || bh <= 0) return;
  DrawTextureExt(b.texture, colour, 0, 0, x, y, w / bw, h / bh, 0, alpha);
}

bool F_draw_background_stretched(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a)) DrawBackgroundStretched(*b, R(a, 1), R(a, 2), R(a, 3), R(a, 4), kWhite, 1);
  return true;
}

bool F_draw_background_stretched_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    DrawBackgroundStretched(*b, R(a, 1), R(a, 2), R(a, 3), R(a, 4), ArgInt(a, 5), R(a, 6));
  return true;
}

bool F_draw_background_part(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    DrawTexturePart(b->texture, kWhite, R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), 1, 1, 0, 1);
  return true;
}

bool F_draw_background_part_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    DrawTexturePart(b->texture, ArgInt(a, 9), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), R(a, 8),
                    0, R(a, 10));
  return true;
}

bool F_draw_background_general(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (const CBackground* b = FindBackground(a))
    DrawTextureGeneral(b->texture, ArgInt(a, 10), ArgInt(a, 11), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6),
                       R(a, 7), R(a, 8), Radians(R(a, 9)), ArgInt(a, 12), ArgInt(a, 13), R(a, 14));
  return true;
}

void DrawBackgroundTiled(const CBackground& b, double x, double y, double xscale, double yscale, int32_t colour,
                         double alpha) {
  double width = 0, height = 0;
  RoomArea(width, height);
  DrawTextureTiled(b.texture, true, true, 0, 0, x, y, xscale, yscale, 0, 0, width, height, colour, alpha);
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
  const int32_t subimage = RoundToInt32(value.real);
  if (subimage >= 0) return subimage;
  return self != nullptr ? FloorToInt32(self->image_index) : 0;
}

void RegisterSpriteDrawFunctions() {
  RegisterFunction("draw_sprite", F_draw_sprite, 4);
  RegisterFunction("draw_sprite_ext", F_draw_sprite_ext, 9);
  RegisterFunction("draw_sprite_stretched", F_draw_sprite_stretched, 6);
  RegisterFunction("draw_sprite_stretched_ext", F_draw_sprite_stretched_ext, 8);
  RegisterFunction("draw_sprite_part", F_draw_sprite_part, 8);
  RegisterFunction("draw_sprite_part_ext", F_draw_sprite_part_ext, 12);
  RegisterFunction("draw_sprite_general", F_draw_sprite_general, 16);
  RegisterFunction("draw_sprite_tiled", F_draw_sprite_tiled, 4);
  RegisterFunction("draw_sprite_tiled_ext", F_draw_sprite_tiled_ext, 8);
  RegisterFunction("draw_background", F_draw_background, 3);
  RegisterFunction("draw_background_ext", F_draw_background_ext, 8);
  RegisterFunction("draw_background_stretched", F_draw_background_stretched, 5);
  RegisterFunction("draw_background_stretched_ext", F_draw_background_stretched_ext, 7);
  RegisterFunction("draw_background_part", F_draw_background_part, 7);
  RegisterFunction("draw_background_part_ext", F_draw_background_part_ext, 11);
  RegisterFunction("draw_background_general", F_draw_background_general, 15);
  RegisterFunction("draw_background_tiled", F_draw_background_tiled, 3);
  RegisterFunction("draw_background_tiled_ext", F_draw_background_tiled_ext, 7);
}
