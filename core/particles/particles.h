// The particle engine: a process-wide table of particle types (how particles
// look, move, age and spawn others) and one of particle systems (live
// particles with the emitters, attractors, destroyers, deflectors and
// changers that act on them); one step of a system, its drawing, and the
// depth queries room drawing merges systems by.
//
// Invariants:
// - Table slots are never removed: destroying marks a slot free, a create
//   takes the lowest free slot or appends one. The element lists inside a
//   system follow the same rule; the particle list holds live particles only
//   (dead ones are squeezed out, the survivors keeping their order).
// - No operation reports an error: a missing type, system or element makes
//   it do nothing (creates give -1, tests false, counts 0).
// - A system never holds more than kMaxParticlesPerSystem particles: a
//   creation beyond it makes nothing and draws no random number.
// - Every random draw goes through the one generator of script/random.h, in
//   a fixed order; seeded runs repeat exactly.
// - Types and systems survive room changes and game restarts; only
//   ResetParticleState (a fresh process) empties them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CSprite;

// The most live particles one system holds; checked before any allocation.
constexpr int32_t kMaxParticlesPerSystem = 200000;
// The shapes (pt_shape_* 0 .. 13) and the depth room drawing reads as none.
constexpr int32_t kParticleShapeCount = 14;
constexpr double kNoParticleSystemDepth = -1000000000.0;
// The ready-made effects' particle types (see core/particles/particle_effects.h).
constexpr int32_t kEffectTypeCount = 35;

struct RParticleType {
  bool exists = false;
  int32_t sprite = -1;  // -1: draw the shape
  bool animate = true;
  bool stretch = false;  // spread the frames over the lifetime
  bool random_start = false;
  int32_t shape = 0;
  double size_min = 1, size_max = 1, size_increment = 0, size_wiggle = 0;
  double xscale = 1, yscale = 1;
  int32_t life_min = 100, life_max = 100;
  int32_t death_type = 0, death_number = 0;
  int32_t step_type = 0, step_number = 0;
  double speed_min = 0, speed_max = 0, speed_increment = 0, speed_wiggle = 0;
  double direction_min = 0, direction_max = 0, direction_increment = 0, direction_wiggle = 0;
  double gravity_amount = 0, gravity_direction = 270;
  double angle_min = 0, angle_max = 0, angle_increment = 0, angle_wiggle = 0;
  bool angle_relative = false;
  // 0 one colour, 1 two over the life, 2 three over the life, 3 ranges of
  // red, green, blue, 4 ranges of hue, saturation, value, 5 a random mix.
  int32_t colour_mode = 0;
  std::array<double, 6> colours = {16777215, 16777215, 16777215, 0, 0, 0};
  double alpha_start = 1, alpha_middle = 1, alpha_end = 1;
  bool additive = false;
};

struct RParticle {
  bool alive = false;
  int32_t type = 0;
  int32_t age = 0;
  int32_t lifetime = 0;
  double x = 0, y = 0;
  double xprevious = 0, yprevious = 0;  // before the last move
  double speed = 0;
  double direction = 0;  // degrees, 0 right, 90 up
  double angle = 0;      // image angle, degrees
  int32_t colour = 0;    // 0x00BBGGRR
  double alpha = 1;
  double size = 1;
  int32_t image_start = 0;
  int32_t phase = 0;  // 0 .. 99999: shifts this particle's wiggles
};

struct RParticleRegion {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct RParticleEmitter {
  bool in_use = false;
  int32_t stream_number = 0;  // per update; -n: one with chance 1/n
  RParticleRegion region;
  int32_t distribution = 0;  // ps_distr_*
  int32_t shape = 0;         // ps_shape_*
  int32_t particle_type = 0;
};

struct RParticleAttractor {
  bool in_use = false;
  double x = 0, y = 0;
  double force = 0;
  double distance = 0;  // of influence
  int32_t kind = 0;     // ps_force_*
  bool additive = true;
};

struct RParticleDestroyer {
  bool in_use = false;
  RParticleRegion region;
  int32_t shape = 0;
};

struct RParticleDeflector {
  bool in_use = false;
  RParticleRegion region;
  int32_t kind = 0;  // ps_deflect_*
  double friction = 0;
};

struct RParticleChanger {
  bool in_use = false;
  RParticleRegion region;
  int32_t shape = 0;
  int32_t type_from = -1, type_to = -1;
  int32_t kind = 0;  // ps_change_*
};

struct RParticleSystem {
  bool in_use = false;
  // The live particles, oldest first; size() is the particle count.
  std::vector<RParticle> particles;
  std::vector<RParticleEmitter> emitters;
  std::vector<RParticleAttractor> attractors;
  std::vector<RParticleDestroyer> destroyers;
  std::vector<RParticleDeflector> deflectors;
  std::vector<RParticleChanger> changers;
  bool draw_oldest_first = true;
  double depth = 0;
  double x = 0, y = 0;  // drawing offset
  bool automatic_update = true;
  bool automatic_draw = true;
};

// The engine's process-wide run-time state. The game never resets it (types
// and systems outlive rooms and restarts); ResetParticleState does, for a
// fresh start within one process.
struct ParticleState {
  ParticleState();
  ~ParticleState();
  ParticleState(ParticleState&&) noexcept;
  ParticleState& operator=(ParticleState&&) noexcept;

