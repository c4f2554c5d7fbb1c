// The particle tables, their records and every operation that creates,
// destroys, tests and sets types, systems and elements, and creates
// particles (directly and by emitter bursts).
#include "core/particles/particles.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "core/particles/particle_shapes.h"
#include "core/resources/sprite.h"
#include "graphics/color.h"
#include "script/random.h"

// The single particle state that every function below reads and changes.
ParticleState g_particles;

ParticleState::ParticleState() = default;
ParticleState::ParticleState(ParticleState&&) noexcept = default;
ParticleState& ParticleState::operator=(ParticleState&&) noexcept = default;
// At process exit the texture table may already be gone: the shape sprites
// forget their textures instead of giving them back.
ParticleState::~ParticleState() {
  // -1 is the "no texture" mark, the same mark PrepareParticleShapesForDrawing tests before making
  // textures again.
  for (auto& s : shapes)
    if (s) s->textures.assign(s->textures.size(), -1);
}

void ResetParticleState() {
  g_particles.shapes.clear();  // gives the textures back while the table is there
  // After this, the state is whatever a default ParticleState holds. Indices handed out earlier
  // name nothing until their slots are created again.
  g_particles = ParticleState{};
}

namespace {

// The lowest free slot of a table (free: Used gives false), else a new one.
template <class T, class Used>
int32_t TakeSlot(std::vector<T>& table, Used used) {
  for (size_t i = 0; i < table.size(); ++i)
    if (!used(table[i])) return int32_t(i);
  table.emplace_back();
  return int32_t(table.size()) - 1;
}

RParticleType* TypeAt(int32_t ind) {
  // This is null for negative indices, indices past the end and destroyed slots. Every setter
  // therefore ignores them.
  if (ind < 0 || size_t(ind) >= g_particles.types.size() || !g_particles.types[size_t(ind)].exists) return nullptr;
  return &g_particles.types[size_t(ind)];
}

RParticleSystem* SystemAt(int32_t ind) {
  // Freed systems keep their slot with in_use false, so the check has to look at the flag, not
  // just the bounds.
  if (ind < 0 || size_t(ind) >= g_particles.systems.size() || !g_particles.systems[size_t(ind)].in_use)
    return nullptr;
  return &g_particles.systems[size_t(ind)];
}

// Runs a change on an existing type only.
template <class F>
void OnType(int32_t ind, F change) {
  // Setters on a missing type silently do nothing.
  if (RParticleType* t = TypeAt(ind)) change(*t);
}

template <class F>
void OnSystem(int32_t ind, F change) {
  if (RParticleSystem* s = SystemAt(ind)) change(*s);
}

// ---- the five element kinds share one set of slot rules ----

template <class E>
using ElementList = std::vector<E> RParticleSystem::*;

template <class E>
E* ElementAt(int32_t ps, int32_t ind, ElementList<E> list) {
  RParticleSystem* s = SystemAt(ps);
  if (s == nullptr) return nullptr;
  std::vector<E>& v = s->*list;
  if (ind < 0 || size_t(ind) >= v.size() || !v[size_t(ind)].in_use) return nullptr;
  return &v[size_t(ind)];
}

template <class E>
int32_t CreateElement(int32_t ps, ElementList<E> list) {
  RParticleSystem* s = SystemAt(ps);
  if (s == nullptr) return -1;
  std::vector<E>& v = s->*list;
  const int32_t ind = TakeSlot(v, [](const E& e) { return e.in_use; });
  v[size_t(ind)] = E{};
  v[size_t(ind)].in_use = true;
  return ind;
}

template <class E>
void DestroyElement(int32_t ps, int32_t ind, ElementList<E> list) {
  // Only the flag drops. The slot keeps its place, so later elements keep their indices and the
  // slot is reused by the next create.
  if (E* e = ElementAt(ps, ind, list)) e->in_use = false;
}

template <class E>
void DestroyAllElements(int32_t ps, ElementList<E> list) {
  // This empties the list, so the next create starts again at index 0.
  if (RParticleSystem* s = SystemAt(ps)) (s->*list).clear();
}

template <class E>
void ClearElement(int32_t ps, int32_t ind, ElementList<E> list) {
  // The fields go back to defaults, but the element stays in use under the same index.
  if (E* e = ElementAt(ps, ind, list)) {
    *e = E{};
    e->in_use = true;
  }
}

template <class E, class F>
void OnElement(int32_t ps, int32_t ind, ElementList<E> list, F change) {
  if (E* e = ElementAt(ps, ind, list)) change(*e);
}

// Pointers to the five element lists, letting one set of templates serve every element kind.
constexpr ElementList<RParticleEmitter> kEmitters = &RParticleSystem::emitters;
constexpr ElementList<RParticleAttractor> kAttractors = &RParticleSystem::attractors;
constexpr ElementList<RParticleDestroyer> kDestroyers = &RParticleSystem::destroyers;
constexpr ElementList<RParticleDeflector> kDeflectors = &RParticleSystem::deflectors;
constexpr ElementList<RParticleChanger> kChangers = &RParticleSystem::changers;

// ---- particle creation ----

// How many of `wanted` new particles still fit in the system.
int32_t RoomFor(const RParticleSystem& s, int64_t wanted) {
  // The sum is computed in 64 bits so that a huge request cannot overflow. For example, a system 5
  // below the cap that is asked for 20 gets 5, and a negative request gets 0.
  const int64_t room = int64_t(kMaxParticlesPerSystem) - int64_t(s.particles.size());
  return int32_t(std::clamp<int64_t>(wanted, 0, std::max<int64_t>(room, 0)));
}

// Capacity for `needed` particles, growing geometrically so that streams of
// one particle a step copy the array only now and then.
void EnsureCapacity(RParticleSystem& s, size_t needed) {
  if (s.particles.capacity() >= needed) return;
  // For example, a capacity of 100 that needs 101 grows to 150.
  s.particles.reserve(std::max(needed, s.particles.capacity() + s.particles.capacity() / 2));
}

// Random(n) for the count of a negative number -n.
bool OneInMinus(int32_t number) { return RandomBelowUnsigned(uint32_t(-int64_t(number))) == 0; }

// A point of an emitter's region in fractions of its size; rejected points
// of the ellipse and the diamond are drawn again.
void RegionPoint(int32_t distribution, int32_t shape, double& fx, double& fy) {
  // Shape 0 accepts every point. Shape 1 keeps points inside the inscribed ellipse, shape 2 inside
  // the diamond, and shape 3 keeps every point but its caller uses only fx. Each retry draws fresh
  // numbers, so rejections change how many random numbers a burst consumes.
  for (;;) {
    fx = RandomByDistribution(distribution, 0, 1);
    fy = RandomByDistribution(distribution, 0, 1);
    // One coordinate of an inverted-gaussian point is uniform: the points
    // gather along the edges rather than in the corners.
    if (distribution == 2 && shape != 3) {
      if (RandomReal() < 0.5)
        fx = RandomByDistribution(0, 0, 1);
      else
        fy = RandomByDistribution(0, 0, 1);
    }
    const double ex = fx - 0.5, ey = fy - 0.5;
    if (shape == 1 && ex * ex + ey * ey > 0.25) continue;
    if (shape == 2 && std::fabs(ex) + std::fabs(ey) > 0.5) continue;
    return;
  }
}

// Every field to its default, the slot marked existing.
void ClearParticleTypeSlot(RParticleType& t) {
  // The whole record is reset, so nothing from a destroyed type carries over.
  t = RParticleType{};
  t.exists = true;
}

// Colours are stored as doubles in the type's colour list and are rounded back to integers when
// used.
int32_t ColourOf(double c) { return RoundToInt32Clamped(c); }
uint8_t ByteOf(double v) { return uint8_t(RoundToInt32Clamped(v)); }

}  // namespace

