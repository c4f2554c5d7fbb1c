#include "core/world/room.h"

#include <algorithm>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/world/collision_grid.h"
#include "core/world/instance.h"
#include "core/world/instance_ids.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/world/room_instances.h"
#include "base/saved_form.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "base/stream.h"
#include "script/value.h"

static CRoom* CollisionGridRoom();
static void RenameInCurrentRoom(CInstance& inst, int32_t old_id);
static void TellCurrentRoomOfMark(CInstance& inst);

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

CRoom::CRoom()
    : script_instances_(std::make_unique<CRoomInstances>()), grid_(std::make_unique<CCollisionGrid>(&instances)) {
  script_instances_->UseIndex(&active_ids_);
  script_instances_->UseRoomLists(this);
  CInstance::SetIdObserver(RenameInCurrentRoom);
  CInstance::SetDestroyObserver(TellCurrentRoomOfMark);
  for (auto& b : backgrounds) b = std::make_unique<CBack>();
  for (auto& v : views) v = std::make_unique<CView>();
  ClearListKeys();
  Clear();
}

CRoom::~CRoom() {
  if (CollisionGridRoom() == this) UseCollisionGrid(nullptr);
  FreeInstances();
}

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
  FreeInstances();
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
  if (!ok) {
    Clear();
    return false;
  }
  for (const RRoomInstance& r : instance_records) {
    CInstance* inst = CInstance::Create(r.id, r.x, r.y, r.object).release();
    inst->creation_code = r.creation_code;
    instances.push_back(inst);
  }
  RebuildObjectLists();
  RebuildDescendantLists();
  RebuildIds();
  ActiveListChanged();
  return true;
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

// ---------------------------------------------------------------------------
// The live room: instances and their lists.

namespace {

CRoom* g_grid_room = nullptr;

void FeedGrid(CInstance& inst) {
  if (g_grid_room) g_grid_room->CollisionGrid().Moved(inst);
}

// An object's parent, or -1 when the object does not exist.
int32_t ParentOf(int32_t object) {
  const CObject* o = GetObject(object);
  return o ? o->parent : -1;
}

// Calls f with each object whose family list holds the instances of the
// object: it and its ancestors, up to the first that does not exist or lies
// outside the lists' count. Bounded by that count, so a parent cycle made at
// run time cannot hold it.
template <class F>
void ForEachFamilyList(int32_t object, int32_t count, F f) {
  int32_t o = object;
  for (int32_t steps = 0; o >= 0 && o < count && ObjectExists(o) && steps <= count; ++steps) {
    f(size_t(o));
    o = ParentOf(o);
    if (o == object) break;
  }
}

template <class List>
void Resize(List& lists) {
  lists.resize(size_t(std::max(0, GetObjectCount())));
}

}  // namespace

void UseCollisionGrid(CRoom* room) {
  CInstance::SetBoundingBoxObserver(FeedGrid);
  if (room == g_grid_room) return;
  g_grid_room = room;
  if (room) room->CollisionGrid().Invalidate();
}

static CRoom* CollisionGridRoom() { return g_grid_room; }

void CRoom::FreeInstances() {
  for (CInstance* i : instances) delete i;
  for (CInstance* i : deactivated) delete i;
  instances.clear();
  deactivated.clear();
  object_lists_.clear();
  descendant_lists_.clear();
  unlisted_ = 0;
  active_ids_.Clear();
  deactivated_ids_.Clear();
  ClearListKeys();
  ActiveListChanged();
}

uint64_t CRoom::ListOrderKey(const CInstance* inst) const {
  return inst->list_generation == list_generation_ ? inst->list_key : UINT64_MAX;
}

// Generations are unique over every room, so an instance's key never passes
// for one given by another room or before the clear.
static uint64_t NewGeneration() {
  static uint64_t last_generation = 0;
  return ++last_generation;
}

void CRoom::ClearListKeys() {
  list_generation_ = NewGeneration();
  list_version_ = list_generation_;
  ListsReshaped();
}

void CRoom::GiveListKey(CInstance* inst) {
  inst->list_generation = list_generation_;
  inst->list_key = next_list_key_++;
}

