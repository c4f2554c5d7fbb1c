// Room resource built-ins: they change the room resources in the room
// table, never a live room, so that a game can build or alter rooms before
// it goes to them.
#include "core/resources/background_table.h"
#include "core/world/instance.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/resources/room_table.h"
#include "functions/function_draw.h"
#include "functions/function_resource.h"
#include "script/function_registry.h"

using namespace resfn;

namespace {

// Layer and view setters: nothing when the slot number lies outside 0..7.
void SetLayer(CRoom& r, const RValue* a) {
  CBack* b = r.GetBack(ArgInt(a, 0));
  if (!b) return;
  b->visible = ArgBool(a, 1);
  b->foreground = ArgBool(a, 2);
  b->background = ArgInt(a, 3);
  b->x = ArgReal(a, 4);
  b->y = ArgReal(a, 5);
  b->htiled = ArgBool(a, 6);
  b->vtiled = ArgBool(a, 7);
  b->hspeed = ArgReal(a, 8);
  b->vspeed = ArgReal(a, 9);
  b->alpha = ArgReal(a, 10);
  // Any stretching set before is undone; the blend colour stays.
  b->xscale = b->yscale = 1;
  b->stretch = false;
}

void SetView(CRoom& r, const RValue* a) {
  CView* v = r.GetView(ArgInt(a, 0));
  if (!v) return;
  v->visible = ArgBool(a, 1);
  v->xview = ArgInt(a, 2);
  v->yview = ArgInt(a, 3);
  v->wview = ArgInt(a, 4);
  v->hview = ArgInt(a, 5);
  v->xport = ArgInt(a, 6);
  v->yport = ArgInt(a, 7);
  v->wport = ArgInt(a, 8);
  v->hport = ArgInt(a, 9);
  v->hborder = ArgInt(a, 10);
  v->vborder = ArgInt(a, 11);
  v->hspeed = ArgInt(a, 12);
  v->vspeed = ArgInt(a, 13);
  v->object = ArgInt(a, 14);
}

bool F_room_duplicate(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  CopyOrReport(DuplicateRoom(ArgInt(args, 0)), result, "Trying to duplicate non-existing room.");
  return true;
}

// A room assigned to itself stays as it is.
bool F_room_assign(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (!AssignRoom(ArgInt(args, 0), ArgInt(args, 1))) Report("Error assigning a room.");
  return true;
}

// The room's per-object lists only reach as far as the object table: an
// object index outside it gives -1 and adds nothing. An empty slot inside
// the table gives an instance with default properties.
bool F_room_instance_add(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, -1);
  CRoom* r = GetRoom(ArgInt(args, 0));
  const int32_t object = ArgInt(args, 3);
  if (!r || object < 0 || object >= GetObjectCount()) return true;
  SetResultReal(result, r->AddInstance(object, ArgReal(args, 1), ArgReal(args, 2))->id);
  return true;
}

void ClearRoomInstances(CRoom& r, const RValue*) {
  r.ClearInstances();
  r.instance_records.clear();
}

// The tile record both tile functions build; scales and alpha as given.
RTile TileFrom(const RValue* args, double xscale, double yscale, double alpha) {
  RTile t = TileFromArguments(args + 1);  // after the room argument
  t.xscale = xscale;
  t.yscale = yscale;
  t.alpha = alpha;
  return t;
}

// The background is tested before the room; the result is the new tile's id.
void AddTileTo(const RValue* args, const RTile& tile, RValue& result) {
  if (!BackgroundExists(tile.background)) {
    Report("Background does not exist.");
    return;
  }
  CRoom* r = GetRoom(ArgInt(args, 0));
  if (!r) return;
  const int32_t index = r->AddTile(tile);
  SetResultReal(result, r->tiles[size_t(index)].id);
}

bool F_room_tile_add(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, -1);
  AddTileTo(args, TileFrom(args, 1, 1, 1), result);
  return true;
}

bool F_room_tile_add_ext(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  AddTileTo(args, TileFrom(args, ArgReal(args, 9), ArgReal(args, 10), ArgReal(args, 11)), result);
  return true;
}

const RFunctionRow kRows[] = {
    {"room_name", Name<GetRoomName>, 1, "ind"},
    {"room_exists", Exists<RoomExists>, 1, "ind"},
    {"room_get_name", Name<GetRoomName>, 1, "ind"},
    {"room_set_width", Setter<GetRoom, [](CRoom& r, const RValue* a) { r.width = ArgInt(a, 0); }>, 2, "ind, w"},
    {"room_set_height", Setter<GetRoom, [](CRoom& r, const RValue* a) { r.height = ArgInt(a, 0); }>, 2, "ind, h"},
    {"room_set_caption", Setter<GetRoom, [](CRoom& r, const RValue* a) { r.caption = ArgString(a, 0); }>, 2, "ind, str"},
    {"room_set_persistent", Setter<GetRoom, [](CRoom& r, const RValue* a) { r.persistent = ArgBool(a, 0); }>, 2, "ind, val"},
    {"room_set_code", Setter<GetRoom, [](CRoom& r, const RValue* a) { r.creation_code = ArgString(a, 0); }>, 2, "ind, str"},
    {"room_set_background_color", Setter<GetRoom, [](CRoom& r, const RValue* a) {
       r.background_color = ArgInt(a, 0);
       r.show_color = ArgBool(a, 1);
     }>, 3, "ind, col, show"},
    {"room_set_background", Setter<GetRoom, SetLayer>, 12, "ind, bind, vis, fore, back, x, y, htiled, vtiled, hspeed, vspeed, alpha"},
    {"room_set_view", Setter<GetRoom, SetView>, 16, "ind, vind, vis, xview, yview, wview, hview, xport, yport, wport, hport, hborder, vborder, hspeed, vspeed, obj"},
    {"room_set_view_enabled", Setter<GetRoom, [](CRoom& r, const RValue* a) { r.views_enabled = ArgBool(a, 0); }>, 2, "ind, val"},
    {"room_add", Append<AddRoom>, 0, ""},
    {"room_duplicate", F_room_duplicate, 1, "ind"},
    {"room_assign", F_room_assign, 2, "ind, room"},
    {"room_instance_add", F_room_instance_add, 4, "ind, x, y, obj"},
    {"room_instance_clear", Setter<GetRoom, ClearRoomInstances>, 1, "ind"},
    {"room_tile_add", F_room_tile_add, 9, "ind, back, left, top, width, height, x, y, depth"},
    {"room_tile_add_ext", F_room_tile_add_ext, 12, "ind, back, left, top, width, height, x, y, depth, xscale, yscale, alpha"},
    {"room_tile_clear", Setter<GetRoom, [](CRoom& r, const RValue*) { r.ClearTiles(); }>, 1, "ind"},
};

}  // namespace

void RegisterRoomResourceFunctions() { RegisterFunctions(kRows); }
