// Texture built-ins (the textures of sprite frames and backgrounds, their
// size ratios and the texture settings) and surface built-ins.
//
// Surfaces need render-target textures from the surface table of the drawing
// layer, which this build does not have yet: surface_create answers -1 as it
// does when the device cannot make the texture, so no surface id ever exists
// and every built-in that takes one answers as for a missing surface.
#include "core/background.h"
#include "core/background_table.h"
#include "core/sprite.h"
#include "core/sprite_table.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/draw_device.h"
#include "graphics/textures.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// ---- textures ----

bool F_sprite_get_texture(CInstance* self, CInstance*, int, RValue* a, RValue& result) {
  const int32_t subimage = DrawSubimage(self, a[1]);
  const CSprite* sprite = GetSprite(ArgInt(a, 0));
  if (sprite == nullptr) {
    ShowRuntimeError("Trying to get texture from non-existing sprite.", false);
    return true;
  }
  const int32_t frame = sprite->SelectFrame(subimage);
  const bool has = frame >= 0 && size_t(frame) < sprite->textures.size();
  SetResultReal(result, has ? sprite->textures[size_t(frame)] : -1);
  return true;
}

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

template <void (*Set)(bool)>
bool SetTextureFlag(CInstance*, CInstance*, int, RValue* a, RValue&) {
  Set(ArgBool(a, 0));
  return true;
}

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

bool F_texture_set_priority(CInstance*, CInstance*, int, RValue* a, RValue&) {
  SetTexturePriority(ArgInt(a, 0), ArgInt(a, 1));
  return true;
}

// ---- surfaces ----

template <int Answer>
bool SurfaceAnswer(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, Answer);
  return true;
}

bool SurfaceNothing(CInstance*, CInstance*, int, RValue*, RValue&) { return true; }

bool SurfaceMissing(CInstance*, CInstance*, int, RValue*, RValue&) {
  ShowRuntimeError(kNoSurface, false);
  return true;
}

}  // namespace

void RegisterTextureFunctions() {
  RegisterFunction("sprite_get_texture", F_sprite_get_texture, 2);
  RegisterFunction("background_get_texture", F_background_get_texture, 1);
  RegisterFunction("texture_exists", F_texture_exists, 1);
  RegisterFunction("texture_set_interpolation", SetTextureFlag<SetTextureInterpolation>, 1);
  RegisterFunction("texture_set_blending", SetTextureFlag<SetTextureBlending>, 1);
  RegisterFunction("texture_set_repeat", SetTextureFlag<SetTextureRepeat>, 1);
  RegisterFunction("texture_get_width", F_texture_get_width, 1);
  RegisterFunction("texture_get_height", F_texture_get_height, 1);
  RegisterFunction("texture_preload", F_texture_preload, 1);
  RegisterFunction("texture_set_priority", F_texture_set_priority, 2);
}

void RegisterSurfaceFunctions() {
  RegisterFunction("surface_create", SurfaceAnswer<-1>, 2);
  RegisterFunction("surface_free", SurfaceNothing, 1);
  RegisterFunction("surface_exists", SurfaceAnswer<0>, 1);
  RegisterFunction("surface_get_width", SurfaceAnswer<-1>, 1);
  RegisterFunction("surface_get_height", SurfaceAnswer<-1>, 1);
  RegisterFunction("surface_get_texture", SurfaceAnswer<-1>, 1);
  RegisterFunction("surface_set_target", SurfaceAnswer<0>, 1);
  RegisterFunction("surface_reset_target", SurfaceAnswer<0>, 0);
  RegisterFunction("draw_surface", SurfaceMissing, 3);
  RegisterFunction("draw_surface_ext", SurfaceMissing, 8);
  RegisterFunction("draw_surface_stretched", SurfaceMissing, 5);
  RegisterFunction("draw_surface_stretched_ext", SurfaceMissing, 7);
  RegisterFunction("draw_surface_part", SurfaceMissing, 7);
  RegisterFunction("draw_surface_part_ext", SurfaceMissing, 11);
  RegisterFunction("draw_surface_general", SurfaceMissing, 15);
  RegisterFunction("draw_surface_tiled", SurfaceMissing, 3);
  RegisterFunction("draw_surface_tiled_ext", SurfaceMissing, 7);
  RegisterFunction("surface_save", SurfaceMissing, 2);
  RegisterFunction("surface_save_part", SurfaceMissing, 6);
  RegisterFunction("surface_getpixel", SurfaceMissing, 3);
  RegisterFunction("surface_copy", SurfaceMissing, 4);
  RegisterFunction("surface_copy_part", SurfaceMissing, 8);
}