void CRoom::ActiveListChanged() {
  CRoomInstances& view = *script_instances_;
  view.Clear();
  for (CInstance* i : instances) view.Add(i);
  grid_->Invalidate();
}

void CRoom::RebuildIds() {
  active_ids_.Rebuild(instances);
  deactivated_ids_.Rebuild(deactivated);
}

void CRoom::InstanceRenamed(CInstance* inst, int32_t old_id) {
  active_ids_.Renamed(inst, old_id);
  deactivated_ids_.Renamed(inst, old_id);
}

// Copies that take over an id are made in the room being played.
static void RenameInCurrentRoom(CInstance& inst, int32_t old_id) {
  if (CRoom* room = g_loop.current_room) room->InstanceRenamed(&inst, old_id);
}

static void TellCurrentRoomOfMark(CInstance& inst) {
  if (CRoom* room = g_loop.current_room) room->InstanceMarked(&inst);
}

const std::vector<CInstance*>* CRoom::WalkedList(int32_t target) const {
  return target == kTargetAll ? &instances : ObjectInstanceList(target);
}

CInstance* CRoom::FindLiveInstance(int32_t target, int32_t n) {
  const std::vector<CInstance*>* list = WalkedList(target);
  return list ? live_walks_.Find(target, *list, n, DestroyedMarkCount()) : nullptr;
}

int32_t CRoom::CountLiveInstances(int32_t target) {
  const std::vector<CInstance*>* list = WalkedList(target);
  return list ? live_walks_.Count(target, *list, DestroyedMarkCount()) : 0;
}

// Only an active instance of this room stands in its lists; most marks
// come while no walk is kept, and cost nothing more.
void CRoom::InstanceMarked(const CInstance* inst) {
  bool here = false;
  if (live_walks_.Walking()) {
    const auto same = active_ids_.All(inst->id);
    here = std::find(same.begin(), same.end(), inst) != same.end();
  }
  live_walks_.Marked(DestroyedMarkCount(), [&](int32_t target) {
    return here ? PlaceInList(target, inst) : CLiveWalks::kNotListed;
  });
}

// The instance (an active one of this room) is found by its place in the
// active list, or by its list key in any list the keys order, and only taken
// to be there when the list holds it at that index. When its family says it
// is in the list but neither finds it, the place is unknown and the walk
// starts again.
int32_t CRoom::PlaceInList(int32_t target, const CInstance* inst) const {
  const std::vector<CInstance*>* list = WalkedList(target);
  if (!list) return CLiveWalks::kNotListed;
  const auto at = [&](size_t i) { return i < list->size() && (*list)[i] == inst ? int32_t(i) : -1; };
  // Most often the one destroyed was made last (a shot fired and spent).
  if (const int32_t i = at(list->size() - 1); i >= 0) return i;
  if (target == kTargetAll) {
    if (const int32_t i = at(size_t(inst->script_list_position)); i >= 0) return i;
  } else {
    bool in_family = false;
    ForEachFamilyList(inst->object_index, int32_t(descendant_lists_.size()),
                      [&](size_t list_of) { in_family = in_family || int32_t(list_of) == target; });
    if (!in_family) return CLiveWalks::kNotListed;
  }
  if (target != kTargetAll || keys_follow_active_) {
    const uint64_t key = ListOrderKey(inst);
    const auto by_key = std::lower_bound(list->begin(), list->end(), key,
                                         [&](const CInstance* a, uint64_t k) { return ListOrderKey(a) < k; });
    if (const int32_t i = at(size_t(by_key - list->begin())); i >= 0) return i;
  }
  return CLiveWalks::kPlaceUnknown;
}

CInstance* CRoom::GetInstance(int32_t index) const {
  return index >= 0 && index < InstanceCount() ? instances[size_t(index)] : nullptr;
}

