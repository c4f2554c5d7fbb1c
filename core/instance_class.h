// A live instance of an object in a room: its fields and its own variables.
#pragma once

#include <cstdint>
#include <string>

#include "script/variable_class.h"

constexpr int32_t kAlarmCount = 12;

// A plain record: every field is public and set directly, and only the constructor does any work,
// so nothing here keeps derived values such as the bounding box in step.
class CInstance {
 public:
  CInstance(int32_t id, double x, double y, int32_t object_index);
  ~CInstance() = default;
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  // Set only by the constructor's argument; no uniqueness is checked here.
  int32_t id = 0;
  int32_t sprite_index = -1;
  double image_index = 0;
  double image_speed = 1;
  double image_xscale = 1;
  double image_yscale = 1;
  double image_angle = 0;
  double image_alpha = 1;
  uint32_t image_blend = 0xFFFFFF;
  int32_t mask_index = -1;
  double depth = 0;
  double x = 0, y = 0;
  double xstart = 0, ystart = 0;
  double xprevious = 0, yprevious = 0;
  double direction = 0;
  double speed = 0;
  double friction = 0;
  double gravity_direction = 270;
  double gravity = 0;
  double hspeed = 0, vspeed = 0;
  // -100000 on every edge until something computes the box.
  int32_t bbox_left = -100000, bbox_top = -100000, bbox_right = -100000, bbox_bottom = -100000;
  bool visible = true;
  bool solid = false;
  bool persistent = false;
  int32_t object_index = -1;
  int32_t alarm[kAlarmCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The instance's own variables, which belong to no declared field.
  CVariableList variables;
  // Set when the instance is to be destroyed; the flag itself frees nothing.
  bool marked_destroyed = false;
  bool marked_deactivated = false;
  int32_t path_index = -1;
  double path_position = 0;
  double path_positionprevious = 0;
  double path_speed = 0;
  double path_scale = 1;
  double path_orientation = 0;
  int32_t path_endaction = 0;
  double path_xorigin = 0, path_yorigin = 0;
  int32_t timeline_index = -1;
  double timeline_position = 0;
  double timeline_speed = 1;
  bool timeline_running = false;
  bool timeline_loop = false;
  std::string creation_code;
};
