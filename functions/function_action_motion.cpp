// The motion actions: speeds and directions, jumps, snapping, wrapping,
// contact, bouncing and paths, for the instance the action applies to.
#include <cmath>
#include <string>

#include "core/instance_class.h"
#include "core/instance_main.h"
#include "core/room_class.h"
#include "core/run_global.h"
#include "core/sprite_class.h"
#include "core/sprite_main.h"
#include "functions/function_action.h"
#include "script/code_error.h"
#include "script/code_random.h"
#include "script/event_action.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

int64_t Round(double v) {
  const long double r = nearbyintl(static_cast<long double>(v));
  if (!(r > -9.2e18L && r < 9.2e18L)) return 0;
  return int64_t(r);
}

bool Flag(const RValue& v) { return v.real >= 0.5; }

double Radians(double degrees) { return degrees * kPi / 180.0; }

// The instance moved to (x, y) meets a live instance other than itself
// (solid ones only unless all); it is put back afterwards.
bool PlaceMeets(CInstance& inst, double x, double y, bool all) {
  CRoom* room = current_room;
  if (!room) return false;
  const double ox = inst.x, oy = inst.y;
  Instance::SetPosition(inst, x, y);
  bool meets = false;
  for (int32_t i = 0; i < room->InstanceCount() && !meets; ++i) {
    const CInstance* o = room->GetInstance(i);
    if (!o || o == &inst || o->marked_destroyed || (!all && !o->solid)) continue;
    meets = Instance::CollidesWithInstance(inst, *o, true);
  }
  Instance::SetPosition(inst, ox, oy);
  return meets;
}

bool PlaceFree(CInstance& inst, double x, double y, bool all) { return !PlaceMeets(inst, x, y, all); }

void MoveTowardsPoint(CInstance& inst, double x, double y, double speed) {
  Instance::SetHspeed(inst, x - inst.x);
  Instance::SetVspeed(inst, y - inst.y);
  Instance::SetSpeed(inst, speed);
}

void SnapToGrid(CInstance& inst, double hsnap, double vsnap) {
  double x = inst.x, y = inst.y;
  if (hsnap > 0) x = double(nearbyintl(static_cast<long double>(x / hsnap))) * hsnap;
  if (vsnap > 0) y = double(nearbyintl(static_cast<long double>(y / vsnap))) * vsnap;
  Instance::SetPosition(inst, x, y);
}

void WrapAroundRoom(CInstance& inst, bool horizontal, bool vertical) {
  CRoom* room = current_room;
  if (!room) return;
  const CSprite* sprite = GetSprite(inst.sprite_index);
  const double w = sprite ? sprite->GetWidth() * inst.image_xscale : 0;
  const double h = sprite ? sprite->GetHeight() * inst.image_yscale : 0;
  double x = inst.x, y = inst.y;
  if (horizontal) {
    if (inst.hspeed < 0 && x < 0) x += room->width + w;
    else if (inst.hspeed > 0 && x >= room->width) x -= room->width + w;
  }
  if (vertical) {
    if (inst.vspeed < 0 && y < 0) y += room->height + h;
    else if (inst.vspeed > 0 && y >= room->height) y -= room->height + h;
  }
  if (x != inst.x || y != inst.y) Instance::SetPosition(inst, x, y);
}

void MoveToContact(CInstance& inst, bool all, double direction, double maxdist) {
  const int64_t steps = maxdist > 0 ? Round(maxdist) : 1000;
  const double dx = std::cos(Radians(direction)), dy = -std::sin(Radians(direction));
  if (!PlaceFree(inst, inst.x, inst.y, all)) return;
  for (int64_t n = 0; n < steps; ++n) {
    if (!PlaceFree(inst, inst.x + dx, inst.y + dy, all)) return;
    Instance::SetPosition(inst, inst.x + dx, inst.y + dy);
  }
}

