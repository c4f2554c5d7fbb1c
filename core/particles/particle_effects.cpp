/*
 * Makes the ready-made effects out of ordinary particle systems and types. CreateEffect first
 * makes sure the two effect systems and the shared table of effect types exist, then packs the
 * system, a clamped size, a speed factor, the place and the colour into an REffectCall and hands
 * it to one builder per kind. Each builder sets every property it needs on its own type slots on
 * every call, then emits particles through CreateParticlesColor, so the caller's colour replaces
 * the colour the type would give. Rain and snow also read the current room's size, and
 * ClearEffects empties both systems.
 */
#include "core/particles/particle_effects.h"

#include "base/rounding.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/particles/particles.h"
#include "core/world/room.h"
#include "script/random.h"

namespace {

constexpr double kBelowDepth = 100000, kAboveDepth = -100000;

// The effect types by kind, in the order they are made: the explosion's
// burst and core type per size, three per size for the nine kinds that
// follow (the firework uses only its middle one), one for rain, one for snow.
constexpr int32_t kExplosionTypes = 0, kRingTypes = 6, kEllipseTypes = 9, kFireworkType = 13, kSmokeTypes = 15,
                  kSmokeUpTypes = 18, kStarTypes = 21, kSparkTypes = 24, kFlareTypes = 27, kCloudTypes = 30,
                  kRainType = 33, kSnowType = 34;

// These shape numbers match the masks painted in particle_shapes.cpp: 3 line, 4 star, 6 ring, 8
// flare, 9 spark, 10 explosion and 13 snow.
constexpr int32_t kShapeLine = 3, kShapeStar = 4, kShapeRing = 6, kShapeFlare = 8, kShapeSpark = 9,
                  kShapeExplosion = 10, kShapeSnow = 13;

// The stored index is replaced, through the reference, when it names no live system, either
// because it was never made or because the game destroyed it. Only a new system gets its depth set
// here.
int32_t EnsureSystem(int32_t& system, double depth) {
  if (!ParticleSystemExists(system)) {
    system = CreateParticleSystem();
    SetParticleSystemDepth(system, depth);
  }
  return system;
}

void EnsureTypes() {
  if (g_particles.effect_types_made) return;
  // The flag is set before the loop, so the types are made once. CreateParticleType takes the
  // lowest free slot, so the indices stored here depend on the types the game already holds.
  g_particles.effect_types_made = true;
  for (int32_t& t : g_particles.effect_types) t = CreateParticleType();
}

// One effect call: the system, the size (0 small, 1 medium, 2 large), the
// speed factor, the place and the colour.
struct REffectCall {
  int32_t system;
  // This is always 0, 1 or 2, because CreateEffect clamps it. Pick, SizedType and the weather
  // counts index by it.
  int32_t size;
  // The speed factor: per-step rates are multiplied by it and lifetimes are divided by it.
  double f;
  double x, y;
  int32_t colour;

