/*
 * Writes the rooms section and the room order section. Each room entry becomes a compressed block
 * holding an exists flag and, when set, the name and the room record. The record follows a fixed
 * order: settings, background layers, views, instances, tiles. Whole rounds double-valued fields
 * to the nearest integer, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
 */
#include <cmath>

#include "core/world/room.h"
#include "tests/support/section_writers.h"

namespace {

// The record stores layer positions and speeds and tile positions and depths
// as integers.
int32_t Whole(double v) { return int32_t(std::lround(v)); }

void WriteLayer(CStream& s, const CBack& b) {
  s.WriteBoolean(b.visible);
  s.WriteBoolean(b.foreground);
  s.WriteInteger(b.background);
  s.WriteInteger(Whole(b.x));
  s.WriteInteger(Whole(b.y));
  s.WriteBoolean(b.htiled);
  s.WriteBoolean(b.vtiled);
  s.WriteInteger(Whole(b.hspeed));
  s.WriteInteger(Whole(b.vspeed));
  s.WriteBoolean(b.stretch);
}

void WriteView(CStream& s, const CView& v) {
  s.WriteBoolean(v.visible);
  // Thirteen integers in fixed order follow the visible flag; a reader must take them in the same
  // order.
  for (int32_t x : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport, v.hborder, v.vborder,
                    v.hspeed, v.vspeed, v.object})
    s.WriteInteger(x);
}

void WriteRoomRecord(CStream& s, const CRoom& r) {
  s.WriteInteger(kRoomVersion);
  s.WriteString(r.caption);
  s.WriteInteger(r.width);
  s.WriteInteger(r.height);
  s.WriteInteger(r.speed);
  s.WriteBoolean(r.persistent);
  s.WriteInteger(r.background_color);
  s.WriteBoolean(r.show_color);
  s.WriteString(r.creation_code);
  // The constant count is written, but the loop writes every element of r.backgrounds, so the
  // vector must hold exactly kRoomLayerCount layers; the same holds for views and kRoomViewCount.
  s.WriteInteger(kRoomLayerCount);
  for (const auto& b : r.backgrounds) WriteLayer(s, *b);
  s.WriteBoolean(r.views_enabled);
  s.WriteInteger(kRoomViewCount);
  for (const auto& v : r.views) WriteView(s, *v);
  s.WriteInteger(int32_t(r.instance_records.size()));
  for (const auto& i : r.instance_records) {
    s.WriteInteger(i.x);
    s.WriteInteger(i.y);
    s.WriteInteger(i.object);
    s.WriteInteger(i.id);
    s.WriteString(i.creation_code);
  }
  s.WriteInteger(int32_t(r.tiles.size()));
  for (const auto& t : r.tiles) {
    // Tile x, y and depth are rounded through Whole; the other fields are written as stored.
    for (int32_t x : {Whole(t.x), Whole(t.y), t.background, t.left, t.top, t.width, t.height, Whole(t.depth), t.id})
      s.WriteInteger(x);
  }
}

}  // namespace

void WriteRoomsSection(CStream& s, const std::vector<WEntry<CRoom>>& rooms, int32_t last_instance_id,
                       int32_t last_tile_id) {
  s.WriteInteger(800);
  s.WriteInteger(int32_t(rooms.size()));
  for (const auto& e : rooms) {
    CStream block;
    const bool exists = e.exists && e.res;
    block.WriteBoolean(exists);
    if (exists) {
      block.WriteString(e.name);
      WriteRoomRecord(block, *e.res);
    }
    s.WriteCompressedStream(block);
  }
  // These two ids follow all room blocks and are not compressed.
  s.WriteInteger(last_instance_id);
  s.WriteInteger(last_tile_id);
}

// Writes a leading integer, a count, and each entry of order as given.
void WriteRoomOrderSection(CStream& s, const std::vector<int32_t>& order) {
  s.WriteInteger(700);
  s.WriteInteger(int32_t(order.size()));
  for (int32_t r : order) s.WriteInteger(r);
}
