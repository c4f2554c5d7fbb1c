// A room: the room resource read from the game data and the live room the
// game runs in (a copy of the resource made on the first visit): properties,
// 8 background layers, 8 views, the active and deactivated instances with
// the per-object lists, and the tiles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/world/instance_index.h"
#include "core/world/live_walks.h"

class CStream;
class CInstance;
class CRoomInstances;
class CCollisionGrid;

constexpr int32_t kRoomVersion = 541;
constexpr int kRoomLayerCount = 8;
constexpr int kRoomViewCount = 8;

// One background layer.
class CBack {
 public:
  bool visible = false;
  bool foreground = false;
  int32_t background = -1;
  double x = 0, y = 0;
  bool htiled = true, vtiled = true;
  double hspeed = 0, vspeed = 0;
  double xscale = 1, yscale = 1;
  int32_t blend = 0xFFFFFF;
  double alpha = 1;
  // The author's stretch choice, kept as read; the scales above carry its effect.
  bool stretch = false;
};

// One view.
class CView {
 public:
  bool visible = false;
  int32_t xview = 0, yview = 0, wview = 640, hview = 480;
  int32_t xport = 0, yport = 0, wport = 640, hport = 480;
  double angle = 0;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;  // -1: unlimited
  int32_t object = -1;               // an object index or an instance id to follow
};

// A tile, copied whole.
struct RTile {
  double x = 0, y = 0;
  int32_t background = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;
  double depth = 0;
  int32_t id = 0;
  double xscale = 1, yscale = 1;
  int32_t blend = 0xFFFFFF;
  double alpha = 1;
  bool visible = true;
};

// An instance as the room record places it; the live room makes a live
// instance of each, keeping its id.
struct RRoomInstance {
  int32_t x = 0, y = 0;
  int32_t object = 0;
  int32_t id = 0;
  std::string creation_code;
};

class CRoom {
 public:
  CRoom();
  virtual ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Defaults; frees every instance and tile.
  void Clear();
  // Clear, then a copy of the source (none: defaults): properties, layers,
  // views, instances with their ids, tiles.
  void Assign(const CRoom* source);
  // The room record; false (room at its defaults) for a version other than 541
  // or data that does not hold what its counts announce. Each placed
  // instance becomes a live instance keeping its stored id.
  bool LoadFromStream(CStream& s);
  // The saved room state (version 540): properties, layers, views, both
  // instance lists in their saved form, tiles. Loading clears the room
  // first; false (room at its defaults) for another version or data that
  // does not hold what it announces.
  void SaveStateToStream(CStream& s) const;
  bool LoadStateFromStream(CStream& s);
  CBack* GetBack(int32_t index);
  CView* GetView(int32_t index);

  // Instances. The room owns every instance in both lists.
  int32_t InstanceCount() const { return int32_t(instances.size()); }
  int32_t DeactivatedCount() const { return int32_t(deactivated.size()); }
  CInstance* GetInstance(int32_t index) const;
  // A new instance with the next id, entered in every list; no event runs.
  CInstance* AddInstance(int32_t object, double x, double y);
  void ClearInstances();
  int32_t CountExactObjectInstances(int32_t object) const {
    return object >= 0 && size_t(object) < object_lists_.size() ? int32_t(object_lists_[size_t(object)].size()) : 0;
  }
  CInstance* GetExactObjectInstance(int32_t object, int32_t i) const;
  // The same list whole (empty for an object without one); good until the
  // lists next change.
  const std::vector<CInstance*>& ExactObjectInstances(int32_t object) const {
    static const std::vector<CInstance*> none;
    return object >= 0 && size_t(object) < object_lists_.size() ? object_lists_[size_t(object)] : none;
  }
  // The n-th instance not marked destroyed, in list order, of every active
  // instance (target -3) or of an object's list (its instances and its
  // descendants'); none past the last or for another target. A loop with n
  // rising one at a time costs what it visits, not n each time.
  CInstance* FindLiveInstance(int32_t target, int32_t n);
  // How many instances not marked destroyed that list holds (0 for another
  // target); at once when asked again.
  int32_t CountLiveInstances(int32_t target);
  // An instance was marked destroyed while this room is the current one
  // (told by every mark, so the walks above stay true).
  void InstanceMarked(const CInstance* inst);
  // The object's instances and those of its descendants.
  int32_t CountObjectInstances(int32_t object) const;
  CInstance* GetObjectInstance(int32_t object, int32_t i) const;
  const std::vector<CInstance*>* ObjectInstanceList(int32_t object) const {
    return object >= 0 && size_t(object) < descendant_lists_.size() ? &descendant_lists_[size_t(object)] : nullptr;
  }
  void RebuildObjectLists();
  void RebuildDescendantLists();
  // The parent chains of these objects changed (an object and what inherits
  // from it): the descendant lists are built anew when any of them has
  // instances here, the only ones that can move; all the lists when an
  // object was added that instances here carry already (a saved game may
  // hold instances of objects the game made at run time). Every live room
  // is told at once (FamilyChangedInLiveRooms), so a walk never meets an old
  // family.
  void FamilyChanged(const std::vector<int32_t>& family);
  // Orders the instances as the object lists hold them: every object list
  // is built in one common order, so one key per instance serves them all.
  uint64_t ListOrderKey(const CInstance* inst) const;
  // Changes whenever the exact object lists are built anew; between changes
  // they only grow at their ends.
  uint64_t ListGeneration() const { return list_version_; }
  // Stable, larger depths first; nothing when already in order.
  void SortInstancesByDepth();
  void FreeDestroyedInstances();
  // Moves instances between the lists as their deactivation marks ask.
  void UpdateActivation();
  // The same when only these instances' marks can differ from the list each
  // is in (the marks of the others were settled), quicker for a few.
  void SettleActivationOf(std::span<CInstance* const> changed);
  void ScrollBackgrounds();
  // The active and the deactivated instances by id, each in its list's
  // order (see CInstanceIndex).
  const CInstanceIndex& ActiveIds() const { return active_ids_; }
  const CInstanceIndex& DeactivatedIds() const { return deactivated_ids_; }
  // An instance of this room now carries another id than old_id (a copy took
  // over the id of the instance it copies, or gave it back).
  void InstanceRenamed(CInstance* inst, int32_t old_id);
  // The list the interpreter walks (all, ids, object targets, with).
  CRoomInstances& ScriptInstances() { return *script_instances_; }
  // The broad phase over the active list; kept in step while this room is
  // the one whose instances move (see UseCollisionGrid).
  CCollisionGrid& CollisionGrid() { return *grid_; }

