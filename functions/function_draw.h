// The drawing family of built-in functions: display, window, screen,
// colours and blending, shapes and primitives, textures, text, sprites and
// backgrounds, tiles and surfaces. RegisterDrawingFunctions registers the
// groups in this order; each group registers its names in its own order.
#pragma once

#include <cstdint>
#include <string>

void RegisterDisplayFunctions();   // display_*
void RegisterWindowFunctions();    // window_*
void RegisterScreenFunctions();    // set_synchronization .. screen_save_part
void RegisterColorFunctions();     // draw_getpixel .. draw_clear_alpha
void RegisterShapeFunctions();     // draw_point .. draw_vertex_texture_color
void RegisterTextureFunctions();   // sprite_get_texture .. texture_set_priority
void RegisterTextFunctions();      // draw_set_font .. draw_text_ext_transformed_color
void RegisterSpriteDrawFunctions();  // draw_sprite .. draw_background_tiled_ext
void RegisterTileFunctions();      // tile_*
void RegisterSurfaceFunctions();   // surface_* and draw_surface*

// The text a draw_text built-in shows for its argument: a string as it is, a
// whole real as its integer, any other real with two decimals and the user's
// decimal separator.
struct RValue;
std::string DrawTextArgument(const RValue& value);

// The frame a subimage argument asks for: the rounded argument, or when that
// is negative the calling instance's image_index rounded down (the sprite
// then takes it modulo its frame count).
class CInstance;
int32_t DrawSubimage(const CInstance* self, const RValue& value);

// A tile from the eight arguments tile_add and room_tile_add share:
// background, left, top, width, height, x, y, depth; scale 1, alpha 1.
struct RTile;
RTile TileFromArguments(const RValue* args);

// In secure mode an image file name that does not stay in the game's folder
// (SecureRefusesName) is refused with the error "In secure mode you cannot
// write file " + name: true then.
bool RefusedInSecureMode(const std::string& file_name);

// Reports an image save that could not write its file (full disk, file-size
// limit, no rights): "Failed to save image to file " + name. Passes saved on.
bool ReportedIfNotSaved(bool saved, const std::string& file_name);