// The exact list of its object, then the descendant lists of the object and
// of every ancestor.
void CRoom::EnterInLists(CInstance* inst) {
  const int32_t count = GetObjectCount();
  if (int32_t(object_lists_.size()) < count) Resize(object_lists_);
  if (int32_t(descendant_lists_.size()) < count) Resize(descendant_lists_);
  const int32_t o = inst->object_index;
  if (o >= 0 && o < count) object_lists_[size_t(o)].push_back(inst);
  if (o >= count) ++unlisted_;
  GiveListKey(inst);
  ForEachFamilyList(o, count, [&](size_t list) { descendant_lists_[list].push_back(inst); });
}

CInstance* CRoom::AddInstance(int32_t object, double x, double y) {
  CInstance* inst = CInstance::Create(NextInstanceId(), x, y, object).release();
  instances.push_back(inst);
  EnterInLists(inst);
  active_ids_.Add(inst);
  script_instances_->Add(inst);
  grid_->Appended(inst);
  return inst;
}

void CRoom::ClearInstances() {
  for (CInstance* i : instances) delete i;
  instances.clear();
  object_lists_.clear();
  descendant_lists_.clear();
  unlisted_ = 0;
  active_ids_.Clear();
  ClearListKeys();
  ActiveListChanged();
}

CInstance* CRoom::GetExactObjectInstance(int32_t object, int32_t i) const {
  if (i < 0 || i >= CountExactObjectInstances(object)) return nullptr;
  return object_lists_[size_t(object)][size_t(i)];
}

int32_t CRoom::CountObjectInstances(int32_t object) const {
  const auto* list = ObjectInstanceList(object);
  return list ? int32_t(list->size()) : 0;
}

CInstance* CRoom::GetObjectInstance(int32_t object, int32_t i) const {
  const auto* list = ObjectInstanceList(object);
  if (!list || i < 0 || i >= int32_t(list->size())) return nullptr;
  return (*list)[size_t(i)];
}

// The exact lists follow the active list as it is now, and so do the list
// keys, which every object list is ordered by.
void CRoom::RebuildObjectLists() {
  keys_follow_active_ = true;
  object_lists_.clear();
  Resize(object_lists_);
  ClearListKeys();
  next_list_key_ = 0;
  unlisted_ = 0;
  for (CInstance* inst : instances) {
    GiveListKey(inst);
    const int32_t o = inst->object_index;
    if (o >= 0 && o < int32_t(object_lists_.size())) object_lists_[size_t(o)].push_back(inst);
    if (o >= int32_t(object_lists_.size())) ++unlisted_;
  }
}

// The descendant lists are built in the order the exact lists keep, not in
// the active list's: after a depth sort the two differ, and a new parent at
// run time must not reorder one kind of list against the other.
// Each list keeps its storage: a parent change builds them all again, and
// filling them costs less than growing them anew.
void CRoom::RebuildDescendantLists() {
  ListsReshaped();
  for (auto& list : descendant_lists_) list.clear();
  Resize(descendant_lists_);
  const auto by_key = [this](const CInstance* a, const CInstance* b) { return ListOrderKey(a) < ListOrderKey(b); };
  std::vector<CInstance*> sorted;
  if (!std::is_sorted(instances.begin(), instances.end(), by_key)) {
    sorted = instances;
    std::stable_sort(sorted.begin(), sorted.end(), by_key);
  }
  const int32_t count = int32_t(descendant_lists_.size());
  for (CInstance* inst : sorted.empty() ? instances : sorted)
    ForEachFamilyList(inst->object_index, count,
                      [&](size_t list) { descendant_lists_[list].push_back(inst); });
}

void CRoom::FamilyChanged(const std::vector<int32_t>& family) {
  if (unlisted_ > 0 && int32_t(object_lists_.size()) < GetObjectCount()) {
    RebuildObjectLists();
    return RebuildDescendantLists();
  }
  for (int32_t object : family)
    if (CountExactObjectInstances(object) > 0) return RebuildDescendantLists();
}

// A persistent room left behind is entered again with its lists as they
// are: they must follow the change now.
void FamilyChangedInLiveRooms(const std::vector<int32_t>& family) {
  bool current_told = false;
  for (const auto& room : g_loop.live_rooms) {
    if (!room) continue;
    room->FamilyChanged(family);
    current_told = current_told || room.get() == g_loop.current_room;
  }
  if (g_loop.current_room && !current_told) g_loop.current_room->FamilyChanged(family);
}