// ---- types ----

int32_t CreateParticleType() {
  // A destroyed type's index is handed out again before the table grows.
  const int32_t ind = TakeSlot(g_particles.types, [](const RParticleType& t) { return t.exists; });
  ClearParticleTypeSlot(g_particles.types[size_t(ind)]);
  return ind;
}

void DestroyParticleType(int32_t ind) {
  // Resetting the record also clears exists, which is what frees the slot.
  OnType(ind, [](RParticleType& t) { t = RParticleType{}; });
}

bool ParticleTypeExists(int32_t ind) { return TypeAt(ind) != nullptr; }
void ClearParticleType(int32_t ind) { OnType(ind, ClearParticleTypeSlot); }

void SetParticleTypeShape(int32_t ind, int32_t shape) {
  OnType(ind, [&](RParticleType& t) {
    t.shape = shape;
    // Choosing a shape drops any sprite, so the shape is what gets drawn. Setting a sprite does
    // not touch the shape.
    t.sprite = -1;
  });
}

void SetParticleTypeSprite(int32_t ind, int32_t sprite, bool animate, bool stretch, bool random) {
  OnType(ind, [&](RParticleType& t) {
    t.sprite = sprite;
    t.animate = animate;
    t.stretch = stretch;
    t.random_start = random;
  });
}

