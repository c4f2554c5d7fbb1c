// Tile built-ins: the tiles of the current room read and changed by id,
// added, found and deleted at a point, and handled as layers of one depth.
// A setter copies the tile out, changes its fields and copies it back.
#include "core/resources/background_table.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// Reported by FindTileOrReport whenever an id names no tile, including when there is no current
// room.
constexpr const char* kNoTile = "Tile does not exist.";
// Reported by tile_add and tile_set_background when the background id is unknown.
constexpr const char* kNoBackground = "Background does not exist.";

// Shorthand for argument i as a real.
double R(const RValue* args, int i) { return ArgReal(args, i); }

// The list index of the tile whose id is the first argument, or -1 after
// reporting that it does not exist.
int32_t FindTileOrReport(const RValue* a) {
  // With no current room the index is -1 and the tile error is still reported. So callers that see
  // an index of 0 or more can dereference current_room safely.
  const int32_t index = g_loop.current_room != nullptr ? g_loop.current_room->FindTileById(ArgInt(a, 0)) : -1;
  if (index < 0) ShowRuntimeError(kNoTile, false);
  return index;
}

// Getters preset their result (0, or -1 for the background) before looking.
template <double (*Field)(const RTile&), int Preset = 0>
bool TileGetter(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  // The preset is written first, so a missing tile or a failed GetTile still leaves a defined
  // result. tile_get_background uses -1 and every other getter uses 0.
  SetResultReal(result, Preset);
  const int32_t index = FindTileOrReport(a);
  RTile tile;
  // An index of 0 or more proves the room exists. GetTile fills the local copy, and only on
  // success is the preset overwritten.
  if (index >= 0 && g_loop.current_room->GetTile(index, tile)) SetResultReal(result, Field(tile));
  return true;
}

double TileX(const RTile& t) { return t.x; }
double TileY(const RTile& t) { return t.y; }
double TileLeft(const RTile& t) { return t.left; }
double TileTop(const RTile& t) { return t.top; }
double TileWidth(const RTile& t) { return t.width; }
double TileHeight(const RTile& t) { return t.height; }
double TileDepth(const RTile& t) { return t.depth; }
// The boolean becomes 1 or 0 so that it fits the double-returning Field signature shared by every
// getter.
double TileVisible(const RTile& t) { return t.visible ? 1 : 0; }
double TileXScale(const RTile& t) { return t.xscale; }
double TileYScale(const RTile& t) { return t.yscale; }
double TileBlend(const RTile& t) { return t.blend; }
double TileAlpha(const RTile& t) { return t.alpha; }
double TileBackground(const RTile& t) { return t.background; }

// Setters: find the tile, let Change check and edit a copy, store the copy.
template <bool (*Change)(RTile&, const RValue*)>
bool TileSetter(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Change works on a copy. When it returns false, SetTile is skipped and the room's tile keeps
  // its old fields.
  const int32_t index = FindTileOrReport(a);
  RTile tile;
  // A missing tile or a failed read ends here, after the error that FindTileOrReport already gave.
  if (index < 0 || !g_loop.current_room->GetTile(index, tile)) return true;
  if (Change(tile, a)) g_loop.current_room->SetTile(index, tile);
  return true;
}

bool ChangeVisible(RTile& t, const RValue* a) {
  t.visible = ArgBool(a, 1);
  return true;
}

// The only setter that can refuse. An unknown background is reported and false is returned, so
// TileSetter stores nothing.
bool ChangeBackground(RTile& t, const RValue* a) {
  const int32_t back = ArgInt(a, 1);
  if (!BackgroundExists(back)) {
    ShowRuntimeError(kNoBackground, false);
    return false;
  }
  t.background = back;
  return true;
}

bool ChangeRegion(RTile& t, const RValue* a) {
  // The region fields are taken as integers, while position, depth, scale and alpha take reals.
  t.left = ArgInt(a, 1);
  t.top = ArgInt(a, 2);
  t.width = ArgInt(a, 3);
  t.height = ArgInt(a, 4);
  return true;
}

bool ChangePosition(RTile& t, const RValue* a) {
  t.x = R(a, 1);
  t.y = R(a, 2);
  return true;
}