void Bounce(CInstance& inst, bool advanced, bool all) {
  bool collided = false;
  if (!PlaceFree(inst, inst.x, inst.y, all)) {
    Instance::SetPosition(inst, inst.xprevious, inst.yprevious);
    collided = true;
  }
  if (advanced) {
    const double d0 = 10 * double(nearbyintl(static_cast<long double>(inst.direction / 10)));
    auto blocked = [&](double a) {
      return !PlaceFree(inst, inst.x + std::cos(Radians(a)) * inst.speed, inst.y - std::sin(Radians(a)) * inst.speed,
                        all);
    };
    double a1 = d0, a2 = d0;
    for (int i = 0; i < 35; ++i) {
      a1 -= 10;
      if (!blocked(a1)) break;
      collided = true;
    }
    for (int i = 0; i < 35; ++i) {
      a2 += 10;
      if (!blocked(a2)) break;
      collided = true;
    }
    if (collided) Instance::SetDirection(inst, a1 + a2 + 180 - d0);
    return;
  }
  const bool h = !PlaceFree(inst, inst.x + inst.hspeed, inst.y, all);
  const bool v = !PlaceFree(inst, inst.x, inst.y + inst.vspeed, all);
  const bool d = !PlaceFree(inst, inst.x + inst.hspeed, inst.y + inst.vspeed, all);
  if ((h && v) || (!h && !v && d)) {
    Instance::SetHspeed(inst, -inst.hspeed);
    Instance::SetVspeed(inst, -inst.vspeed);
  } else if (h) {
    Instance::SetHspeed(inst, -inst.hspeed);
  } else if (v) {
    Instance::SetVspeed(inst, -inst.vspeed);
  }
}

// Keypad layout of action_move's nine positions (5 stops).
const double kKeypadDirections[10] = {0, 225, 270, 315, 180, 0, 0, 135, 90, 45};

}  // namespace

bool ActionPlaceFree(CInstance& inst, double x, double y) { return PlaceFree(inst, x, y, false); }
bool ActionPlaceEmpty(CInstance& inst, double x, double y) { return PlaceFree(inst, x, y, true); }

ACTION_HANDLER(action_move) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const std::string& marks = args[0].str;
  if (marks.size() != 9) {
    ShowRuntimeError("Wrong argument to action_move().", false);
    return true;
  }
  if (marks.find('1') == std::string::npos) return true;
  Instance::SetSpeed(*self, argument_relative ? self->speed + args[1].real : args[1].real);
  int32_t k;
  do {
    k = 1 + RandomBelow(9);
  } while (marks[size_t(k - 1)] != '1');
  if (k == 5) {
    Instance::SetDirection(*self, 0);
    Instance::SetSpeed(*self, 0);
  } else {
    Instance::SetDirection(*self, kKeypadDirections[k]);
  }
  return true;
}

ACTION_HANDLER(action_set_motion) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  if (argument_relative) {
    Instance::AddMotion(*self, args[0].real, args[1].real);
  } else {
    Instance::SetDirection(*self, args[0].real);
    Instance::SetSpeed(*self, args[1].real);
  }
  return true;
}

ACTION_HANDLER(action_set_hspeed) {
  (void)other, (void)argc, (void)result;
  if (self) Instance::SetHspeed(*self, args[0].real + (argument_relative ? self->hspeed : 0));
  return true;
}

ACTION_HANDLER(action_set_vspeed) {
  (void)other, (void)argc, (void)result;
  if (self) Instance::SetVspeed(*self, args[0].real + (argument_relative ? self->vspeed : 0));
  return true;
}

ACTION_HANDLER(action_set_gravity) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  self->gravity_direction = args[0].real + (argument_relative ? self->gravity_direction : 0);
  self->gravity = args[1].real + (argument_relative ? self->gravity : 0);
  return true;
}

ACTION_HANDLER(action_set_friction) {
  (void)other, (void)argc, (void)result;
  if (self) self->friction = args[0].real + (argument_relative ? self->friction : 0);
  return true;
}

ACTION_HANDLER(action_move_point) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const double dx = argument_relative ? self->x : 0, dy = argument_relative ? self->y : 0;
  MoveTowardsPoint(*self, args[0].real + dx, args[1].real + dy, args[2].real);
  return true;
}