void SetParticleTypeSize(int32_t ind, double size_min, double size_max, double size_incr, double size_wiggle) {
  OnType(ind, [&](RParticleType& t) {
    t.size_min = size_min;
    t.size_max = size_max;
    t.size_increment = size_incr;
    t.size_wiggle = size_wiggle;
  });
}

void SetParticleTypeScale(int32_t ind, double xscale, double yscale) {
  OnType(ind, [&](RParticleType& t) {
    t.xscale = xscale;
    t.yscale = yscale;
  });
}

void SetParticleTypeLife(int32_t ind, int32_t life_min, int32_t life_max) {
  OnType(ind, [&](RParticleType& t) {
    t.life_min = life_min;
    t.life_max = life_max;
  });
}

void SetParticleTypeStep(int32_t ind, int32_t step_number, int32_t step_type) {
  OnType(ind, [&](RParticleType& t) {
    t.step_number = step_number;
    t.step_type = step_type;
  });
}

void SetParticleTypeDeath(int32_t ind, int32_t death_number, int32_t death_type) {
  OnType(ind, [&](RParticleType& t) {
    t.death_number = death_number;
    t.death_type = death_type;
  });
}

void SetParticleTypeSpeed(int32_t ind, double speed_min, double speed_max, double speed_incr, double speed_wiggle) {
  OnType(ind, [&](RParticleType& t) {
    t.speed_min = speed_min;
    t.speed_max = speed_max;
    t.speed_increment = speed_incr;
    t.speed_wiggle = speed_wiggle;
  });
}

void SetParticleTypeDirection(int32_t ind, double dir_min, double dir_max, double dir_incr, double dir_wiggle) {
  OnType(ind, [&](RParticleType& t) {
    t.direction_min = dir_min;
    t.direction_max = dir_max;
    t.direction_increment = dir_incr;
    t.direction_wiggle = dir_wiggle;
  });
}

void SetParticleTypeOrientation(int32_t ind, double ang_min, double ang_max, double ang_incr, double ang_wiggle,
                                bool relative) {
  OnType(ind, [&](RParticleType& t) {
    t.angle_min = ang_min;
    t.angle_max = ang_max;
    t.angle_increment = ang_incr;
    t.angle_wiggle = ang_wiggle;
    t.angle_relative = relative;
  });
}

void SetParticleTypeGravity(int32_t ind, double amount, double direction) {
  OnType(ind, [&](RParticleType& t) {
    t.gravity_amount = amount;
    t.gravity_direction = direction;
  });
}

namespace {
// Mode numbers: 0 one colour, 1 and 2 blends over the particle's life, 3 RGB ranges, 4 HSV ranges,
// 5 a random mix. Only the leading entries are overwritten, so any later entries keep their old
// values.
void SetColours(int32_t ind, int32_t mode, std::initializer_list<double> values) {
  OnType(ind, [&](RParticleType& t) {
    t.colour_mode = mode;
    std::copy(values.begin(), values.end(), t.colours.begin());
  });
}
}  // namespace

void SetParticleTypeColorMix(int32_t ind, int32_t colour1, int32_t colour2) {
  SetColours(ind, 5, {double(colour1), double(colour2)});
}

void SetParticleTypeColorRgb(int32_t ind, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                             int32_t bmax) {
  SetColours(ind, 3, {double(rmin), double(rmax), double(gmin), double(gmax), double(bmin), double(bmax)});
}

void SetParticleTypeColorHsv(int32_t ind, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                             int32_t vmax) {
  SetColours(ind, 4, {double(hmin), double(hmax), double(smin), double(smax), double(vmin), double(vmax)});
}

