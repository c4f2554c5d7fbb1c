// Texture built-ins (the textures of sprite frames and backgrounds, their
// size ratios and the texture settings) and surface built-ins: making,
// targeting, drawing, reading, copying and saving drawing surfaces.
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/loop/loop_state.h"
#include "core/world/room.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"
#include "graphics/draw_device.h"
#include "graphics/surface.h"
#include "graphics/textures.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// ---- textures ----

bool F_sprite_get_texture(CInstance* self, CInstance*, int, RValue* a, RValue& result) {
  // The subimage is worked out from the calling instance and the second argument before the sprite
  // is looked up. If the sprite is missing, an error is reported and the function returns with the
  // result unset.
  const int32_t subimage = DrawSubimage(self, a[1]);
  const CSprite* sprite = GetSprite(ArgInt(a, 0));
  if (sprite == nullptr) {
    ShowRuntimeError("Trying to get texture from non-existing sprite.", false);
    return true;
  }
  // The sprite picks a frame from the subimage, and that frame is checked against the texture list
  // before indexing. For example, with 3 textures a frame of 3 or -1 fails the check and the
  // script gets -1.
  const int32_t frame = sprite->SelectFrame(subimage);
  const bool has = frame >= 0 && size_t(frame) < sprite->textures.size();
  SetResultReal(result, has ? sprite->textures[size_t(frame)] : -1);
  return true;
}

// If the background id is unknown, an error is reported and the result is left unset. Otherwise
// the result is whatever GetTexture returns for that background.
bool F_background_get_texture(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  const CBackground* back = GetBackground(ArgInt(a, 0));
  if (back == nullptr) {
    ShowRuntimeError("Trying to get texture from non-existing background.", false);
    return true;
  }
  SetResultReal(result, back->GetTexture());
  return true;
}

bool F_texture_exists(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultBool(result, TextureExists(ArgInt(a, 0)));
  return true;
}

// One body serves every boolean texture setting. The registry instantiates it with
// SetTextureInterpolation, SetTextureBlending and SetTextureRepeat, and each receives the first
// argument converted to bool.
template <void (*Set)(bool)>
bool SetTextureFlag(CInstance*, CInstance*, int, RValue* a, RValue&) {
  Set(ArgBool(a, 0));
  return true;
}

// The result is the ratio from GetTextureWidthRatio, not a pixel count. The texture id is not
// checked here.
bool F_texture_get_width(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, GetTextureWidthRatio(ArgInt(a, 0)));
  return true;
}

bool F_texture_get_height(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, GetTextureHeightRatio(ArgInt(a, 0)));
  return true;
}

bool F_texture_preload(CInstance*, CInstance*, int, RValue* a, RValue&) {
  PreloadTexture(ArgInt(a, 0));
  return true;
}

// The id and priority go straight through with no existence check.
bool F_texture_set_priority(CInstance*, CInstance*, int, RValue* a, RValue&) {
  SetTexturePriority(ArgInt(a, 0), ArgInt(a, 1));
  return true;
}

// ---- surfaces ----

constexpr int32_t kWhite = 0xFFFFFF;

// Shorthand for argument i as a real, which keeps the long draw calls below readable.
double R(const RValue* a, int i) { return ArgReal(a, i); }

// The surface of argument i when it exists; else the error and false.
bool FindSurface(const RValue* a, int i, int32_t& id) {
  // id is written before the check, so it holds the argument even when false is returned. Callers
  // only use it on true.
  id = ArgInt(a, i);
  if (SurfaceExists(id)) return true;
  ShowRuntimeError(kNoSurface, false);
  return false;
}

// The result is whatever CreateSurface returns for the width and height. No range check is made
// here.
bool F_surface_create(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, CreateSurface(ArgInt(a, 0), ArgInt(a, 1)));
  return true;
}

// Unlike the drawing built-ins, this frees without going through FindSurface, so a missing id
// raises no error here.
bool F_surface_free(CInstance*, CInstance*, int, RValue* a, RValue&) {
  FreeSurface(ArgInt(a, 0));
  return true;
}

bool F_surface_exists(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultBool(result, SurfaceExists(ArgInt(a, 0)));
  return true;
}

// One shape serves the width, height and texture queries. There is no FindSurface check, so for a
// missing id the result is whatever the getter returns.
template <int32_t (*Get)(int32_t)>
bool SurfaceQuery(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, Get(ArgInt(a, 0)));
  return true;
}

// The result is SetSurfaceTarget's success flag, so the script can tell whether the target
// changed.
bool F_surface_set_target(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultBool(result, SetSurfaceTarget(ArgInt(a, 0)));
  return true;
}

bool F_surface_reset_target(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultBool(result, ResetSurfaceTarget());
  return true;
}

// Each drawing built-in below checks the id with FindSurface first. When the surface is missing it
// reports the error and draws nothing.
bool F_draw_surface(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  if (FindSurface(a, 0, id)) DrawSurface(id, R(a, 1), R(a, 2));
  return true;
}