ACTION_HANDLER(action_move_to) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const double dx = argument_relative ? self->x : 0, dy = argument_relative ? self->y : 0;
  Instance::SetPosition(*self, args[0].real + dx, args[1].real + dy);
  return true;
}

ACTION_HANDLER(action_move_start) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) Instance::SetPosition(*self, self->xstart, self->ystart);
  return true;
}

ACTION_HANDLER(action_move_random) {
  (void)other, (void)argc, (void)result;
  CRoom* room = current_room;
  if (!self || !room) return true;
  int64_t xmin = 0, xmax = room->width, ymin = 0, ymax = room->height;
  if (SpriteExists(self->sprite_index) || SpriteExists(self->mask_index)) {
    xmin = Round(self->x - self->bbox_left);
    xmax = Round(room->width + self->x - self->bbox_right);
    ymin = Round(self->y - self->bbox_top);
    ymax = Round(room->height + self->y - self->bbox_bottom);
  }
  const int64_t hs = Round(args[0].real), vs = Round(args[1].real);
  // A range that is empty or inverted (an instance larger than the room)
  // proposes its lower end.
  auto draw = [](int64_t low, int64_t high, int64_t snap) {
    int64_t v = low + (high - low >= 1 ? RandomBelow(int32_t(std::min<int64_t>(high - low, INT32_MAX))) : 0);
    if (snap > 0) v = int64_t(std::floor(double(v) / double(snap))) * snap;
    return double(v);
  };
  for (int tries = 0; tries < 100; ++tries) {
    const double nx = draw(xmin, xmax, hs);
    const double ny = draw(ymin, ymax, vs);
    if (PlaceFree(*self, nx, ny, false)) {
      Instance::SetPosition(*self, nx, ny);
      return true;
    }
  }
  return true;
}

ACTION_HANDLER(action_snap) {
  (void)other, (void)argc, (void)result;
  if (self) SnapToGrid(*self, args[0].real, args[1].real);
  return true;
}

ACTION_HANDLER(action_wrap) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const int64_t choice = Round(args[0].real);
  WrapAroundRoom(*self, choice == 0 || choice == 2, choice == 1 || choice == 2);
  return true;
}

ACTION_HANDLER(action_reverse_xdir) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) Instance::SetHspeed(*self, -self->hspeed);
  return true;
}

ACTION_HANDLER(action_reverse_ydir) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) Instance::SetVspeed(*self, -self->vspeed);
  return true;
}

ACTION_HANDLER(action_move_contact) {
  (void)other, (void)argc, (void)result;
  if (self) MoveToContact(*self, Flag(args[2]), args[0].real, args[1].real);
  return true;
}

ACTION_HANDLER(action_bounce) {
  (void)other, (void)argc, (void)result;
  if (self) Bounce(*self, Flag(args[0]), args[1].real == 1.0);
  return true;
}

ACTION_HANDLER(action_path) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  Instance::StartPath(*self, int32_t(Round(args[0].real)), args[3].real < 0.5, args[1].real, 1, 0,
                      int32_t(Round(args[2].real)));
  return true;
}

ACTION_HANDLER(action_path_end) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) Instance::StartPath(*self, -1, false, 0, 1, 0, 0);
  return true;
}

ACTION_HANDLER(action_path_position) {
  (void)other, (void)argc, (void)result;
  if (self) Instance::SetPathPosition(*self, args[0].real + (argument_relative ? self->path_position : 0));
  return true;
}

ACTION_HANDLER(action_path_speed) {
  (void)other, (void)argc, (void)result;
  if (self) Instance::SetPathSpeed(*self, args[0].real + (argument_relative ? self->path_speed : 0));
  return true;
}

// The step planners come with the motion planner module; until it lands
// these two actions leave the instance where it is.
ACTION_HANDLER(action_linear_step) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  return true;
}

ACTION_HANDLER(action_potential_step) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  return true;
}