void SetParticleTypeColor1(int32_t ind, int32_t colour1) { SetColours(ind, 0, {double(colour1)}); }

void SetParticleTypeColor2(int32_t ind, int32_t colour1, int32_t colour2) {
  SetColours(ind, 1, {double(colour1), double(colour2)});
}

void SetParticleTypeColor3(int32_t ind, int32_t colour1, int32_t colour2, int32_t colour3) {
  SetColours(ind, 2, {double(colour1), double(colour2), double(colour3)});
}

void SetParticleTypeAlpha1(int32_t ind, double alpha) { SetParticleTypeAlpha3(ind, alpha, alpha, alpha); }

void SetParticleTypeAlpha2(int32_t ind, double alpha1, double alpha2) {
  // The middle alpha is the average of the two. For example, 0.6 and 0 gives 0.3.
  SetParticleTypeAlpha3(ind, alpha1, (alpha1 + alpha2) / 2, alpha2);
}

void SetParticleTypeAlpha3(int32_t ind, double alpha1, double alpha2, double alpha3) {
  OnType(ind, [&](RParticleType& t) {
    t.alpha_start = alpha1;
    t.alpha_middle = alpha2;
    t.alpha_end = alpha3;
  });
}

void SetParticleTypeBlend(int32_t ind, bool additive) {
  OnType(ind, [&](RParticleType& t) { t.additive = additive; });
}

// ---- systems ----

int32_t CreateParticleSystem() {
  // This makes the shape sprites before the first system exists. Later calls return at once.
  BuildParticleShapes();
  const int32_t ind = TakeSlot(g_particles.systems, [](const RParticleSystem& s) { return s.in_use; });
  g_particles.systems[size_t(ind)] = RParticleSystem{};
  g_particles.systems[size_t(ind)].in_use = true;
  return ind;
}

void DestroyParticleSystem(int32_t ind) {
  // The whole record is reset, which discards its particles and elements and marks the slot free.
  OnSystem(ind, [](RParticleSystem& s) { s = RParticleSystem{}; });
}

bool ParticleSystemExists(int32_t ind) { return SystemAt(ind) != nullptr; }
// The pointer points into the systems vector. A later create that appends may move that vector and
// leave the pointer dangling.
RParticleSystem* GetParticleSystem(int32_t ind) { return SystemAt(ind); }

void ClearParticleSystem(int32_t ind) {
  OnSystem(ind, [](RParticleSystem& s) {
    // Depth, position, settings, elements and particles all go back to defaults, but the index
    // stays valid.
    s = RParticleSystem{};
    s.in_use = true;
  });
}

void SetParticleSystemDrawOrder(int32_t ind, bool oldtonew) {
  OnSystem(ind, [&](RParticleSystem& s) { s.draw_oldest_first = oldtonew; });
}

void SetParticleSystemDepth(int32_t ind, double depth) {
  OnSystem(ind, [&](RParticleSystem& s) { s.depth = depth; });
}

void SetParticleSystemPosition(int32_t ind, double x, double y) {
  OnSystem(ind, [&](RParticleSystem& s) {
    s.x = x;
    s.y = y;
  });
}

void SetParticleSystemAutomaticUpdate(int32_t ind, bool automatic) {
  OnSystem(ind, [&](RParticleSystem& s) { s.automatic_update = automatic; });
}

void SetParticleSystemAutomaticDraw(int32_t ind, bool automatic) {
  OnSystem(ind, [&](RParticleSystem& s) { s.automatic_draw = automatic; });
}

void CreateParticles(int32_t ind, double x, double y, int32_t parttype, int32_t number) {
  RParticleSystem* s = SystemAt(ind);
  // A missing system or type, or a count below 1, makes nothing. The count is then capped by
  // RoomFor.
  if (s == nullptr || TypeAt(parttype) == nullptr || number < 1) return;
  const int32_t n = RoomFor(*s, number);
  if (n == 0) return;
  EnsureCapacity(*s, s->particles.size() + size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    s->particles.emplace_back();
    // InitParticle draws the particle's random values in a fixed order, one particle after
    // another.
    InitParticle(parttype, s->particles.back(), x, y);
  }
}