void CRoom::SortInstancesByDepth() {
  auto deeper = [](const CInstance* a, const CInstance* b) { return a->depth > b->depth; };
  if (std::is_sorted(instances.begin(), instances.end(), deeper)) return;
  // A stable sort gives what an insertion sort gives: equal depths keep
  // their order.
  std::stable_sort(instances.begin(), instances.end(), deeper);
  keys_follow_active_ = false;
  ListsReshaped();
  active_ids_.Reordered(instances);
  ActiveListChanged();
}

void CRoom::FreeDestroyedInstances() {
  // Most steps destroy nothing: a plain scan costs no buffer.
  bool any = false;
  for (size_t i = 0; i < instances.size() && !any; ++i) {
    if (i + kPrefetchAheadTight < instances.size()) PrefetchMark(instances[i + kPrefetchAheadTight]);
    any = instances[i]->marked_destroyed;
  }
  if (!any) return;
  auto alive = std::stable_partition(instances.begin(), instances.end(),
                                     [](const CInstance* i) { return !i->marked_destroyed; });
  if (alive == instances.end()) return;
  // Most freed: the index of the rest is quicker made anew.
  const bool most = size_t(instances.end() - alive) * 2 > instances.size();
  for (auto it = alive; it != instances.end(); ++it) {
    if (!most) active_ids_.Remove(*it);
    delete *it;
  }
  instances.erase(alive, instances.end());
  if (most) active_ids_.Rebuild(instances);
  RebuildObjectLists();
  RebuildDescendantLists();
  ActiveListChanged();
}

void CRoom::UpdateActivation() {
  // This update settles whatever marks copies brought.
  TakeCopiedDeactivationNote();
  auto marked = [](const CInstance* i) { return i->marked_deactivated; };
  const bool leaving = std::any_of(instances.begin(), instances.end(), marked);
  const bool returning = std::any_of(deactivated.begin(), deactivated.end(), [&](const CInstance* i) {
    return !marked(i);
  });
  if (!leaving && !returning) return;
  // Instances taken back may have been destroyed while they were off.
  if (returning) NoteDestroyedInstances();
  // Each index follows its list: instances leave from anywhere and enter at
  // the end, so the order of the rest holds.
  std::vector<CInstance*> still_off, active;
  for (CInstance* i : deactivated) {
    if (marked(i)) {
      still_off.push_back(i);
    } else {
      instances.push_back(i);
      deactivated_ids_.Remove(i);
      active_ids_.Add(i);
    }
  }
  for (CInstance* i : instances) {
    if (marked(i)) {
      still_off.push_back(i);
      active_ids_.Remove(i);
      deactivated_ids_.Add(i);
    } else {
      active.push_back(i);
    }
  }
  instances = std::move(active);
  deactivated = std::move(still_off);
  RebuildObjectLists();
  RebuildDescendantLists();
  ActiveListChanged();
}

namespace {

// Takes the instance out of a list ordered by the room's keys: found by its
// key, or by a walk when the key does not lead to it.
template <class Key>
void EraseOrdered(std::vector<CInstance*>& list, CInstance* inst, Key key) {
  auto at = std::lower_bound(list.begin(), list.end(), key(inst),
                             [&](const CInstance* a, uint64_t k) { return key(a) < k; });
  if (at == list.end() || *at != inst) at = std::find(list.begin(), list.end(), inst);
  if (at != list.end()) list.erase(at);
}

void EraseFrom(std::vector<CInstance*>& list, CInstance* inst) {
  auto at = std::find(list.begin(), list.end(), inst);
  if (at != list.end()) list.erase(at);
}

}  // namespace

