// A live instance of an object in a room: its fields and its own variables.
// The id, the variables and the destroyed mark are the language's record
// (CScriptInstance), which the instance extends.
// The operations that keep derived values consistent live in
// core/instance_ops.h (namespace Instance); the methods below are the same
// operations under the instance's own names.
#pragma once

#include <cstdint>
#include <string>

#include "script/script_instance.h"

// Twelve alarms per instance, indexed 0 .. 11; GetAlarm and SetAlarm ignore any index outside that
// range.
constexpr int32_t kAlarmCount = 12;

class CInstance : public CScriptInstance {
 public:
  CInstance(int32_t id, double x, double y, int32_t object_index);
  ~CInstance() = default;
  // Copying goes only through Assign, which also notifies the bounding-box observer.
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  // Copies every field, the stored box included, without recomputing anything.
  void Assign(const CInstance& other);
  void SetObjectIndex(int32_t object);
  void SetSpriteIndex(int32_t sprite);
  void SetMaskIndex(int32_t sprite);
  void SetXScale(double value);
  void SetYScale(double value);
  void SetImageAngle(double value);
  void SetPosition(double new_x, double new_y);
  void SetDirection(double value);
  void SetSpeed(double value);
  void SetHspeed(double value);
  void SetVspeed(double value);
  void AddMotion(double dir, double amount);
  int32_t GetAlarm(int32_t index) const;
  void SetAlarm(int32_t index, int32_t steps);
  int32_t GetImageNumber() const;
  void SetPathPosition(double value);
  void SetPathPositionPrevious(double value);
  void SetPathSpeed(double value);
  void ApplyFrictionAndGravity();
  void StartPath(int32_t path, bool relative, double path_speed_, double scale, double orientation,
                 int32_t end_action);
  bool StepPath();
  void UpdateBoundingBox();
  bool CollidesWithPoint(bool precise, double px, double py) const;
  bool CollidesWithRectangle(bool precise, double x1, double y1, double x2, double y2) const;
  bool CollidesWithEllipse(bool precise, double x1, double y1, double x2, double y2) const;
  bool CollidesWithLine(bool precise, double x1, double y1, double x2, double y2) const;
  bool CollidesWithInstance(const CInstance& other, bool precise) const;

  // -1 when the instance has no sprite; SetSpriteIndex may reset image_index when the new sprite
  // has fewer frames.
  int32_t sprite_index = -1;
  double image_index = 0;
  double image_speed = 1;
  double image_xscale = 1;
  double image_yscale = 1;
  double image_angle = 0;
  double image_alpha = 1;
  uint32_t image_blend = 0xFFFFFF;
  // When 0 or more, this sprite replaces sprite_index for collisions and for the bounding box.
  int32_t mask_index = -1;
  double depth = 0;
  double x = 0, y = 0;
  double xstart = 0, ystart = 0;
  double xprevious = 0, yprevious = 0;
  double direction = 0;
  double speed = 0;
  double friction = 0;
  // 270 is the direction of positive vspeed, so by default gravity adds to vspeed.
  double gravity_direction = 270;
  double gravity = 0;
  double hspeed = 0, vspeed = 0;
  // -100000 on every edge is the box of an instance with no collision sprite.
  int32_t bbox_left = -100000, bbox_top = -100000, bbox_right = -100000, bbox_bottom = -100000;
  bool visible = true;
  bool solid = false;
  bool persistent = false;
  int32_t object_index = -1;
  int32_t alarm[kAlarmCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool marked_deactivated = false;
  int32_t path_index = -1;
  // The path setters clamp both positions to 0 .. 1, and StepPath wraps or reflects a position
  // that passes an end.
  double path_position = 0;
  double path_positionprevious = 0;
  double path_speed = 0;
  double path_scale = 1;
  double path_orientation = 0;
  // In StepPath, 1 wraps the position to the other end, 2 wraps it and shifts the origin by the
  // path's end-to-end offset, 3 reflects it and reverses the speed, and any other value stops on
  // the end reached.
  int32_t path_endaction = 0;
  // The place in the room that the path's first point maps to.
  double path_xorigin = 0, path_yorigin = 0;
  int32_t timeline_index = -1;
  double timeline_position = 0;
  double timeline_speed = 1;
  bool timeline_running = false;
  bool timeline_loop = false;
  std::string creation_code;
};
