#include "core/room_class.h"

#include "core/background_class.h"
#include "core/background_main.h"
#include "core/object_main.h"
#include "core/support_stream.h"

namespace {

// The smallest record each count announces, used to refuse counts that the
// bytes left cannot hold before anything is allocated.
constexpr size_t kLayerBytes = 10 * 4;
constexpr size_t kViewBytes = 14 * 4;
constexpr size_t kInstanceBytes = 5 * 4;
constexpr size_t kTileBytes = 9 * 4;

bool CountFits(int32_t count, size_t record_bytes, const CStream& s) {
  return count >= 0 && size_t(count) <= s.Remaining() / record_bytes;
}

// A stretched layer fills the room: its scales are the room size over the
// image size, for each side that has at least one pixel.
void ApplyStretch(CBack& b, int32_t room_width, int32_t room_height) {
  const CBackground* bg = GetBackground(b.background);
  if (!bg) return;
  if (bg->GetWidth() >= 1) b.xscale = double(room_width) / bg->GetWidth();
  if (bg->GetHeight() >= 1) b.yscale = double(room_height) / bg->GetHeight();
}

}  // namespace

CRoom::CRoom() {
  for (auto& b : backgrounds) b = std::make_unique<CBack>();
  for (auto& v : views) v = std::make_unique<CView>();
  Clear();
}

CRoom::~CRoom() = default;

void CRoom::Clear() {
  caption.clear();
  speed = 30;
  width = 640;
  height = 480;
  persistent = false;
  background_color = 0xC0C0C0;
  show_color = true;
  for (auto& b : backgrounds) *b = CBack();
  views_enabled = false;
  for (auto& v : views) *v = CView();
  creation_code.clear();
  instance_records.clear();
  tiles.clear();
  cached_tile_index = -1;
}

CBack* CRoom::GetBack(int32_t index) {
  return index >= 0 && index < kRoomLayerCount ? backgrounds[size_t(index)].get() : nullptr;
}

CView* CRoom::GetView(int32_t index) {
  return index >= 0 && index < kRoomViewCount ? views[size_t(index)].get() : nullptr;
}

bool CRoom::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kRoomVersion) return false;
  caption = s.ReadString();
  width = s.ReadInteger();
  height = s.ReadInteger();
  speed = s.ReadInteger();
  persistent = s.ReadBoolean();
  background_color = s.ReadInteger();
  show_color = s.ReadBoolean();
  creation_code = s.ReadString();
  bool ok = ReadLayers(s) && ReadViews(s) && ReadInstances(s) && ReadTiles(s);
  if (!ok) Clear();
  return ok;
}

// Layers beyond the eighth are read to stay in step with the data and dropped.
bool CRoom::ReadLayers(CStream& s) {
  int32_t count = s.ReadInteger();
  if (!CountFits(count, kLayerBytes, s)) return false;
  for (int32_t i = 0; i < count; ++i) {
    CBack b;
    b.visible = s.ReadBoolean();
    b.foreground = s.ReadBoolean();
    b.background = s.ReadInteger();
    b.x = s.ReadInteger();
    b.y = s.ReadInteger();
    b.htiled = s.ReadBoolean();
    b.vtiled = s.ReadBoolean();
    b.hspeed = s.ReadInteger();
    b.vspeed = s.ReadInteger();
    b.stretch = s.ReadBoolean();
    if (b.stretch) ApplyStretch(b, width, height);
    if (i < kRoomLayerCount) *backgrounds[size_t(i)] = b;
  }
  return true;
}

// Views beyond the eighth are read and dropped as well.
bool CRoom::ReadViews(CStream& s) {
  views_enabled = s.ReadBoolean();
  int32_t count = s.ReadInteger();
  if (!CountFits(count, kViewBytes, s)) return false;
  for (int32_t i = 0; i < count; ++i) {
    CView v;
    v.visible = s.ReadBoolean();
    v.xview = s.ReadInteger();
    v.yview = s.ReadInteger();
    v.wview = s.ReadInteger();
    v.hview = s.ReadInteger();
    v.xport = s.ReadInteger();
    v.yport = s.ReadInteger();
    v.wport = s.ReadInteger();
    v.hport = s.ReadInteger();
    v.hborder = s.ReadInteger();
    v.vborder = s.ReadInteger();
    v.hspeed = s.ReadInteger();
    v.vspeed = s.ReadInteger();
    v.object = s.ReadInteger();
    if (i < kRoomViewCount) *views[size_t(i)] = v;
  }
  return true;
}

// Every placed instance must be of an object of the table: the live room
// indexes its lists by object.
bool CRoom::ReadInstances(CStream& s) {
  int32_t count = s.ReadInteger();
  if (!CountFits(count, kInstanceBytes, s)) return false;
  instance_records.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    RRoomInstance r;
    r.x = s.ReadInteger();
    r.y = s.ReadInteger();
    r.object = s.ReadInteger();
    r.id = s.ReadInteger();
    r.creation_code = s.ReadString();
    if (r.object < 0 || r.object >= GetObjectCount()) return false;
    instance_records.push_back(std::move(r));
  }
  return true;
}

bool CRoom::ReadTiles(CStream& s) {
  int32_t count = s.ReadInteger();
  if (!CountFits(count, kTileBytes, s)) return false;
  tiles.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    RTile t;
    t.x = s.ReadInteger();
    t.y = s.ReadInteger();
    t.background = s.ReadInteger();
    t.left = s.ReadInteger();
    t.top = s.ReadInteger();
    t.width = s.ReadInteger();
    t.height = s.ReadInteger();
    t.depth = s.ReadInteger();
    t.id = s.ReadInteger();
    tiles.push_back(t);
  }
  return true;
}