void CRoom::SettleActivationOf(std::span<CInstance* const> changed) {
  // Past a few instances, or with lists a depth sort put out of key order
  // (which the whole rebuild would reorder), the whole update is as quick;
  // after a copy took a mark, it settles that one too.
  constexpr size_t kFewChanged = 8;
  if (!keys_follow_active_ || changed.size() > kFewChanged || TakeCopiedDeactivationNote())
    return UpdateActivation();
  // Copied: the indexes the span may come from change below.
  CInstance* few[kFewChanged];
  std::copy(changed.begin(), changed.end(), few);
  const std::span<CInstance*> touched(few, changed.size());
  auto is_active = [this](CInstance* inst) {
    const auto same = active_ids_.All(inst->id);
    return std::find(same.begin(), same.end(), inst) != same.end();
  };
  // As the whole update orders them: those taken back first, then those
  // leaving.
  for (CInstance* inst : touched)
    if (!inst->marked_deactivated && !is_active(inst)) TakeBack(inst);
  for (CInstance* inst : touched)
    if (inst->marked_deactivated && is_active(inst)) TakeOff(inst);
}

// Appended to the active list as AddInstance appends a new one.
void CRoom::TakeBack(CInstance* inst) {
  if (std::find(deactivated.begin(), deactivated.end(), inst) == deactivated.end()) return;
  EraseFrom(deactivated, inst);
  deactivated_ids_.Remove(inst);
  // It may have been destroyed while it was off.
  NoteDestroyedInstances();
  instances.push_back(inst);
  EnterInLists(inst);
  active_ids_.Add(inst);
  script_instances_->Add(inst);
  grid_->Appended(inst);
}

// Taken out of the active list and every object list, the others keeping
// their order and keys, and appended to the deactivated list.
void CRoom::TakeOff(CInstance* inst) {
  int32_t at = inst->script_list_position;
  if (GetInstance(at) != inst) at = int32_t(std::find(instances.begin(), instances.end(), inst) - instances.begin());
  if (at >= InstanceCount()) return;
  instances.erase(instances.begin() + at);
  const auto key = [this](const CInstance* i) { return ListOrderKey(i); };
  const int32_t o = inst->object_index;
  if (o >= 0 && o < int32_t(object_lists_.size())) EraseOrdered(object_lists_[size_t(o)], inst, key);
  ForEachFamilyList(o, int32_t(descendant_lists_.size()),
                    [&](size_t list) { EraseOrdered(descendant_lists_[list], inst, key); });
  // The lists no longer only grew at their ends.
  list_version_ = NewGeneration();
  ListsReshaped();
  active_ids_.Remove(inst);
  deactivated.push_back(inst);
  deactivated_ids_.Add(inst);
  script_instances_->Remove(at);
  grid_->Invalidate();
}

void CRoom::ScrollBackgrounds() {
  for (auto& b : backgrounds) {
    b->x += b->hspeed;
    b->y += b->vspeed;
  }
}

void CRoom::Assign(const CRoom* source) {
  Clear();
  if (!source || source == this) return;
  caption = source->caption;
  speed = source->speed;
  width = source->width;
  height = source->height;
  persistent = source->persistent;
  background_color = source->background_color;
  show_color = source->show_color;
  for (size_t i = 0; i < backgrounds.size(); ++i) *backgrounds[i] = *source->backgrounds[i];
  views_enabled = source->views_enabled;
  for (size_t i = 0; i < views.size(); ++i) *views[i] = *source->views[i];
  creation_code = source->creation_code;
  instance_records = source->instance_records;
  auto copy = [](const std::vector<CInstance*>& from, std::vector<CInstance*>& to) {
    to.reserve(from.size());
    for (const CInstance* src : from) {
      auto* inst = new CInstance(src->id, src->x, src->y, src->object_index);
      inst->Assign(*src);
      to.push_back(inst);
    }
  };
  copy(source->instances, instances);
  copy(source->deactivated, deactivated);
  tiles = source->tiles;
  RebuildObjectLists();
  RebuildDescendantLists();
  RebuildIds();
  ActiveListChanged();
}

// ---------------------------------------------------------------------------
// Saved room state.