void CreateParticlesColor(int32_t ind, double x, double y, int32_t parttype, int32_t colour, int32_t number) {
  RParticleSystem* s = SystemAt(ind);
  if (s == nullptr) return;
  // Only the particles added by this call are recoloured. Their type colour has already been
  // picked and drawn random numbers, and is then replaced.
  const size_t first = s->particles.size();
  CreateParticles(ind, x, y, parttype, number);
  for (size_t i = first; i < s->particles.size(); ++i) s->particles[i].colour = colour;
}

void ClearParticles(int32_t ind) {
  // Swapping with an empty vector releases the memory as well as the particles.
  OnSystem(ind, [](RParticleSystem& s) { std::vector<RParticle>().swap(s.particles); });
}

int32_t CountParticles(int32_t ind) {
  const RParticleSystem* s = SystemAt(ind);
  return s ? int32_t(s->particles.size()) : 0;
}

// ---- emitters ----

int32_t CreateParticleEmitter(int32_t ps) { return CreateElement(ps, kEmitters); }
void DestroyParticleEmitter(int32_t ps, int32_t ind) { DestroyElement(ps, ind, kEmitters); }
void DestroyAllParticleEmitters(int32_t ps) { DestroyAllElements(ps, kEmitters); }
bool ParticleEmitterExists(int32_t ps, int32_t ind) { return ElementAt(ps, ind, kEmitters) != nullptr; }
void ClearParticleEmitter(int32_t ps, int32_t ind) { ClearElement(ps, ind, kEmitters); }

void SetParticleEmitterRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax,
                              int32_t shape, int32_t distribution) {
  OnElement(ps, ind, kEmitters, [&](RParticleEmitter& e) {
    e.region = {xmin, xmax, ymin, ymax};
    e.shape = shape;
    e.distribution = distribution;
  });
}

void BurstParticleEmitter(int32_t ps, int32_t ind, int32_t parttype, int32_t number) {
  const RParticleEmitter* e = ElementAt(ps, ind, kEmitters);
  if (e == nullptr) return;
  // A negative number means one particle, with a chance of one in -number. A number of 0 makes
  // nothing.
  if (number < 0) {
    if (!OneInMinus(number)) return;
    number = 1;
  }
  // The system exists here, because ElementAt succeeded.
  RParticleSystem& s = *SystemAt(ps);
  // The cap is computed once for the whole burst, and each single create checks it again.
  const int32_t n = RoomFor(s, number);
  // A copy: creating particles never touches the emitter list, but the
  // region is read for every point.
  const RParticleEmitter em = *e;
  // The points are drawn even for a missing type, so that the random
  // numbers a burst takes do not depend on it.
  if (TypeAt(parttype) != nullptr) EnsureCapacity(s, s.particles.size() + size_t(n));
  const RParticleRegion& r = em.region;
  for (int32_t i = 0; i < n; ++i) {
    double fx = 0, fy = 0;
    RegionPoint(em.distribution, em.shape, fx, fy);
    // For example, a region from 0 to 100 with fx = 0.25 gives x = 25.
    const double x = r.xmin + (r.xmax - r.xmin) * fx;
    // The line's points lie on the diagonal from (xmin, ymin) to (xmax, ymax).
    const double y = r.ymin + (r.ymax - r.ymin) * (em.shape == 3 ? fx : fy);
    // With a missing type this returns at once, but the point's random numbers have already been
    // taken.
    CreateParticles(ps, x, y, parttype, 1);
  }
}

void SetParticleEmitterStream(int32_t ps, int32_t ind, int32_t parttype, int32_t number) {
  // This only stores the stream settings. Nothing in this file reads them.
  OnElement(ps, ind, kEmitters, [&](RParticleEmitter& e) {
    e.particle_type = parttype;
    e.stream_number = number;
  });
}

// ---- attractors ----

int32_t CreateParticleAttractor(int32_t ps) { return CreateElement(ps, kAttractors); }
void DestroyParticleAttractor(int32_t ps, int32_t ind) { DestroyElement(ps, ind, kAttractors); }
void DestroyAllParticleAttractors(int32_t ps) { DestroyAllElements(ps, kAttractors); }
bool ParticleAttractorExists(int32_t ps, int32_t ind) { return ElementAt(ps, ind, kAttractors) != nullptr; }
void ClearParticleAttractor(int32_t ps, int32_t ind) { ClearElement(ps, ind, kAttractors); }

