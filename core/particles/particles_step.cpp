// One step of a particle system (ageing and spawning, motion, deflectors,
// changers, destroyers, appearance, streams), its drawing, and the depth
// queries that room drawing merges systems by.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/particles/particle_shapes.h"
#include "core/particles/particles.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "graphics/draw_device.h"
#include "script/random.h"

static void DirectionToVector(double& dx, double& dy, double direction, double length);

namespace {

constexpr double kDegrees = std::numbers::pi / 180;

// The type record a particle reads: its slot, which a destroyed type leaves
// at the defaults. A slot outside the table (only after a reset) reads the
// defaults as well.
const RParticleType& TypeOf(const RParticle& p) {
  static const RParticleType defaults;
  if (p.type < 0 || size_t(p.type) >= g_particles.types.size()) return defaults;
  return g_particles.types[size_t(p.type)];
}

// The live particles move down over the dead ones, keeping their order.
void Squeeze(RParticleSystem& s) {
  auto& v = s.particles;
  v.erase(std::remove_if(v.begin(), v.end(), [](const RParticle& p) { return !p.alive; }), v.end());
}

// How many particles a death or step number makes: -n one with chance 1/n.
int32_t SpawnCount(int32_t n) {
  if (n < 0) return RandomBelowUnsigned(uint32_t(-int64_t(n))) == 0 ? 1 : 0;
  return n;
}

void AgeParticles(int32_t ind, RParticleSystem& s) {
  // Particles born in this pass are not visited; the array may move.
  const size_t count = s.particles.size();
  for (size_t i = 0; i < count; ++i) {
    RParticle& p = s.particles[i];
    ++p.age;
    const RParticleType& t = TypeOf(p);
    const double x = p.x, y = p.y;
    if (p.age >= p.lifetime) {
      p.alive = false;
      const int32_t type = t.death_type, n = SpawnCount(t.death_number);
      if (n >= 1) CreateParticles(ind, x, y, type, n);
    } else {
      const int32_t type = t.step_type, n = SpawnCount(t.step_number);
      if (n >= 1) CreateParticles(ind, x, y, type, n);
    }
  }
  Squeeze(s);
}

// The force of the attractors on a particle at (x, y): additive ones add to
// the velocity, the others to a plain offset of this step's move.
void Attract(const RParticleSystem& s, double x, double y, double& vx, double& vy, double& ox, double& oy) {
  for (const RParticleAttractor& a : s.attractors) {
    if (!a.in_use) continue;
    const double dx = a.x - x, dy = a.y - y, d = std::sqrt(dx * dx + dy * dy);
    if (d > a.distance || d == 0 || a.force == 0 || a.distance == 0) continue;
    double fx = a.force * dx / d, fy = a.force * dy / d;
    if (a.kind == 1 || a.kind == 2) {
      const double k = (a.distance - d) / a.distance;
      const double f = a.kind == 1 ? k : k * k;
      fx *= f;
      fy *= f;
    }
    if (a.additive) {
      vx += fx;
      vy += fy;
    } else {
      ox += fx;
      oy += fy;
    }
  }
}

void MoveParticles(RParticleSystem& s) {
  const bool attractors = !s.attractors.empty();
  for (RParticle& p : s.particles) {
    const RParticleType& t = TypeOf(p);
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.speed = std::max(p.speed + t.speed_increment, 0.0);
    p.direction += t.direction_increment;
    p.angle += t.angle_increment;
    double ox = 0, oy = 0;
    if (t.gravity_amount != 0 || attractors) {
      double vx = 0, vy = 0;
      DirectionToVector(vx, vy, p.direction, p.speed);
      if (t.gravity_amount != 0) {
        double gx = 0, gy = 0;
        DirectionToVector(gx, gy, t.gravity_direction, t.gravity_amount);
        vx += gx;
        vy += gy;
      }
      if (attractors) Attract(s, p.x, p.y, vx, vy, ox, oy);
      VectorToDirection(p.direction, p.speed, vx, vy);
    }
    double direction = p.direction, speed = p.speed;
    if (t.direction_wiggle != 0) direction += ParticleWiggle(p.age + 3 * int64_t(p.phase), 24) * t.direction_wiggle;
    if (t.speed_wiggle != 0) speed += ParticleWiggle(p.age + 4 * int64_t(p.phase), 20) * t.speed_wiggle;
    double mx = 0, my = 0;
    DirectionToVector(mx, my, direction, speed);
    p.x += mx + ox;
    p.y += my + oy;
  }
}

bool RegionUsable(const RParticleRegion& r) { return r.xmin < r.xmax && r.ymin < r.ymax; }

bool Inside(const RParticleRegion& r, const RParticle& p) {
  return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

// The particle's place in the region as -1 .. 1 on both axes.
void Normalised(const RParticleRegion& r, const RParticle& p, double& nx, double& ny) {
  nx = 2 * (p.x - (r.xmin + r.xmax) / 2) / (r.xmax - r.xmin);
  ny = 2 * (p.y - (r.ymin + r.ymax) / 2) / (r.ymax - r.ymin);
}

// Runs act(element, particle) for each element in use whose region is not
// empty and each particle inside that region (edges included).
template <class E, class F>
void ForParticlesInside(RParticleSystem& s, const std::vector<E>& elements, F act) {
  for (const E& e : elements) {
    if (!e.in_use || !RegionUsable(e.region)) continue;
    for (RParticle& p : s.particles)
      if (Inside(e.region, p)) act(e, p);
  }
}

// Whether a changer's or destroyer's shape takes in a particle of its region.
bool ShapeHolds(int32_t shape, const RParticleRegion& r, const RParticle& p) {
  double nx = 0, ny = 0;
  Normalised(r, p, nx, ny);
  if (shape == 1) return nx * nx + ny * ny <= 1;
  if (shape == 2) return std::fabs(nx) + std::fabs(ny) <= 1;
  return true;
}

void ApplyParticleDeflectors(RParticleSystem& s) {
  ForParticlesInside(s, s.deflectors, [](const RParticleDeflector& d, RParticle& p) {
    if (d.kind == 1) {
      p.direction = 180 - p.direction;
      if (p.direction < 0) p.direction += 360;
      p.x = 2 * p.xprevious - p.x;
    } else {
      p.direction = 360 - p.direction;
      p.y = 2 * p.yprevious - p.y;
    }
    p.speed = std::max(p.speed - d.friction, 0.0);
  });
}

void ApplyParticleChangers(RParticleSystem& s) {
  ForParticlesInside(s, s.changers, [](const RParticleChanger& c, RParticle& p) {
    if (!ShapeHolds(c.shape, c.region, p) || p.type != c.type_from) return;
    RParticle fresh;
    // A to-type that does not exist changes nothing: the particle keeps its
    // own, valid type.
    if (!InitParticle(c.type_to, fresh, p.x, p.y)) return;
    if (c.kind == 0) {
      p = fresh;
      return;
    }
    p.type = c.type_to;
    if (c.kind == 1) {
      p.colour = fresh.colour;
      p.alpha = fresh.alpha;
      p.size = fresh.size;
      p.image_start = fresh.image_start;
      p.angle = fresh.angle;
    } else {
      p.speed = fresh.speed;
      p.direction = fresh.direction;
    }
  });
}

void ApplyParticleDestroyers(RParticleSystem& s) {
  // The line (3) and unknown shapes destroy nothing.
  ForParticlesInside(s, s.destroyers, [](const RParticleDestroyer& d, RParticle& p) {
    if (d.shape >= 0 && d.shape <= 2 && ShapeHolds(d.shape, d.region, p)) p.alive = false;
  });
  Squeeze(s);
}

void UpdateParticleAppearance(RParticleSystem& s) {
  for (RParticle& p : s.particles) {
    const RParticleType& t = TypeOf(p);
    p.size = std::max(p.size + t.size_increment, 0.0);
    UpdateParticleColor(p);
    const double h = p.lifetime > 0 ? 2.0 * p.age / p.lifetime : 1.0;
    p.alpha = h < 1 ? (1 - h) * t.alpha_start + h * t.alpha_middle : (2 - h) * t.alpha_middle + (h - 1) * t.alpha_end;
  }
}

void StreamEmitters(int32_t ind, RParticleSystem& s) {
  // Bursts never change the emitter list; it is indexed all the same.
  for (size_t e = 0; e < s.emitters.size(); ++e) {
    const RParticleEmitter em = s.emitters[e];
    if (em.in_use && em.stream_number != 0) BurstParticleEmitter(ind, int32_t(e), em.particle_type, em.stream_number);
  }
}

// The blend mode of the particles drawn in a row: additive ones switch it to
// additive and the first normal one after them back to normal.
class CBlendSwitch {
 public:
  void Use(bool additive) {
    if (additive == additive_) return;
    SetBlendMode(additive ? 1 : 0);
    additive_ = additive;
  }

 private:
  bool additive_ = false;
};

const CSprite* SpriteOf(const RParticleType& t) {
  if (SpriteExists(t.sprite)) return GetSprite(t.sprite);
  return ParticleShapeSprite(t.shape);
}

void DrawParticle(const RParticle& p, double ox, double oy, CBlendSwitch& blend) {
  if (p.lifetime <= 0) return;
  const RParticleType& t = TypeOf(p);
  const CSprite* sprite = SpriteOf(t);
  if (sprite == nullptr || sprite->frame_count <= 0) return;
  // 64-bit: a long life plus a random start image passes the int32 range.
  int64_t frame = p.image_start;
  if (t.animate) frame += t.stretch ? int64_t(std::floor(double(sprite->frame_count) * p.age / p.lifetime)) : p.age;
  frame %= sprite->frame_count;
  double angle = p.angle;
  if (t.angle_relative) angle += p.direction;
  if (t.angle_wiggle != 0) angle += ParticleWiggle(p.age + 2 * int64_t(p.phase), 16) * t.angle_wiggle;
  double size = p.size;
  if (t.size_wiggle != 0) size += ParticleWiggle(p.age + int64_t(p.phase), 16) * t.size_wiggle;
  blend.Use(t.additive);
  sprite->DrawExt(int32_t(frame), p.x + ox, p.y + oy, t.xscale * size, t.yscale * size, angle, p.colour, p.alpha);
}

// The systems room drawing sees: existing, with automatic draw on.
template <class F>
void ForDrawnSystems(F visit) {
  for (size_t i = 0; i < g_particles.systems.size(); ++i) {
    const RParticleSystem& s = g_particles.systems[i];
    if (s.in_use && s.automatic_draw) visit(int32_t(i), s);
  }
}

}  // namespace

void UpdateParticleSystem(int32_t ind) {
  RParticleSystem* s = GetParticleSystem(ind);
  if (s == nullptr) return;
  AgeParticles(ind, *s);
  MoveParticles(*s);
  if (!s->deflectors.empty()) ApplyParticleDeflectors(*s);
  if (!s->changers.empty()) ApplyParticleChangers(*s);
  if (!s->destroyers.empty()) ApplyParticleDestroyers(*s);
  UpdateParticleAppearance(*s);
  StreamEmitters(ind, *s);
}

void UpdateAllParticleSystems() {
  for (size_t i = 0; i < g_particles.systems.size(); ++i) {
    const RParticleSystem& s = g_particles.systems[i];
    if (s.in_use && s.automatic_update) UpdateParticleSystem(int32_t(i));
  }
}

void DrawParticleSystem(int32_t ind) {
  const RParticleSystem* s = GetParticleSystem(ind);
  if (s == nullptr || s->particles.empty()) return;
  PrepareParticleShapesForDrawing();
  const bool interpolation = GetTextureInterpolation();
  SetTextureInterpolation(true);
  CBlendSwitch blend;
  if (s->draw_oldest_first) {
    for (const RParticle& p : s->particles) DrawParticle(p, s->x, s->y, blend);
  } else {
    for (auto p = s->particles.rbegin(); p != s->particles.rend(); ++p) DrawParticle(*p, s->x, s->y, blend);
  }
  blend.Use(false);
  SetTextureInterpolation(interpolation);
}

double HighestParticleSystemDepth() {
  double best = kNoParticleSystemDepth;
  ForDrawnSystems([&](int32_t, const RParticleSystem& s) { best = std::max(best, s.depth); });
  return best;
}

double NextParticleSystemDepthBelow(double limit) {
  double best = kNoParticleSystemDepth;
  ForDrawnSystems([&](int32_t, const RParticleSystem& s) {
    if (s.depth < limit && s.depth > best) best = s.depth;
  });
  return best;
}

void DrawParticleSystemsAtDepth(double depth) {
  for (size_t i = 0; i < g_particles.systems.size(); ++i) {
    const RParticleSystem& s = g_particles.systems[i];
    if (s.in_use && s.automatic_draw && std::fabs(s.depth - depth) < 0.01) DrawParticleSystem(int32_t(i));
  }
}

void VectorToDirection(double& direction, double& length, double x, double y) {
  if (x == 0) {
    direction = y > 0 ? 270 : y < 0 ? 90 : 0;
  } else {
    const double c = std::atan2(y, x) * 180 / std::numbers::pi;
    direction = c > 0 ? 360 - c : -c;
  }
  direction -= 360 * std::floor(direction / 360);
  length = std::sqrt(x * x + y * y);
}

static void DirectionToVector(double& dx, double& dy, double direction, double length) {
  dx = std::cos(direction * kDegrees) * length;
  dy = -std::sin(direction * kDegrees) * length;
}

double ParticleWiggle(int64_t k, int32_t period) {
  const double m = double(k % period);
  double w = m / (period / 4.0);
  if (w > 2) w = 4 - w;
  return w - 1;
}