namespace {

constexpr int32_t kRoomStateVersion = 540;
// The smallest saved form of each listed record, used to refuse counts the
// bytes left cannot hold before anything is allocated.
constexpr size_t kSavedLayerBytes = 6 * 4 + 7 * 8;
constexpr size_t kSavedViewBytes = 14 * 4 + 8;
// An instance without its strings and variables, then two counts.
constexpr size_t kMinSavedInstanceBytes = 356 + 4 + 4;
constexpr size_t kSavedTileBytes = 6 * 8 + 8 * 4;

template <class IO>
void Transfer(IO& io, CBack& b) {
  io.Boolean(b.visible);
  io.Boolean(b.foreground);
  io.Integer(b.background);
  io.Real(b.x);
  io.Real(b.y);
  io.Boolean(b.htiled);
  io.Boolean(b.vtiled);
  io.Real(b.xscale);
  io.Real(b.yscale);
  io.Real(b.hspeed);
  io.Real(b.vspeed);
  io.Integer(b.blend);
  io.Real(b.alpha);
}

template <class IO>
void Transfer(IO& io, CView& v) {
  io.Boolean(v.visible);
  for (int32_t* f : {&v.xview, &v.yview, &v.wview, &v.hview, &v.xport, &v.yport, &v.wport, &v.hport}) io.Integer(*f);
  io.Real(v.angle);
  for (int32_t* f : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object}) io.Integer(*f);
}

template <class IO>
void Transfer(IO& io, RTile& t) {
  io.Real(t.x);
  io.Real(t.y);
  for (int32_t* f : {&t.background, &t.left, &t.top, &t.width, &t.height}) io.Integer(*f);
  io.Real(t.depth);
  io.Integer(t.id);
  io.Real(t.xscale);
  io.Real(t.yscale);
  io.Integer(t.blend);
  io.Real(t.alpha);
  io.Boolean(t.visible);
}

// The room's fixed layers or views: all of them are written; a form with
// more has the extra ones read and dropped, one with fewer leaves the rest
// as they are.
template <class IO, class T, size_t N>
void TransferFixed(IO& io, std::array<std::unique_ptr<T>, N>& items, size_t min_bytes) {
  int32_t count = int32_t(N);
  io.Count(count, min_bytes);
  for (int32_t i = 0; i < count; ++i) {
    T dropped;
    Transfer(io, size_t(i) < N ? *items[size_t(i)] : dropped);
  }
}

// An owned instance list; reading appends each instance before filling it,
// so the room frees what a refused form left.
template <class IO>
void TransferInstances(IO& io, std::vector<CInstance*>& list) {
  int32_t count = int32_t(list.size());
  io.Count(count, kMinSavedInstanceBytes);
  for (int32_t n = 0; n < count; ++n) {
    if constexpr (IO::kReading) list.push_back(new CInstance(0, 0, 0, -1));
    Transfer(io, *list[size_t(n)]);
  }
}

template <class IO>
void TransferTiles(IO& io, std::vector<RTile>& tiles) {
  int32_t count = int32_t(tiles.size());
  io.Count(count, kSavedTileBytes);
  if constexpr (IO::kReading) tiles.resize(size_t(count));
  for (RTile& t : tiles) Transfer(io, t);
}

}  // namespace

template <class IO>
void Transfer(IO& io, CRoom& room) {
  io.Version(kRoomStateVersion);
  io.String(room.caption);
  io.Integer(room.width);
  io.Integer(room.height);
  io.Integer(room.speed);
  io.Boolean(room.persistent);
  io.Integer(room.background_color);
  io.Boolean(room.show_color);
  io.String(room.creation_code);
  TransferFixed(io, room.backgrounds, kSavedLayerBytes);
  io.Boolean(room.views_enabled);
  TransferFixed(io, room.views, kSavedViewBytes);
  TransferInstances(io, room.instances);
  TransferInstances(io, room.deactivated);
  TransferTiles(io, room.tiles);
}

template void Transfer(CSavedFormWriter& io, CRoom& room);
template void Transfer(CSavedFormReader& io, CRoom& room);

// The writer only reads the fields it is handed.
void CRoom::SaveStateToStream(CStream& s) const {
  CSavedFormWriter io(s);
  Transfer(io, const_cast<CRoom&>(*this));
}

bool CRoom::LoadStateFromStream(CStream& s) {
  Clear();
  try {
    CSavedFormReader io(s);
    Transfer(io, *this);
  } catch (const EStreamError&) {
    Clear();
    return false;
  }
  RebuildObjectLists();
  RebuildDescendantLists();
  RebuildIds();
  ActiveListChanged();
  return true;
}