  std::vector<RParticleType> types;
  std::vector<RParticleSystem> systems;
  // The ready-made effects: their two systems (-1 until made) and types.
  int32_t effect_below = -1, effect_above = -1;
  bool effect_types_made = false;
  std::array<int32_t, kEffectTypeCount> effect_types{};
  // The shape sprites, built by the first CreateParticleSystem.
  bool shapes_built = false;
  std::vector<std::unique_ptr<CSprite>> shapes;
};

extern ParticleState g_particles;

// Frees the shape sprites with their textures and empties both tables.
void ResetParticleState();

// ---- types ----
int32_t CreateParticleType();
void DestroyParticleType(int32_t ind);
bool ParticleTypeExists(int32_t ind);
// Every field to its default; the slot stays existing.
void ClearParticleType(int32_t ind);
void SetParticleTypeShape(int32_t ind, int32_t shape);  // and sprite -1
void SetParticleTypeSprite(int32_t ind, int32_t sprite, bool animate, bool stretch, bool random);
void SetParticleTypeSize(int32_t ind, double size_min, double size_max, double size_incr, double size_wiggle);
void SetParticleTypeScale(int32_t ind, double xscale, double yscale);
void SetParticleTypeLife(int32_t ind, int32_t life_min, int32_t life_max);
void SetParticleTypeStep(int32_t ind, int32_t step_number, int32_t step_type);
void SetParticleTypeDeath(int32_t ind, int32_t death_number, int32_t death_type);
void SetParticleTypeSpeed(int32_t ind, double speed_min, double speed_max, double speed_incr, double speed_wiggle);
void SetParticleTypeDirection(int32_t ind, double dir_min, double dir_max, double dir_incr, double dir_wiggle);
void SetParticleTypeOrientation(int32_t ind, double ang_min, double ang_max, double ang_incr, double ang_wiggle,
                                bool relative);
void SetParticleTypeGravity(int32_t ind, double amount, double direction);
void SetParticleTypeColorMix(int32_t ind, int32_t colour1, int32_t colour2);
void SetParticleTypeColorRgb(int32_t ind, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                             int32_t bmax);
void SetParticleTypeColorHsv(int32_t ind, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                             int32_t vmax);
void SetParticleTypeColor1(int32_t ind, int32_t colour1);
void SetParticleTypeColor2(int32_t ind, int32_t colour1, int32_t colour2);
void SetParticleTypeColor3(int32_t ind, int32_t colour1, int32_t colour2, int32_t colour3);
void SetParticleTypeAlpha1(int32_t ind, double alpha);
void SetParticleTypeAlpha2(int32_t ind, double alpha1, double alpha2);  // middle: their mean
void SetParticleTypeAlpha3(int32_t ind, double alpha1, double alpha2, double alpha3);
void SetParticleTypeBlend(int32_t ind, bool additive);

// ---- systems and particles ----
// Builds the shape sprites on first use.
int32_t CreateParticleSystem();
void DestroyParticleSystem(int32_t ind);
bool ParticleSystemExists(int32_t ind);
// Empties every list and puts the settings back to their defaults.
void ClearParticleSystem(int32_t ind);
void SetParticleSystemDrawOrder(int32_t ind, bool oldtonew);
void SetParticleSystemDepth(int32_t ind, double depth);
void SetParticleSystemPosition(int32_t ind, double x, double y);
void SetParticleSystemAutomaticUpdate(int32_t ind, bool automatic);
void SetParticleSystemAutomaticDraw(int32_t ind, bool automatic);
// Appends number particles of the type at (x, y); nothing for a missing
// system or type or a number below 1.
void CreateParticles(int32_t ind, double x, double y, int32_t parttype, int32_t number);
// The same, each new particle then given the colour.
void CreateParticlesColor(int32_t ind, double x, double y, int32_t parttype, int32_t colour, int32_t number);
// Removes the particles and releases their array.
void ClearParticles(int32_t ind);
int32_t CountParticles(int32_t ind);
// The system record of an existing system, else none.
RParticleSystem* GetParticleSystem(int32_t ind);

// ---- elements (ps: the system, ind: the element within it) ----
int32_t CreateParticleEmitter(int32_t ps);
void DestroyParticleEmitter(int32_t ps, int32_t ind);
void DestroyAllParticleEmitters(int32_t ps);
bool ParticleEmitterExists(int32_t ps, int32_t ind);
void ClearParticleEmitter(int32_t ps, int32_t ind);
void SetParticleEmitterRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax,
                              int32_t shape, int32_t distribution);