bool ChangeDepth(RTile& t, const RValue* a) {
  t.depth = R(a, 1);
  return true;
}

bool ChangeScale(RTile& t, const RValue* a) {
  t.xscale = R(a, 1);
  t.yscale = R(a, 2);
  return true;
}

bool ChangeBlend(RTile& t, const RValue* a) {
  // The blend colour is read as an integer.
  t.blend = ArgInt(a, 1);
  return true;
}

bool ChangeAlpha(RTile& t, const RValue* a) {
  t.alpha = R(a, 1);
  return true;
}

}  // namespace

// The layout matches tile_add: background at 0, region at 1-4, x and y at 5-6, depth at 7. Every
// field not set here keeps whatever RTile's own initialisation gives it.
RTile TileFromArguments(const RValue* args) {
  RTile t;
  t.background = ArgInt(args, 0);
  t.left = ArgInt(args, 1);
  t.top = ArgInt(args, 2);
  t.width = ArgInt(args, 3);
  t.height = ArgInt(args, 4);
  t.x = ArgReal(args, 5);
  t.y = ArgReal(args, 6);
  t.depth = ArgReal(args, 7);
  return t;
}

namespace {

bool F_tile_add(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  // -1 stays the result for an unknown background, no current room, or a tile that cannot be read
  // back.
  SetResultReal(result, -1);
  const int32_t back = ArgInt(a, 0);
  // The background is checked before the room, so a bad background is reported even when there is
  // no room.
  if (!BackgroundExists(back)) {
    ShowRuntimeError(kNoBackground, false);
    return true;
  }
  if (g_loop.current_room == nullptr) return true;
  // AddTile returns a list index. The script gets the id read back from that index, not the index
  // itself.
  const int32_t index = g_loop.current_room->AddTile(TileFromArguments(a));
  RTile added;
  if (g_loop.current_room->GetTile(index, added)) SetResultReal(result, added.id);
  return true;
}

bool F_tile_find(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, -1);
  if (g_loop.current_room == nullptr) return true;
  // x and y are integers and index 2 is the foreground flag. A hit returns the tile's id;
  // otherwise the result stays -1.
  const int32_t index = g_loop.current_room->FindTileAt(ArgInt(a, 0), ArgInt(a, 1), ArgBool(a, 2));
  RTile tile;
  if (index >= 0 && g_loop.current_room->GetTile(index, tile)) SetResultReal(result, tile.id);
  return true;
}

bool F_tile_exists(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  // Unlike tile_delete, no error is reported here. The && keeps a null room from being
  // dereferenced.
  SetResultBool(result, g_loop.current_room != nullptr && g_loop.current_room->FindTileById(ArgInt(a, 0)) >= 0);
  return true;
}

bool F_tile_delete(CInstance*, CInstance*, int, RValue* a, RValue&) {
  const int32_t index = FindTileOrReport(a);
  // index >= 0 implies the room exists, because FindTileOrReport returns -1 without a room.
  if (index >= 0) g_loop.current_room->DeleteTile(index);
  return true;
}

bool F_tile_delete_at(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (g_loop.current_room != nullptr)
    g_loop.current_room->DeleteTilesAt(ArgInt(a, 0), ArgInt(a, 1), ArgBool(a, 2));
  return true;
}

bool F_tile_layer_hide(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Layers are addressed by a real depth. With no current room every layer built-in does nothing.
  if (g_loop.current_room != nullptr) g_loop.current_room->HideTileLayer(R(a, 0));
  return true;
}

bool F_tile_layer_show(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (g_loop.current_room != nullptr) g_loop.current_room->ShowTileLayer(R(a, 0));
  return true;
}

bool F_tile_layer_delete(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (g_loop.current_room != nullptr) g_loop.current_room->DeleteTileLayer(R(a, 0));
  return true;
}

bool F_tile_layer_shift(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Moves the layer at depth index 0 by x (index 1) and y (index 2).
  if (g_loop.current_room != nullptr) g_loop.current_room->ShiftTileLayer(R(a, 0), R(a, 1), R(a, 2));
  return true;
}