// ---------------------------------------------------------------------------
// Tiles.

namespace {

bool Holds(const RTile& t, double px, double py) {
  return t.x <= px && px < t.x + t.width && t.y <= py && py < t.y + t.height;
}

bool HoldsWithEdges(const RTile& t, double px, double py) {
  return t.x <= px && px <= t.x + t.width && t.y <= py && py <= t.y + t.height;
}

}  // namespace

bool CRoom::GetTile(int32_t index, RTile& tile) const {
  if (index < 0 || index >= TileCount()) return false;
  tile = tiles[size_t(index)];
  return true;
}

void CRoom::SetTile(int32_t index, const RTile& tile) {
  if (index >= 0 && index < TileCount()) tiles[size_t(index)] = tile;
}

int32_t CRoom::AddTile(const RTile& tile) {
  tiles.push_back(tile);
  tiles.back().id = ++g_run.LastTileId;
  cached_tile_index = TileCount() - 1;
  return cached_tile_index;
}

void CRoom::ClearTiles() {
  tiles.clear();
  cached_tile_index = -1;
}

void CRoom::DeleteTile(int32_t index) {
  if (index >= 0 && index < TileCount()) tiles.erase(tiles.begin() + index);
}

int32_t CRoom::FindTileById(int32_t id) {
  if (cached_tile_index >= 0 && cached_tile_index < TileCount() && tiles[size_t(cached_tile_index)].id == id)
    return cached_tile_index;
  for (int32_t i = 0; i < TileCount(); ++i)
    if (tiles[size_t(i)].id == id) return cached_tile_index = i;
  return -1;
}

int32_t CRoom::FindTileAt(int32_t x, int32_t y, bool foreground) {
  for (int32_t i = 0; i < TileCount(); ++i) {
    const RTile& t = tiles[size_t(i)];
    if (Holds(t, x, y) && (t.depth < 0) == foreground) return cached_tile_index = i;
  }
  return -1;
}

void CRoom::DeleteTilesAt(int32_t x, int32_t y, bool foreground) {
  std::erase_if(tiles, [&](const RTile& t) {
    return HoldsWithEdges(t, x, y) && (foreground ? t.depth <= 0 : t.depth >= 0);
  });
}

void CRoom::SortTilesByDepth() {
  auto deeper = [](const RTile& a, const RTile& b) { return a.depth > b.depth; };
  if (std::is_sorted(tiles.begin(), tiles.end(), deeper)) return;
  std::stable_sort(tiles.begin(), tiles.end(), [](const RTile& a, const RTile& b) { return a.depth > b.depth; });
}

void CRoom::HideTileLayer(double depth) {
  for (RTile& t : tiles)
    if (t.depth == depth) t.visible = false;
}

void CRoom::ShowTileLayer(double depth) {
  for (RTile& t : tiles)
    if (t.depth == depth) t.visible = true;
}

int32_t CRoom::DeleteTileLayer(double depth) {
  std::erase_if(tiles, [&](const RTile& t) { return t.depth == depth; });
  return TileCount();
}

void CRoom::ShiftTileLayer(double depth, double dx, double dy) {
  for (RTile& t : tiles)
    if (t.depth == depth) {
      t.x += dx;
      t.y += dy;
    }
}

int32_t CRoom::FindTileInLayerAt(double depth, double x, double y) {
  for (int32_t i = 0; i < TileCount(); ++i) {
    const RTile& t = tiles[size_t(i)];
    if (t.depth == depth && Holds(t, x, y)) return cached_tile_index = i;
  }
  return -1;
}

int32_t CRoom::DeleteTilesInLayerAt(double depth, double x, double y) {
  std::erase_if(tiles, [&](const RTile& t) { return t.depth == depth && Holds(t, x, y); });
  return TileCount();
}

void CRoom::SetTileLayerDepth(double depth, double new_depth) {
  for (RTile& t : tiles)
    if (t.depth == depth) t.depth = new_depth;
}