bool F_draw_surface_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  // The script order is id, x, y, xscale, yscale, rot, color, alpha. DrawSurfaceExt takes the
  // colour (index 6) right after the id and alpha (index 7) last, so the indices are not in call
  // order.
  if (FindSurface(a, 0, id)) DrawSurfaceExt(id, ArgInt(a, 6), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 7));
  return true;
}

bool F_draw_surface_stretched(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  // The plain stretched form fixes the colour to white and alpha to 1. It shares
  // DrawSurfaceStretched with the _ext form.
  if (FindSurface(a, 0, id)) DrawSurfaceStretched(id, kWhite, R(a, 1), R(a, 2), R(a, 3), R(a, 4), 1);
  return true;
}

bool F_draw_surface_stretched_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  if (FindSurface(a, 0, id)) DrawSurfaceStretched(id, ArgInt(a, 5), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 6));
  return true;
}

bool F_draw_surface_part(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  // After the source rectangle (indices 1-4) and position (5-6), the plain part form passes scales
  // of 1 and 1 and an alpha of 1, with the colour set to white.
  if (FindSurface(a, 0, id)) DrawSurfacePart(id, kWhite, R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), 1, 1, 1);
  return true;
}

bool F_draw_surface_part_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  // The colour comes from index 9 and alpha from index 10. These sit after xscale and yscale at 7
  // and 8 but are passed to DrawSurfacePart in a different order.
  if (FindSurface(a, 0, id))
    DrawSurfacePart(id, ArgInt(a, 9), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6), R(a, 7), R(a, 8),
                    R(a, 10));
  return true;
}

bool F_draw_surface_general(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  // Colours c1 and c2 (indices 10, 11) go before the geometry, and c3 and c4 (12, 13) go after the
  // rotation at index 9. Alpha at 14 is passed last.
  if (FindSurface(a, 0, id))
    DrawSurfaceGeneral(id, ArgInt(a, 10), ArgInt(a, 11), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), R(a, 6),
                       R(a, 7), R(a, 8), R(a, 9), ArgInt(a, 12), ArgInt(a, 13), R(a, 14));
  return true;
}

// Tiled surfaces cover the whole current room.
void DrawSurfaceOverRoom(int32_t id, double x, double y, double xscale, double yscale, int32_t colour,
                         double alpha) {
  // The area given to DrawSurfaceTiled runs from 0,0 to the room's width and height. With no
  // current room both are 0, so the drawn area is empty.
  const CRoom* room = g_loop.current_room;
  const double width = room != nullptr ? room->width : 0, height = room != nullptr ? room->height : 0;
  DrawSurfaceTiled(id, true, true, x, y, xscale, yscale, 0, 0, width, height, colour, alpha);
}

bool F_draw_surface_tiled(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  // The plain tiled form uses scales of 1, white and alpha 1.
  if (FindSurface(a, 0, id)) DrawSurfaceOverRoom(id, R(a, 1), R(a, 2), 1, 1, kWhite, 1);
  return true;
}

bool F_draw_surface_tiled_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t id;
  if (FindSurface(a, 0, id)) DrawSurfaceOverRoom(id, R(a, 1), R(a, 2), R(a, 3), R(a, 4), ArgInt(a, 5), R(a, 6));
  return true;
}

// Saves the part of the surface as a PNG (alpha kept) or BMP file by the
// name's extension; nothing to copy passes silently, a failed write is reported.
void SaveSurfacePart(const RValue* a, int32_t x, int32_t y, int32_t width, int32_t height, bool whole) {
  // The checks run in order: surface exists, file name not empty, then secure mode. Any failure
  // returns before a bitmap is made.
  int32_t id;
  if (!FindSurface(a, 0, id)) return;
  const std::string& file_name = ArgString(a, 1);
  if (file_name.empty()) {
    ShowRuntimeError("Trying to save surface to empty image file name.", false);
    return;
  }
  // A name refused here ends the save. This function shows no error of its own for it.
  if (RefusedInSecureMode(file_name)) return;
  // When whole is true, x, y, width and height are ignored; surface_save passes zeros for them.
  const std::unique_ptr<TPlatformBitmap> image =
      whole ? SurfaceToBitmap(id) : SurfacePartToBitmap(id, x, y, width, height);
  // A null bitmap skips the save without any message. Only a failed write goes to
  // ReportedIfNotSaved.
  if (image) ReportedIfNotSaved(SaveImageByFileName(*image, file_name, false), file_name);
}

bool F_surface_save(CInstance*, CInstance*, int, RValue* a, RValue&) {
  SaveSurfacePart(a, 0, 0, 0, 0, true);
  return true;
}

bool F_surface_save_part(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Indices 2-5 are the rectangle x, y, w, h, which follow the id and the file name.
  SaveSurfacePart(a, ArgInt(a, 2), ArgInt(a, 3), ArgInt(a, 4), ArgInt(a, 5), false);
  return true;
}

