// A live instance of an object in a room: its fields, its own variables (the
// id, the variables and the destroyed mark are the language's record,
// CScriptInstance, which the instance extends) and
// the operations that keep its derived values consistent: the setters of
// position, sprite, mask, scale, angle and motion, one step of friction,
// gravity and path motion, the collision tests every query rests on, copying
// and the saved form.
//
// Every change of position, sprite, mask, scale or angle goes through these
// setters. Each takes note of what the bounding box depends on apart from
// the position (the collision sprite's box and origin, the scales and the
// angle), but the box itself is worked out only when it is read: a step
// that sets x and then y pays for one box, not two. Every reader goes
// through BoundingBox(), so none sees a box older than the last setter, and
// the box read is the one the setter would have worked out then, even when
// a sprite's data changes in between. The room's broad phase is told when a
// box goes out of date and reads it anew before it answers. Direction and
// speed are kept consistent with hspeed and vspeed, eagerly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/resources/sprite_mask.h"
#include "script/script_instance.h"

class CStream;
class CSprite;
struct RRectangleQuery;

constexpr int32_t kAlarmCount = 12;

// Aligned to a cache line, so that the field groups below fall on the lines
// they are meant for, and sized (see kInstanceSize) so that the allocator
// puts instances an odd number of lines apart.
class alignas(64) CInstance : public CScriptInstance {
 public:
  CInstance(int32_t id, double x, double y, int32_t object_index);
  ~CInstance() = default;
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  // A new instance of the object at (x, y): the object's sprite, mask, depth
  // and flags, the defaults of every other field, its bounding box computed.
  // The constructor alone sets only the id, the positions and the object
  // index, for instances that Assign or LoadFromStream fill next.
  static std::unique_ptr<CInstance> Create(int32_t id, double x, double y, int32_t object);

  // Copies every field of the other instance, id, object, bounding box and
  // path origin included, and the variables as a deep copy.
  void Assign(const CInstance& other);

  // The saved form: every field in a fixed order, then the variables.
  // Loading takes the bounding box as stored; false when the data ends early
  // or holds a variable list that does not fit (the instance is then
  // partly overwritten).
  void SaveToStream(CStream& s) const;
  bool LoadFromStream(CStream& s);

  // Setters that put the bounding box out of date. SetObjectIndex takes the
  // object's sprite, mask, depth and flags; SetSpriteIndex resets
  // image_index to 0 when the new sprite has no such frame. The scale, angle
  // and position setters act only when the value differs; SetPosition leaves
  // xprevious and yprevious alone.
  void SetObjectIndex(int32_t object);
  void SetSpriteIndex(int32_t sprite);
  void SetMaskIndex(int32_t sprite);
  void SetXScale(double value);
  void SetYScale(double value);
  void SetImageAngle(double value);
  void SetPosition(double new_x, double new_y);

  // Motion: direction (kept in [0, 360)) and speed are kept consistent with
  // hspeed and vspeed; each setter acts only when the value differs from the
  // stored one. A derived value within 0.0001 of an integer becomes it.
  void SetDirection(double value);
  void SetSpeed(double value);
  void SetHspeed(double value);
  void SetVspeed(double value);
  void AddMotion(double dir, double amount);
  void ComputeDirectionAndSpeed();
  void ComputeHspeedVspeed();

  // Alarms 0 to kAlarmCount - 1; another index reads -1 and ignores writes.
  int32_t GetAlarm(int32_t index) const;
  void SetAlarm(int32_t index, int32_t steps);
  // The frame count of the sprite; 0 without one.
  int32_t GetImageNumber() const;

  // Path positions are kept in [0, 1].
  void SetPathPosition(double value);
  void SetPathPositionPrevious(double value);
  void SetPathSpeed(double value);

  void ApplyFrictionAndGravity();
  void StartPath(int32_t path, bool relative, double path_speed_, double scale, double orientation,
                 int32_t end_action);
  // One step along the path; true when an end was reached.
  bool StepPath();

  // Works the bounding box out now from the current sprite, scales, angle
  // and position.
  void UpdateBoundingBox();
  // The bounding box, worked out first when a setter put it out of date.
  // The only way to read it.
  const RBoundingBox& BoundingBox() const {
    if (box_stale_) RefreshBoundingBox();
    return bbox_;
  }
  // The sprite whose masks and box the instance collides with: the mask
  // sprite when set, else its own sprite.
  int32_t CollisionSprite() const;