bool F_tile_layer_find(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, -1);
  if (g_loop.current_room == nullptr) return true;
  // The depth is index 0 and the point is 1-2. The result is the found tile's id, or -1.
  const int32_t index = g_loop.current_room->FindTileInLayerAt(R(a, 0), R(a, 1), R(a, 2));
  RTile tile;
  if (index >= 0 && g_loop.current_room->GetTile(index, tile)) SetResultReal(result, tile.id);
  return true;
}

bool F_tile_layer_delete_at(CInstance*, CInstance*, int, RValue* a, RValue&) {
  if (g_loop.current_room != nullptr) g_loop.current_room->DeleteTilesInLayerAt(R(a, 0), R(a, 1), R(a, 2));
  return true;
}

bool F_tile_layer_depth(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Moves the layer from the depth at index 0 to the new depth at index 1.
  if (g_loop.current_room != nullptr) g_loop.current_room->SetTileLayerDepth(R(a, 0), R(a, 1));
  return true;
}

}  // namespace

// Only tile_get_background is instantiated with a Preset of -1. Each setter's count covers the id
// plus the fields its Change reads.
void RegisterTileFunctions() {
  RegisterFunction("tile_get_x", TileGetter<TileX>, 1, "id");
  RegisterFunction("tile_get_y", TileGetter<TileY>, 1, "id");
  RegisterFunction("tile_get_left", TileGetter<TileLeft>, 1, "id");
  RegisterFunction("tile_get_top", TileGetter<TileTop>, 1, "id");
  RegisterFunction("tile_get_width", TileGetter<TileWidth>, 1, "id");
  RegisterFunction("tile_get_height", TileGetter<TileHeight>, 1, "id");
  RegisterFunction("tile_get_depth", TileGetter<TileDepth>, 1, "id");
  RegisterFunction("tile_get_visible", TileGetter<TileVisible>, 1, "id");
  RegisterFunction("tile_get_xscale", TileGetter<TileXScale>, 1, "id");
  RegisterFunction("tile_get_yscale", TileGetter<TileYScale>, 1, "id");
  RegisterFunction("tile_get_blend", TileGetter<TileBlend>, 1, "id");
  RegisterFunction("tile_get_alpha", TileGetter<TileAlpha>, 1, "id");
  RegisterFunction("tile_get_background", TileGetter<TileBackground, -1>, 1, "id");
  RegisterFunction("tile_set_visible", TileSetter<ChangeVisible>, 2, "id, visible");
  RegisterFunction("tile_set_background", TileSetter<ChangeBackground>, 2, "id, background");
  RegisterFunction("tile_set_region", TileSetter<ChangeRegion>, 5, "id, left, top, width, height");
  RegisterFunction("tile_set_position", TileSetter<ChangePosition>, 3, "id, x, y");
  RegisterFunction("tile_set_depth", TileSetter<ChangeDepth>, 2, "id, depth");
  RegisterFunction("tile_set_scale", TileSetter<ChangeScale>, 3, "id, xscale, yscale");
  RegisterFunction("tile_set_blend", TileSetter<ChangeBlend>, 2, "id, color");
  RegisterFunction("tile_set_alpha", TileSetter<ChangeAlpha>, 2, "id, alpha");
  RegisterFunction("tile_add", F_tile_add, 8, "background, left, top, width, height, x, y, depth");
  RegisterFunction("tile_find", F_tile_find, 3, "x, y, foreground");
  RegisterFunction("tile_exists", F_tile_exists, 1, "id");
  RegisterFunction("tile_delete", F_tile_delete, 1, "id");
  RegisterFunction("tile_delete_at", F_tile_delete_at, 3, "x, y, foreground");
  RegisterFunction("tile_layer_hide", F_tile_layer_hide, 1, "depth");
  RegisterFunction("tile_layer_show", F_tile_layer_show, 1, "depth");
  RegisterFunction("tile_layer_delete", F_tile_layer_delete, 1, "depth");
  RegisterFunction("tile_layer_shift", F_tile_layer_shift, 3, "depth, x, y");
  RegisterFunction("tile_layer_find", F_tile_layer_find, 3, "depth, x, y");
  RegisterFunction("tile_layer_delete_at", F_tile_layer_delete_at, 3, "depth, x, y");
  RegisterFunction("tile_layer_depth", F_tile_layer_depth, 2, "depth, newdepth");
}