bool F_surface_getpixel(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  int32_t id;
  // If the surface is missing, the error is reported and the result is not set.
  if (FindSurface(a, 0, id)) SetResultReal(result, GetSurfacePixel(id, ArgInt(a, 1), ArgInt(a, 2)));
  return true;
}

bool F_surface_copy(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t destination, source;
  // The destination is index 0 and the source is index 3. Because && short-circuits, a missing
  // destination reports once and the source is never checked.
  if (FindSurface(a, 0, destination) && FindSurface(a, 3, source))
    CopySurface(destination, ArgInt(a, 1), ArgInt(a, 2), source);
  return true;
}

bool F_surface_copy_part(CInstance*, CInstance*, int, RValue* a, RValue&) {
  int32_t destination, source;
  // The destination point is indices 1-2. The source rectangle xs, ys, ws, hs is indices 4-7.
  if (FindSurface(a, 0, destination) && FindSurface(a, 3, source))
    CopySurfacePart(destination, ArgInt(a, 1), ArgInt(a, 2), source, ArgInt(a, 4), ArgInt(a, 5), ArgInt(a, 6),
                    ArgInt(a, 7));
  return true;
}

}  // namespace

// Each built-in is registered with its script name, handler, argument count and parameter text.
// Each count equals the highest argument index its handler reads plus one; for example,
// sprite_get_texture reads a[1] and is registered with 2.
void RegisterTextureFunctions() {
  RegisterFunction("sprite_get_texture", F_sprite_get_texture, 2, "sprite, subimg");
  RegisterFunction("background_get_texture", F_background_get_texture, 1, "back");
  RegisterFunction("texture_exists", F_texture_exists, 1, "texid");
  RegisterFunction("texture_set_interpolation", SetTextureFlag<SetTextureInterpolation>, 1, "linear");
  RegisterFunction("texture_set_blending", SetTextureFlag<SetTextureBlending>, 1, "blend");
  RegisterFunction("texture_set_repeat", SetTextureFlag<SetTextureRepeat>, 1, "repeat");
  RegisterFunction("texture_get_width", F_texture_get_width, 1, "texid");
  RegisterFunction("texture_get_height", F_texture_get_height, 1, "texid");
  RegisterFunction("texture_preload", F_texture_preload, 1, "texid");
  RegisterFunction("texture_set_priority", F_texture_set_priority, 2, "texid, prio");
}

// The counts follow the same rule. draw_surface_general reads up to index 14 and is registered
// with 15, and surface_reset_target reads nothing and is registered with 0.
void RegisterSurfaceFunctions() {
  RegisterFunction("surface_create", F_surface_create, 2, "w, h");
  RegisterFunction("surface_free", F_surface_free, 1, "id");
  RegisterFunction("surface_exists", F_surface_exists, 1, "id");
  RegisterFunction("surface_get_width", SurfaceQuery<GetSurfaceWidth>, 1, "id");
  RegisterFunction("surface_get_height", SurfaceQuery<GetSurfaceHeight>, 1, "id");
  RegisterFunction("surface_get_texture", SurfaceQuery<GetSurfaceTexture>, 1, "id");
  RegisterFunction("surface_set_target", F_surface_set_target, 1, "id");
  RegisterFunction("surface_reset_target", F_surface_reset_target, 0, "");
  RegisterFunction("draw_surface", F_draw_surface, 3, "id, x, y");
  RegisterFunction("draw_surface_ext", F_draw_surface_ext, 8, "id, x, y, xscale, yscale, rot, color, alpha");
  RegisterFunction("draw_surface_stretched", F_draw_surface_stretched, 5, "id, x, y, w, h");
  RegisterFunction("draw_surface_stretched_ext", F_draw_surface_stretched_ext, 7, "id, x, y, w, h, color, alpha");
  RegisterFunction("draw_surface_part", F_draw_surface_part, 7, "id, left, top, width, height, x, y");
  RegisterFunction("draw_surface_part_ext", F_draw_surface_part_ext, 11, "id, left, top, width, height, x, y, xscale, yscale, color, alpha");
  RegisterFunction("draw_surface_general", F_draw_surface_general, 15, "id, left, top, width, height, x, y, xscale, yscale, rot, c1, c2, c3, c4, alpha");
  RegisterFunction("draw_surface_tiled", F_draw_surface_tiled, 3, "id, x, y");
  RegisterFunction("draw_surface_tiled_ext", F_draw_surface_tiled_ext, 7, "id, x, y, xscale, yscale, color, alpha");
  RegisterFunction("surface_save", F_surface_save, 2, "id, fname");
  RegisterFunction("surface_save_part", F_surface_save_part, 6, "id, fname, x, y, w, h");
  RegisterFunction("surface_getpixel", F_surface_getpixel, 3, "id, x, y");
  RegisterFunction("surface_copy", F_surface_copy, 4, "destination, x, y, source");
  RegisterFunction("surface_copy_part", F_surface_copy_part, 8, "destination, x, y, source, xs, ys, ws, hs");
}