  // The tests take a box as the half-open area left <= x < right + 1,
  // top <= y < bottom + 1. Destroyed instances never collide, nor does an
  // instance with itself.
  bool CollidesWithPoint(bool precise, double px, double py) const;
  bool CollidesWithRectangle(bool precise, double x1, double y1, double x2, double y2) const;
  // The same for a rectangle worked out once for many instances' tests.
  bool CollidesWithRectangle(bool precise, const RRectangleQuery& rect) const;
  bool CollidesWithEllipse(bool precise, double x1, double y1, double x2, double y2) const;
  bool CollidesWithLine(bool precise, double x1, double y1, double x2, double y2) const;
  bool CollidesWithInstance(const CInstance& other, bool precise) const;
  // The same test with the other instance standing at (other_x, other_y),
  // other_box being its box there (see BoundingBoxAt): a place query tries
  // an instance at a place without moving it.
  bool CollidesWithInstanceAt(const CInstance& other, bool precise, double other_x, double other_y,
                              const RBoundingBox& other_box) const;
  // The box a move to (at_x, at_y) would give, worked out without moving.
  // Moving there and back takes the collision sprite's shape anew and puts
  // the box at the instance's own place out of date when that changes it;
  // so does this, and the answer is the box the move would read. At its own
  // place, its box as it stands.
  RBoundingBox BoundingBoxAt(double at_x, double at_y);

  // Marks the instance destroyed (every pass and target skips it from now
  // on) and notes that a sweep of destroyed instances is due. The first mark
  // is counted (DestroyedMarkCount) and told to the destroy observer.
  void MarkDestroyed();

  // Told when a bounding box goes out of date after it was read, and of
  // every copied or loaded box (the current room's broad phase); none by
  // default.
  using TBoundingBoxObserver = void (*)(CInstance& inst);
  static void SetBoundingBoxObserver(TBoundingBoxObserver observer);
  static TBoundingBoxObserver BoundingBoxObserver();
  // Told when Assign gives an instance another id than it had (the rooms'
  // indexes by id); none by default.
  using TIdObserver = void (*)(CInstance& inst, int32_t old_id);
  static void SetIdObserver(TIdObserver observer);
  // Told when an instance takes its destroyed mark through MarkDestroyed
  // (the current room's counts of live instances); none by default.
  using TDestroyObserver = void (*)(CInstance& inst);
  static void SetDestroyObserver(TDestroyObserver observer);

  // The fields every step reads come first, grouped by the passes over all
  // instances so that each pass touches few cache lines of each (the class
  // is aligned to a line): the box shares the first line with the destroyed
  // mark, which is all a box test reads; the second holds what the passes of
  // positions and motion read, the third what animation and a move's box
  // bookkeeping read, the fourth the box shape a move compares.
 private:
  mutable RBoundingBox bbox_{-100000, -100000, -100000, -100000};
  mutable bool box_stale_ = false;
  // The box was worked out from box_shape_ at (x, y), not copied or loaded.
  mutable bool box_from_shape_ = false;

 public:
  double x = 0, y = 0;
  double xprevious = 0, yprevious = 0;
  double path_position = 0;
  double path_positionprevious = 0;
  double hspeed = 0, vspeed = 0;

  int32_t sprite_index = -1;
  int32_t object_index = -1;
  double image_index = 0;
  double image_speed = 1;
  double friction = 0;
  double gravity = 0;
  int32_t mask_index = -1;
  int32_t path_index = -1;
  double image_xscale = 1;
  double image_yscale = 1;
  double image_angle = 0;
  // Kept by the room's broad phase, never copied or saved: the instance's
  // slot there (valid while the grid's list holds the instance there). It
  // sits beside the box shape, on a line every move reads anyway.
  int32_t grid_slot = -1;

 private:
  // The part of the bounding box that does not depend on the position: the
  // edges' offsets from (x, y) for the sprite, origin, box, scale and angle
  // they were worked out for. A move alone reuses them. What a move compares
  // comes first, then what a box at a whole scale reads.
  struct RBoxShape {
    const CSprite* sprite = nullptr;
    int32_t left = 0, top = 0, right = 0, bottom = 0, xorigin = 0, yorigin = 0;
    double xscale = 0, yscale = 0, angle = 0;
    // Unrotated offsets that are small integers: at a whole position the
    // edges are plain sums, with nothing to round.
    bool whole = false;
    int32_t whole_left = 0, whole_top = 0, whole_right = 0, whole_bottom = 0;
    long double offset_left = 0, offset_top = 0, offset_right = 0, offset_bottom = 0;
  };
  // Brings box_shape_ up to date with the collision sprite (its sprite is
  // null without one), as the box must be worked out at this moment.
  // True when the shape changed.
  bool TakeBoxShape();
  void MarkBoxStale();
  void RefreshBoundingBox() const;
  static RBoundingBox BoxFromShape(const RBoxShape& b, double x, double y);
  static void WorkOutBox(const RBoxShape& b, double x, double y, int32_t& left, int32_t& top, int32_t& right,
                         int32_t& bottom);
  template <class IO>
  friend void Transfer(IO& io, CInstance& inst);
  // Beside the fields a move reads.
  RBoxShape box_shape_;