// Number particles at random points of the region at once; -n makes one
// with chance 1/n.
void BurstParticleEmitter(int32_t ps, int32_t ind, int32_t parttype, int32_t number);
void SetParticleEmitterStream(int32_t ps, int32_t ind, int32_t parttype, int32_t number);

int32_t CreateParticleAttractor(int32_t ps);
void DestroyParticleAttractor(int32_t ps, int32_t ind);
void DestroyAllParticleAttractors(int32_t ps);
bool ParticleAttractorExists(int32_t ps, int32_t ind);
void ClearParticleAttractor(int32_t ps, int32_t ind);
void SetParticleAttractorPosition(int32_t ps, int32_t ind, double x, double y);
void SetParticleAttractorForce(int32_t ps, int32_t ind, double force, double dist, int32_t kind, bool additive);

int32_t CreateParticleDestroyer(int32_t ps);
void DestroyParticleDestroyer(int32_t ps, int32_t ind);
void DestroyAllParticleDestroyers(int32_t ps);
bool ParticleDestroyerExists(int32_t ps, int32_t ind);
void ClearParticleDestroyer(int32_t ps, int32_t ind);
void SetParticleDestroyerRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax,
                                int32_t shape);

int32_t CreateParticleDeflector(int32_t ps);
void DestroyParticleDeflector(int32_t ps, int32_t ind);
void DestroyAllParticleDeflectors(int32_t ps);
bool ParticleDeflectorExists(int32_t ps, int32_t ind);
void ClearParticleDeflector(int32_t ps, int32_t ind);
void SetParticleDeflectorRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax);
void SetParticleDeflectorKind(int32_t ps, int32_t ind, int32_t kind);
void SetParticleDeflectorFriction(int32_t ps, int32_t ind, double friction);

int32_t CreateParticleChanger(int32_t ps);
void DestroyParticleChanger(int32_t ps, int32_t ind);
void DestroyAllParticleChangers(int32_t ps);
bool ParticleChangerExists(int32_t ps, int32_t ind);
void ClearParticleChanger(int32_t ps, int32_t ind);
void SetParticleChangerRegion(int32_t ps, int32_t ind, double xmin, double xmax, double ymin, double ymax,
                              int32_t shape);
void SetParticleChangerTypes(int32_t ps, int32_t ind, int32_t parttype1, int32_t parttype2);
void SetParticleChangerKind(int32_t ps, int32_t ind, int32_t kind);

// ---- the pieces particle creation is made of ----
// min when max <= min (no draw); else by distribution 1 gaussian, 2
// inverted gaussian, anything else uniform.
double RandomByDistribution(int32_t distribution, double min, double max);
// Fills a fresh particle of an existing type at (x, y): speed, direction,
// angle, life, colour, size, start image and phase drawn in that order.
// False, with nothing written or drawn, for a missing type.
bool InitParticle(int32_t type, RParticle& p, double x, double y);
// The colour of the particle's colour mode at its age (a fresh draw at age 0).
void UpdateParticleColor(RParticle& p);

// ---- one step and drawing (core/particles/particles_step.cpp) ----
void UpdateParticleSystem(int32_t ind);
// Every existing system with automatic update on, in index order.
void UpdateAllParticleSystems();
void DrawParticleSystem(int32_t ind);
// Over existing systems with automatic draw on: the largest depth (none:
// kNoParticleSystemDepth), the largest strictly below the limit, and the
// drawing of those within 0.01 of a depth, in index order.
double HighestParticleSystemDepth();
double NextParticleSystemDepthBelow(double limit);
void DrawParticleSystemsAtDepth(double depth);

// Polar and cartesian forms with y growing downwards (90 degrees is up).
void VectorToDirection(double& direction, double& length, double x, double y);
// The wiggle wave of period 24, 20 or 16 steps: -1 at k = 0, +1 at k = P / 2.
double ParticleWiggle(int64_t k, int32_t period);