void SetParticleAttractorPosition(int32_t ps, int32_t ind, double x, double y) {
  OnElement(ps, ind, kAttractors, [&](RParticleAttractor& a) {
    a.x = x;
    a.y = y;
  });
}

void SetParticleAttractorForce(int32_t ps, int32_t ind, double force, double dist, int32_t kind, bool additive) {
  OnElement(ps, ind, kAttractors, [&](RParticleAttractor& a) {
    a.force = force;
    a.distance = dist;
    a.kind = kind;
    a.additive = additive;
  });
}

// ---- destroyers ----

int32_t CreateParticleDestroyer(int32_t ps) { return CreateElement(ps, kDestroyers); }
void DestroyParticleDestroyer(int32_t ps, int32_t ind) { DestroyElement(ps, ind, kDestroyers); }
void DestroyAllParticleDestroyers(int32_t ps) { DestroyAllElements(ps, kDestroyers); }
bool ParticleDestroyerExists(int32_t ps, int32_t ind) { return ElementAt(ps, ind, kDestroyers) != nullptr; }
void ClearParticleDestroyer(int32_t ps, int32_t ind) { ClearElement(ps, ind, kDestroyers); }

void SetParticleDestroyerRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax,
                                int32_t shape) {
  OnElement(ps, ind, kDestroyers, [&](RParticleDestroyer& d) {
    d.region = {xmin, xmax, ymin, ymax};
    d.shape = shape;
  });
}

// ---- deflectors ----

int32_t CreateParticleDeflector(int32_t ps) { return CreateElement(ps, kDeflectors); }
void DestroyParticleDeflector(int32_t ps, int32_t ind) { DestroyElement(ps, ind, kDeflectors); }
void DestroyAllParticleDeflectors(int32_t ps) { DestroyAllElements(ps, kDeflectors); }
bool ParticleDeflectorExists(int32_t ps, int32_t ind) { return ElementAt(ps, ind, kDeflectors) != nullptr; }
void ClearParticleDeflector(int32_t ps, int32_t ind) { ClearElement(ps, ind, kDeflectors); }

void SetParticleDeflectorRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax) {
  OnElement(ps, ind, kDeflectors, [&](RParticleDeflector& d) { d.region = {xmin, xmax, ymin, ymax}; });
}

void SetParticleDeflectorKind(int32_t ps, int32_t ind, int32_t kind) {
  OnElement(ps, ind, kDeflectors, [&](RParticleDeflector& d) { d.kind = kind; });
}

void SetParticleDeflectorFriction(int32_t ps, int32_t ind, double friction) {
  OnElement(ps, ind, kDeflectors, [&](RParticleDeflector& d) { d.friction = friction; });
}

// ---- changers ----

int32_t CreateParticleChanger(int32_t ps) { return CreateElement(ps, kChangers); }
void DestroyParticleChanger(int32_t ps, int32_t ind) { DestroyElement(ps, ind, kChangers); }
void DestroyAllParticleChangers(int32_t ps) { DestroyAllElements(ps, kChangers); }
bool ParticleChangerExists(int32_t ps, int32_t ind) { return ElementAt(ps, ind, kChangers) != nullptr; }
void ClearParticleChanger(int32_t ps, int32_t ind) { ClearElement(ps, ind, kChangers); }

void SetParticleChangerRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax,
                              int32_t shape) {
  OnElement(ps, ind, kChangers, [&](RParticleChanger& c) {
    c.region = {xmin, xmax, ymin, ymax};
    c.shape = shape;
  });
}

void SetParticleChangerTypes(int32_t ps, int32_t ind, int32_t parttype1, int32_t parttype2) {
  OnElement(ps, ind, kChangers, [&](RParticleChanger& c) {
    c.type_from = parttype1;
    c.type_to = parttype2;
  });
}

void SetParticleChangerKind(int32_t ps, int32_t ind, int32_t kind) {
  OnElement(ps, ind, kChangers, [&](RParticleChanger& c) { c.kind = kind; });
}

// ---- particle creation ----