 public:
  int32_t timeline_index = -1;
  double image_alpha = 1;
  uint32_t image_blend = 0xFFFFFF;
  double depth = 0;
  double xstart = 0, ystart = 0;
  double direction = 0;
  double speed = 0;
  double gravity_direction = 270;
  bool visible = true;
  bool solid = false;
  bool persistent = false;
  int32_t alarm[kAlarmCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool marked_deactivated = false;
  double path_speed = 0;
  double path_scale = 1;
  double path_orientation = 0;
  int32_t path_endaction = 0;
  double path_xorigin = 0, path_yorigin = 0;
  double timeline_position = 0;
  double timeline_speed = 1;
  bool timeline_running = false;
  bool timeline_loop = false;
  std::string creation_code;

  // Kept by the room the instance lives in, never copied or saved: its place
  // in the room's list order (valid while list_generation matches the
  // room's).
  uint64_t list_generation = 0, list_key = 0;
  // Kept by the list the interpreter walks (CRoomInstances): the instance's
  // position in it when it was entered; checked before use.
  int32_t script_list_position = -1;

 private:
  // Brings the size to kInstanceSize.
  [[maybe_unused]] char size_pad_[60];
};

// The heap gives each line-aligned instance its size plus its own header
// rounded up to lines, plus a line: at 11 lines an instance lies 13 lines
// from the next. A pass that reads a field of each of many instances then
// spreads over every cache set; at an even number of lines apart it would
// fill a quarter of them, and such passes ran up to 15% slower.
// (The sizes are those of the 64-bit standard library the runner is built
// with; elsewhere the size is only checked to be whole lines.)
constexpr size_t kInstanceSize = 11 * 64;
#if defined(__GLIBCXX__) && UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(CInstance) == kInstanceSize, "resize size_pad_ when the fields change");
#else
static_assert(sizeof(CInstance) % 64 == 0);
#endif

// Whether a room's active list may hold an instance marked destroyed since
// the last call (which clears the note): noted when an instance is marked,
// copied or loaded so, when a room becomes current and when an active list
// takes instances back. Most steps destroy nothing, and their sweep of the
// room is skipped.
bool TakeDestroyedInstancesNote();
void NoteDestroyedInstances();
// How many instances took their destroyed mark through MarkDestroyed since
// the process started: a count that has moved tells a room's walks of marks
// they were not told of.
uint64_t DestroyedMarkCount();

// Whether an instance took a deactivation mark other than through the
// activation built-ins since the last call (which clears the note): copied
// or loaded so, it may stand in a list its mark does not agree with until
// the next whole update of the lists.
bool TakeCopiedDeactivationNote();

// Asks for the cache lines of an instance's per-step fields ahead of a pass
// over many instances that will reach it: such passes wait on memory, not on
// arithmetic. Changes nothing. PrefetchStepFields asks for every line an
// event or a move may read; the others for the line of one pass.
inline void PrefetchStepFields(const CInstance* inst) {
  __builtin_prefetch(&inst->marked_destroyed);
  __builtin_prefetch(&inst->x);
  __builtin_prefetch(&inst->sprite_index);
  __builtin_prefetch(&inst->image_angle);
}
// The destroyed mark.
inline void PrefetchMark(const CInstance* inst) { __builtin_prefetch(&inst->marked_destroyed); }
// Positions, previous positions, path positions and speeds.
inline void PrefetchPositions(const CInstance* inst) { __builtin_prefetch(&inst->x); }
// Sprite, object, image, friction, gravity, mask, path and scales.
inline void PrefetchImage(const CInstance* inst) { __builtin_prefetch(&inst->sprite_index); }
// The first variables of the instance's own list (the ones its events made
// first); its fields must be in cache, so it is asked for nearer than they are.
inline void PrefetchVariables(const CInstance* inst) {
  const char* first = reinterpret_cast<const char*>(inst->variables.storage());
  if (first == nullptr) return;  // no variables yet: nothing to ask for
  __builtin_prefetch(first);
  __builtin_prefetch(first + 64);
}
// How many instances ahead of the one it works on a pass asks for: passes
// that run events on each, and tight passes that only read or write a few
// fields (these must ask further ahead to cover the time memory takes).
constexpr size_t kPrefetchAhead = 8;
constexpr size_t kPrefetchAheadTight = 32;

// The saved form of an instance, one routine for both directions: io is a
// CSavedFormWriter or a CSavedFormReader (base/saved_form.h).
template <class IO>
void Transfer(IO& io, CInstance& inst);