  int32_t Type(int32_t first) const { return g_particles.effect_types[size_t(first)]; }
  // Each sized kind owns three consecutive slots. For example, a medium ring is kRingTypes + 1 =
  // 7.
  int32_t SizedType(int32_t first) const { return Type(first + size); }
  // A lifetime of l steps at 30 steps a second, rounded halves to even.
  int32_t Life(double l) const { return RoundToInt32Clamped(l / f); }
  template <class T>
  T Pick(T small, T medium, T large) const {
    return size == 0 ? small : size == 2 ? large : medium;
  }
  // The argument order differs from this method's: system, place, type, colour and only then the
  // count.
  void Make(int32_t type, int32_t number, double px, double py, int32_t c) const {
    CreateParticlesColor(system, px, py, type, c, number);
  }
};

void Explosion(const REffectCall& e) {
  // There are two slots per size, so a large explosion uses slot 4 for the burst and slot 5 for
  // the core.
  const int32_t burst = e.Type(kExplosionTypes + 2 * e.size), core = e.Type(kExplosionTypes + 2 * e.size + 1);
  const double size = e.Pick(0.1, 0.3, 0.4);
  SetParticleTypeShape(burst, kShapeExplosion);
  SetParticleTypeOrientation(burst, 0, 360, 0, 0, false);
  SetParticleTypeSize(burst, size, size, e.Pick(0.05, 0.1, 0.2) * e.f, 0);
  const double speed = e.Pick(2, 4, 7) * e.f;
  // The negative increment slows the burst. A large one at f = 1 starts at 7 and loses 0.2 a step.
  SetParticleTypeSpeed(burst, speed, speed, e.Pick(-0.1, -0.18, -0.2) * e.f, 0);
  SetParticleTypeLife(burst, e.Life(e.Pick(10, 12, 15)), e.Life(e.Pick(15, 17, 20)));
  SetParticleTypeDirection(burst, 0, 360, 0, 0);
  SetParticleTypeAlpha2(burst, 0.6, 0);
  SetParticleTypeShape(core, kShapeExplosion);
  SetParticleTypeOrientation(core, 0, 360, 0, 0, false);
  SetParticleTypeSize(core, size, size, e.Pick(0.1, 0.2, 0.4) * e.f, 0);
  const int32_t life = e.Life(e.Pick(15, 17, 20));
  SetParticleTypeLife(core, life, life);
  SetParticleTypeAlpha2(core, 0.8, 0);
  e.Make(burst, 20, e.x, e.y, e.colour);
  // A single core particle is always made in colour 0, whatever colour the caller asked for.
  e.Make(core, 1, e.x, e.y, 0);
}

void RingOrEllipse(const REffectCall& e, bool ellipse) {
  const int32_t t = e.SizedType(ellipse ? kEllipseTypes : kRingTypes);
  SetParticleTypeShape(t, kShapeRing);
  const double increment = ellipse ? e.Pick(0.2, 0.35, 0.6) : e.Pick(0.15, 0.25, 0.4);
  // The ring starts at size 0 and only grows, by the increment times f each step, while it fades
  // from 1 to 0.
  SetParticleTypeSize(t, 0, 0, increment * e.f, 0);
  SetParticleTypeAlpha2(t, 1, 0);
  SetParticleTypeLife(t, e.Life(e.Pick(10, 13, 18)), e.Life(e.Pick(12, 15, 20)));
  // The ellipse is the ring squashed to half height, and it also grows faster.
  if (ellipse) SetParticleTypeScale(t, 1, 0.5);
  e.Make(t, 1, e.x, e.y, e.colour);
}

// One slot serves every size. The size changes only the count, the top speed, the life and the
// gravity.
void Firework(const REffectCall& e) {
  const int32_t t = e.Type(kFireworkType);
  SetParticleTypeShape(t, kShapeFlare);
  SetParticleTypeSize(t, 0.1, 0.2, 0, 0);
  SetParticleTypeDirection(t, 0, 360, 0, 0);
  SetParticleTypeAlpha2(t, 1, 0.4);
  SetParticleTypeSpeed(t, 0.5 * e.f, e.Pick(3, 6, 8) * e.f, 0, 0);
  SetParticleTypeLife(t, e.Life(e.Pick(15, 20, 30)), e.Life(e.Pick(25, 30, 40)));
  SetParticleTypeGravity(t, e.Pick(0.1, 0.15, 0.17) * e.f, 270);
  e.Make(t, e.Pick(75, 150, 250), e.x, e.y, e.colour);
}

void Smoke(const REffectCall& e, bool up) {
  const int32_t t = e.SizedType(up ? kSmokeUpTypes : kSmokeTypes);
  SetParticleTypeShape(t, kShapeExplosion);
  SetParticleTypeSize(t, e.Pick(0.2, 0.4, 0.4), e.Pick(0.4, 0.7, 1.0), -0.01 * e.f, 0);
  SetParticleTypeAlpha2(t, 0.4, 0);
  const int32_t life = e.Life(e.Pick(25, 30, 50));
  SetParticleTypeLife(t, life, life);
  // Only rising smoke sets a direction and a speed. Plain smoke leaves them at the values its slot
  // got when it was created.
  if (up) {
    SetParticleTypeDirection(t, 90, 90, 0, 0);
    SetParticleTypeSpeed(t, e.Pick(3, 5, 6) * e.f, e.Pick(4, 6, 7) * e.f, 0, 0);
  }
  // The count particles are scattered over a square of side 2h around (x, y). For example, medium
  // makes 11 puffs with offsets starting at -15.
  const int32_t h = e.Pick(5, 15, 30), count = e.Pick(6, 11, 16);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t rx = RandomBelow(2 * h);
    const int32_t ry = RandomBelow(2 * h);
    e.Make(t, 1, e.x - h + rx, e.y - h + ry, e.colour);
  }
}

// Star, spark and flare share their numbers.
void Glint(const REffectCall& e, int32_t first, int32_t shape) {
  const int32_t t = e.SizedType(first);
  SetParticleTypeShape(t, shape);
  SetParticleTypeOrientation(t, 0, 360, 0, 0, false);
  // The shrink rate matches the life at every size. For example, 1.2 / 0.04 = 30 steps for a large
  // glint, and 0.4 / 0.02 = 20 for a small one; the f in both keeps this true.
  const double size = e.Pick(0.4, 0.75, 1.2);
  SetParticleTypeSize(t, size, size, e.Pick(-0.02, -0.03, -0.04) * e.f, 0);
  const int32_t life = e.Life(e.Pick(20, 25, 30));
  SetParticleTypeLife(t, life, life);
  e.Make(t, 1, e.x, e.y, e.colour);
}