double RandomByDistribution(int32_t distribution, double min, double max) {
  // An empty or reversed range returns min without drawing any random number, which keeps the
  // random sequence unchanged.
  if (!(max > min)) return min;
  if (distribution == 1 || distribution == 2) {
    double g = 0;
    for (;;) {
      // Rejection sampling: g is uniform in [-3, 3) and is kept with probability exp(-g²/2), so g
      // follows a normal curve cut at ±3.
      g = (RandomReal() - 0.5) * 6;
      if (std::exp(-g * g * 0.5) > RandomReal()) break;
    }
    if (distribution == 1) return min + (max - min) * (g + 3) / 6;
    // In the inverted case, negative g is moved up by 6. For example, g = -0.5 becomes 5.5, near
    // max, and g = 0.5 stays near min, so the values crowd both ends.
    if (g < 0) g += 6;
    return min + (max - min) * g / 6;
  }
  return min + RandomReal() * (max - min);
}

// Returns false and leaves p untouched for a missing type. The draw order is speed, direction,
// angle, life, colour, size, start image and phase, and reordering it changes every later random
// value.
bool InitParticle(int32_t type, RParticle& p, double x, double y) {
  const RParticleType* t = TypeAt(type);
  if (t == nullptr) return false;
  p.alive = true;
  p.type = type;
  p.x = p.xprevious = x;
  p.y = p.yprevious = y;
  p.speed = RandomByDistribution(0, t->speed_min, t->speed_max);
  p.direction = RandomByDistribution(0, t->direction_min, t->direction_max);
  p.angle = RandomByDistribution(0, t->angle_min, t->angle_max);
  p.lifetime = RoundToInt32Clamped(RandomByDistribution(0, t->life_min, t->life_max));
  p.age = 0;
  // At age 0 this takes the start branch, which picks the colour from the type's mode.
  UpdateParticleColor(p);
  p.alpha = t->alpha_start;
  p.size = RandomByDistribution(0, t->size_min, t->size_max);
  p.image_start = t->random_start ? RandomBelow(10000) : 0;
  p.phase = RandomBelow(100000);
  return true;
}

void UpdateParticleColor(RParticle& p) {
  // A particle keeps its slot's record even after its type was destroyed.
  if (p.type < 0 || size_t(p.type) >= g_particles.types.size()) return;
  const RParticleType& t = g_particles.types[size_t(p.type)];
  const auto& c = t.colours;
  // The start colour is picked once. Modes 0, 3, 4 and 5 then keep it for the particle's whole
  // life.
  if (p.age < 1 || p.lifetime < 1) {
    switch (t.colour_mode) {
      case 3: {
        const uint8_t r = ByteOf(RandomByDistribution(0, c[0], c[1]));
        const uint8_t g = ByteOf(RandomByDistribution(0, c[2], c[3]));
        const uint8_t b = ByteOf(RandomByDistribution(0, c[4], c[5]));
        p.colour = RGBToColor(r, g, b);
        break;
      }
      case 4: {
        const uint8_t h = ByteOf(RandomByDistribution(0, c[0], c[1]));
        const uint8_t s = ByteOf(RandomByDistribution(0, c[2], c[3]));
        const uint8_t v = ByteOf(RandomByDistribution(0, c[4], c[5]));
        p.colour = HSVToColor(h, s, v);
        break;
      }
      case 5:
        p.colour = MergeColors(ColourOf(c[0]), ColourOf(c[1]), RandomReal());
        break;
      default:
        p.colour = ColourOf(c[0]);
    }
    return;
  }
  if (t.colour_mode == 1) {
    // For example, age 15 of lifetime 30 gives f = 0.5, halfway from the first colour to the
    // second.
    const double f = std::min(double(p.age) / p.lifetime, 1.0);
    p.colour = MergeColors(ColourOf(c[0]), ColourOf(c[1]), f);
  } else if (t.colour_mode == 2) {
    // For example, age 24 of lifetime 32 gives f = 1.5, halfway from the second colour to the
    // third. Past the lifetime, f stays at 2.
    const double f = std::min(2.0 * p.age / p.lifetime, 2.0);
    p.colour = f < 1 ? MergeColors(ColourOf(c[0]), ColourOf(c[1]), f)
                     : MergeColors(ColourOf(c[1]), ColourOf(c[2]), f - 1);
  }
}
