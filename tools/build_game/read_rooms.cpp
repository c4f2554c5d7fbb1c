// Rooms with their layers, views, instances and tiles, and the room order.
#include "core/resources/background.h"
#include "core/world/room.h"
#include "tools/build_game/section_readers.h"

namespace {

// The authoring tool's default depth of tiles.
constexpr int32_t kDefaultTileDepth = 1000000;

// A layer the description lists is one the author filled in, so it is
// visible unless it says otherwise.
void ReadLayer(RReadContext& c, const RJson& value, const std::string& path, CBack& b) {
  CFields f(c.source, value, path);
  // Visibility is set before the optional field is read, so a missing "visible" leaves the layer
  // visible.
  b.visible = true;
  f.Bool("visible", b.visible);
  f.Bool("foreground", b.foreground);
  f.Resource("background", b.background, "background", c.names);
  f.Real("x", b.x);
  f.Real("y", b.y);
  f.Bool("htiled", b.htiled);
  f.Bool("vtiled", b.vtiled);
  f.Real("hspeed", b.hspeed);
  f.Real("vspeed", b.vspeed);
  f.Bool("stretch", b.stretch);
  f.Done();
}

void ReadView(RReadContext& c, const RJson& value, const std::string& path, CView& v) {
  CFields f(c.source, value, path);
  v.visible = true;
  f.Bool("visible", v.visible);
  f.Int("xview", v.xview);
  f.Int("yview", v.yview);
  // The view and port sizes must be at least 1, the borders at least 0, and the speeds at least
  // -1.
  f.Int("wview", v.wview, 1);
  f.Int("hview", v.hview, 1);
  f.Int("xport", v.xport);
  f.Int("yport", v.yport);
  f.Int("wport", v.wport, 1);
  f.Int("hport", v.hport, 1);
  f.Int("hborder", v.hborder, 0);
  f.Int("vborder", v.vborder, 0);
  f.Int("hspeed", v.hspeed, -1);
  f.Int("vspeed", v.vspeed, -1);
  f.Resource("object", v.object, "object", c.names);
  f.Done();
}

void ReadInstance(RReadContext& c, const RJson& value, const std::string& path, CRoom& room) {
  RRoomInstance i;
  CFields f(c.source, value, path);
  if (!f.Get("object")) f.Fail("object", "an instance needs its object");
  f.Resource("object", i.object, "object", c.names);
  // The index is checked against game.objects, so objects must be read before rooms.
  if (i.object < 0 || size_t(i.object) >= c.game.objects.size()) f.Fail("object", "no such object");
  f.Int("x", i.x);
  f.Int("y", i.y);
  f.String("code", i.creation_code);
  f.Done();
  // The counter lives in the game rather than the room, so ids increase across all rooms. The
  // first instance gets last_instance_id + 1.
  i.id = ++c.game.last_instance_id;
  room.instance_records.push_back(i);
}

void ReadTile(RReadContext& c, const RJson& value, const std::string& path, CRoom& room) {
  RTile t;
  CFields f(c.source, value, path);
  if (!f.Get("background")) f.Fail("background", "a tile needs its background");
  f.Resource("background", t.background, "background", c.names);
  // Backgrounds must already be read; the tile's default size is taken from the background below.
  if (t.background < 0 || size_t(t.background) >= c.game.backgrounds.size()) f.Fail("background", "no such background");
  // By default a tile shows its whole background.
  const CBackground& b = *c.game.backgrounds[size_t(t.background)].res;
  // These defaults are set before "width" and "height" are read, so an explicit value replaces
  // them.
  t.width = b.GetWidth();
  t.height = b.GetHeight();
  // Position and depth are read into locals and only copied into the tile after every field is
  // parsed.
  int32_t x = 0, y = 0, depth = kDefaultTileDepth;
  f.Int("x", x);
  f.Int("y", y);
  f.Int("left", t.left, 0);
  f.Int("top", t.top, 0);
  f.Int("width", t.width, 0);
  f.Int("height", t.height, 0);
  f.Int("depth", depth);
  f.Done();
  t.x = x;
  t.y = y;
  t.depth = depth;
  t.id = ++c.game.last_tile_id;
  room.tiles.push_back(t);
}

template <class Slot, class Reader>
void ReadSlots(RReadContext& c, CFields& f, const std::string& key, const std::string& what,
               std::array<std::unique_ptr<Slot>, 8>& slots, Reader read) {
  if (const RJson* list = f.Get(key)) {
    // A list longer than the room's 8 slots is refused before anything is read into them.
    if (list->is_array() && list->size() > slots.size()) f.Fail(key, "a room has at most 8 " + what);
    size_t n = 0;
    // Entries fill the slots in order from 0, so 3 entries fill slots 0 to 2 and leave the rest as
    // they were.
    ForEachElement(c, *list, f.PathOf(key), [&](const RJson& v, const std::string& at) { read(c, v, at, *slots[n++]); });
  }
}

std::shared_ptr<CRoom> ReadRoom(RReadContext& c, const RJson& value, const std::string& path) {
  auto room = std::make_shared<CRoom>();
  CFields f(c.source, value, path);
  f.String("caption", room->caption);
  // Width, height and speed must each be at least 1.
  f.Int("width", room->width, 1);
  f.Int("height", room->height, 1);
  f.Int("speed", room->speed, 1);
  f.Bool("persistent", room->persistent);
  f.Color("color", room->background_color);
  f.Bool("show_color", room->show_color);
  f.String("creation_code", room->creation_code);
  ReadSlots(c, f, "backgrounds", "background layers", room->backgrounds, ReadLayer);
  f.Bool("views_enabled", room->views_enabled);
  ReadSlots(c, f, "views", "views", room->views, ReadView);
  // Instances and tiles are appended in array order after the fixed slots are filled.
  if (const RJson* list = f.Get("instances"))
    ForEachElement(c, *list, f.PathOf("instances"), [&](const RJson& v, const std::string& at) { ReadInstance(c, v, at, *room); });
  if (const RJson* list = f.Get("tiles"))
    ForEachElement(c, *list, f.PathOf("tiles"), [&](const RJson& v, const std::string& at) { ReadTile(c, v, at, *room); });
  f.Done();
  return room;
}

}  // namespace

void ReadRooms(RReadContext& c, const RJson& value) {
  c.game.rooms.clear();
  ForEachNamed(c, value, "rooms", [&](const std::string& name, const RJson& v, const std::string& path) {
    c.game.rooms.push_back({true, name, ReadRoom(c, v, path)});
  });
  // An empty "rooms" object is refused once all entries are read.
  if (c.game.rooms.empty()) c.source.Fail("rooms", "a game needs at least one room");
}

void ReadRoomOrder(RReadContext& c, const RJson& value) {
  c.game.room_order.clear();
  ForEachElement(c, value, "room_order", [&](const RJson& v, const std::string& path) {
    // Each entry is resolved by name to an index, which is then checked against the rooms already
    // read, so rooms must come first.
    const int32_t index = ResolveResource(c.source, path, v, "room", c.names);
    if (index < 0 || size_t(index) >= c.game.rooms.size()) c.source.Fail(path, "no such room");
    c.game.room_order.push_back(index);
  });
  // An empty order is refused, just as an empty set of rooms is.
  if (c.game.room_order.empty()) c.source.Fail("room_order", "a game needs at least one room in its order");
}