  // Tiles.
  int32_t TileCount() const { return int32_t(tiles.size()); }
  bool GetTile(int32_t index, RTile& tile) const;
  void SetTile(int32_t index, const RTile& tile);
  int32_t AddTile(const RTile& tile);
  void ClearTiles();
  void DeleteTile(int32_t index);
  int32_t FindTileById(int32_t id);
  int32_t FindTileAt(int32_t x, int32_t y, bool foreground);
  void DeleteTilesAt(int32_t x, int32_t y, bool foreground);
  void SortTilesByDepth();
  void HideTileLayer(double depth);
  void ShowTileLayer(double depth);
  int32_t DeleteTileLayer(double depth);
  void ShiftTileLayer(double depth, double dx, double dy);
  int32_t FindTileInLayerAt(double depth, double x, double y);
  int32_t DeleteTilesInLayerAt(double depth, double x, double y);
  void SetTileLayerDepth(double depth, double new_depth);

  std::string caption;
  int32_t speed = 30;
  int32_t width = 640;
  int32_t height = 480;
  bool persistent = false;
  int32_t background_color = 0xC0C0C0;
  bool show_color = true;
  std::array<std::unique_ptr<CBack>, kRoomLayerCount> backgrounds;
  bool views_enabled = false;
  std::array<std::unique_ptr<CView>, kRoomViewCount> views;
  std::string creation_code;
  // The placed instances as the record holds them (what a writer writes).
  std::vector<RRoomInstance> instance_records;
  // Active instances in list order, and deactivated ones; owned.
  std::vector<CInstance*> instances;
  std::vector<CInstance*> deactivated;
  std::vector<RTile> tiles;
  int32_t cached_tile_index = -1;

 private:
  void FreeInstances();
  void ActiveListChanged();
  // The list a live walk of the target goes over, or none.
  const std::vector<CInstance*>* WalkedList(int32_t target) const;
  // Where an active instance of this room stands in the target's walked
  // list (see CLiveWalks).
  int32_t PlaceInList(int32_t target, const CInstance* inst) const;
  // A list changed other than by entries appended at its end.
  void ListsReshaped() { live_walks_.Forget(); }
  CLiveWalks live_walks_;
  void EnterInLists(CInstance* inst);

  // Per object index: the active instances of exactly that object, and of it
  // with its descendants.
  std::vector<std::vector<CInstance*>> object_lists_;
  std::vector<std::vector<CInstance*>> descendant_lists_;
  // The list order: each entered instance takes the next key under the
  // current generation; clearing the keys starts a new generation.
  void ClearListKeys();
  void GiveListKey(CInstance* inst);
  uint64_t list_generation_ = 0;
  // The generation of the lists as ListGeneration tells it: new when the
  // keys are, and when an instance leaves the lists with the keys kept.
  uint64_t list_version_ = 0;
  // Whether the keys rise along the active list (a depth sort can reorder
  // it against them until the lists are next built).
  bool keys_follow_active_ = true;
  // Active instances entered whose object lay past the object table, so in
  // no list (counted since the lists were last built, leavers not taken off).
  int32_t unlisted_ = 0;
  void TakeBack(CInstance* inst);
  void TakeOff(CInstance* inst);
  uint64_t next_list_key_ = 0;
  CInstanceIndex active_ids_;
  CInstanceIndex deactivated_ids_;
  void RebuildIds();
  std::unique_ptr<CRoomInstances> script_instances_;
  std::unique_ptr<CCollisionGrid> grid_;

  bool ReadLayers(CStream& s);
  bool ReadViews(CStream& s);
  bool ReadInstances(CStream& s);
  bool ReadTiles(CStream& s);
};

// The saved room state, one routine for both directions: io is a
// CSavedFormWriter or a CSavedFormReader (base/saved_form.h). Reading into a
// cleared room leaves its lists to be rebuilt, as LoadStateFromStream does.
template <class IO>
void Transfer(IO& io, CRoom& room);

// FamilyChanged for every live room, the current one included.
void FamilyChangedInLiveRooms(const std::vector<int32_t>& family);

// The room whose instances' bounding box changes feed its broad phase (the
// live room being played). Switching rooms rebuilds the grid on its next use.
void UseCollisionGrid(CRoom* room);