void Cloud(const REffectCall& e) {
  const int32_t t = e.SizedType(kCloudTypes);
  SetParticleTypeShape(t, kShapeExplosion);
  SetParticleTypeScale(t, 1, 0.5);
  // The cloud fades in to 0.3 and out again over a fixed 100 steps divided by f.
  SetParticleTypeAlpha3(t, 0, 0.3, 0);
  const int32_t life = e.Life(100);
  SetParticleTypeLife(t, life, life);
  const double size = e.Pick(2, 4, 8);
  SetParticleTypeSize(t, size, size, 0, 0);
  e.Make(t, 1, e.x, e.y, e.colour);
}

// Rain and snow: one type for all sizes, which change only the count.
struct RWeather {
  int32_t type, shape;
  double size_min, size_max, alpha, angle_max;
  bool relative;
  double speed_min, speed_max, direction_min, direction_max, direction_wiggle;
  double life;  // times the room's height
  // The number of particles made per call, indexed by the clamped size.
  int32_t counts[3];
  // This is added to every start x. Snow starts 60 pixels further left.
  double x_shift;
};

// Rain falls as fixed-direction lines at speed 7 and lives 0.2 times the room's height.
constexpr RWeather kRain{kRainType, kShapeLine, 0.2, 0.3, 0.4, 0, true, 7, 7, 260, 260, 0, 0.2, {2, 5, 9}, 0};
constexpr RWeather kSnow{kSnowType, kShapeSnow, 0.1, 0.25, 0.6, 360, false, 2.5, 3, 240, 300, 20, 0.5, {1, 3, 7},
                         -60};

// Falls over the whole current room, whatever x and y were asked for.
void Weather(const REffectCall& e, const RWeather& w) {
  // Without a room, the width and height are 0. Every particle then starts at x = x_shift with a
  // lifetime rounded from 0.
  const CRoom* room = g_loop.current_room;
  const double width = room ? room->width : 0, height = room ? room->height : 0;
  const int32_t t = e.Type(w.type);
  SetParticleTypeShape(t, w.shape);
  SetParticleTypeSize(t, w.size_min, w.size_max, 0, 0);
  SetParticleTypeAlpha1(t, w.alpha);
  SetParticleTypeOrientation(t, 0, w.angle_max, 0, 0, w.relative);
  SetParticleTypeSpeed(t, w.speed_min * e.f, w.speed_max * e.f, 0, 0);
  SetParticleTypeDirection(t, w.direction_min, w.direction_max, 0, w.direction_wiggle);
  // For example, rain in a 480-high room at f = 1 lives 0.2 × 480 = 96 steps.
  const int32_t life = e.Life(w.life * height);
  SetParticleTypeLife(t, life, life);
  for (int32_t i = 0; i < w.counts[e.size]; ++i) {
    const double r = RandomReal();
    const int32_t ry = RandomBelow(20);
    // The start x spans 1.2 times the room's width, plus the shift. The start y lies a little
    // above y = 0, so the particles enter from the top.
    e.Make(t, 1, 1.2 * width * r + w.x_shift, ry - 30, e.colour);
  }
}

}  // namespace

// Worked examples: room 60 and fps 58 gives 60 / 58 ≈ 1.03 < 1.2, so the factor is 30 / 60 = 0.5.
// Room 60 and fps 40 gives 1.5, so the factor is 30 / 40 = 0.75. An fps of zero or less gives 1.
double EffectSpeedFactor(int32_t room_speed, int32_t fps) {
  if (room_speed <= 30 || fps <= 30) return 1;
  if (double(room_speed) / fps < 1.2) return 30.0 / room_speed;
  return 30.0 / fps;
}

void CreateEffect(bool below, int32_t kind, int32_t size, double x, double y, int32_t colour) {
  // Both systems are ensured on every call, even though only one receives the particles.
  const int32_t b = EnsureSystem(g_particles.effect_below, kBelowDepth);
  const int32_t a = EnsureSystem(g_particles.effect_above, kAboveDepth);
  EnsureTypes();
  const CRoom* room = g_loop.current_room;
  // A missing room counts as speed 30. Any size other than 0 or 2 becomes medium.
  const REffectCall e{below ? b : a, size == 0 ? 0 : size == 2 ? 2 : 1,
                      EffectSpeedFactor(room ? room->speed : 30, g_run.fps), x, y, colour};
  switch (kind) {
    case 0: return Explosion(e);
    case 1: return RingOrEllipse(e, false);
    case 2: return RingOrEllipse(e, true);
    case 3: return Firework(e);
    case 4: return Smoke(e, false);
    case 5: return Smoke(e, true);
    case 6: return Glint(e, kStarTypes, kShapeStar);
    case 7: return Glint(e, kSparkTypes, kShapeSpark);
    case 8: return Glint(e, kFlareTypes, kShapeFlare);
    case 9: return Cloud(e);
    case 10: return Weather(e, kRain);
    case 11: return Weather(e, kSnow);
    default: return;
  }
}

// Only the particles go. The systems, their depths and the effect types stay for later calls.
void ClearEffects() {
  ClearParticles(g_particles.effect_below);
  ClearParticles(g_particles.effect_above);
}
