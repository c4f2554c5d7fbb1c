// One step of a system with the generator seeded: after n steps the
// particles (count, order, positions, motion, colours, alphas, sizes) equal
// values worked out here from the rules and a copy of the generator, each
// case exercising one behaviour.
#include <functional>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "tests/particles/particle_support.h"

namespace parttest {
namespace {

// What a particle should be after the steps; NaN fields are not checked.
struct RWant {
  // x and y are always compared.
  double x, y;
  double speed = NAN, direction = NAN;
  // A colour of -1 means the colour is not checked.
  int64_t colour = -1;
  double alpha = NAN, size = NAN;
};

struct RCase {
  std::string name;
  int32_t steps;
  // Builds the system (returns it) with the generator at kSeed.
  std::function<int32_t()> build;
  // The expected particles, worked out with a generator copy at kSeed.
  std::function<std::vector<RWant>(RRef&)> want;
};

// A type with everything fixed: speed, direction, life.
int32_t FixedType(double speed, double direction, int32_t life) {
  const int32_t t = CreateParticleType();
  SetParticleTypeSpeed(t, speed, speed, 0, 0);
  SetParticleTypeDirection(t, direction, direction, 0, 0);
  SetParticleTypeLife(t, life, life);
  return t;
}

// Particles of a fixed type at (x, y): the draws are one phase each.
int32_t SystemWith(int32_t type, double x, double y, int32_t n) {
  const int32_t ps = CreateParticleSystem();
  CreateParticles(ps, x, y, type, n);
  return ps;
}

void SkipPhases(RRef& r, int n) {
  // Every particle creation draws one Below(100000) number as its phase, so the copy skips one
  // draw per particle.
  for (int i = 0; i < n; ++i) r.Below(100000);
}

// A point of a region by the distribution rules, drawn from the copy.
double Distributed(RRef& r, int d) {
  // Distribution 0 is a plain uniform draw.
  if (d == 0) return r.Real();
  double g = 0;
  for (;;) {
    // A candidate g in [-3, 3) is kept when exp(-g²/2) beats a second draw, so values near 0 are
    // kept most often.
    g = (r.Real() - 0.5) * 6;
    if (std::exp(-g * g * 0.5) > r.Real()) break;
  }
  // Distribution 1 maps g to 0 .. 1 centred on 0.5.
  if (d == 1) return (g + 3) / 6;
  // Distribution 2 moves the negative half up by 6, so g near 0 lands near both ends: g 0.6 gives
  // 0.1 and g -0.6 gives 0.9.
  return (g < 0 ? g + 6 : g) / 6;
}

const std::vector<RCase>& Cases() {
  // The cases are built once and shared by every run of the test.
  static const std::vector<RCase> cases = {
      {"speed increment stops at 0 without turning", 4,
       [] {
         const int32_t t = FixedType(3, 0, 100);
         // The increment works before the move: speed 2 then 1 then 0, so x goes 10, 12, 13, 13,
         // 13 and the direction stays 0.
         SetParticleTypeSpeed(t, 3, 3, -1, 0);
         return SystemWith(t, 10, 10, 1);
       },
       [](RRef& r) {
         SkipPhases(r, 1);
         return std::vector<RWant>{{13, 10, 0, 0}};
       }},
      {"gravity accumulates in speed and direction", 3,
       [] {
         const int32_t t = FixedType(0, 0, 100);
         // Gravity is added before each move: speeds 0.5, 1 and 1.5 sum to y 3.
         SetParticleTypeGravity(t, 0.5, 270);
         return SystemWith(t, 0, 0, 1);
       },
       [](RRef& r) {
         SkipPhases(r, 1);
         return std::vector<RWant>{{0, 3, 1.5, 270}};
       }},
      {"death particles are born where the particle died and move in that step", 2,
       [] {
         const int32_t spark = FixedType(1, 0, 10);
         const int32_t t = FixedType(2, 90, 2);
         // The parent lives 2 steps and makes 2 particles of type spark at its death.
         SetParticleTypeDeath(t, 2, spark);
         return SystemWith(t, 0, 100, 1);
       },
       [](RRef& r) {
         // One phase for the parent and one for each of the two sparks.
         SkipPhases(r, 3);
         // The parent moved up 2 in step 1 and died at y 98 in step 2.
         return std::vector<RWant>{{1, 98, 1, 0}, {1, 98, 1, 0}};
       }},
      {"death number -3 gives one particle with chance 1/3", 1,
       [] {
         const int32_t spark = FixedType(0, 0, 10);
         const int32_t t = FixedType(0, 0, 1);
         // Six parents with life 1 all die in step 1; each death draws Below(3) and makes a spark
         // only on 0.
         SetParticleTypeDeath(t, -3, spark);
         return SystemWith(t, 5, 5, 6);
       },
       [](RRef& r) {
         // The copy skips the six parents' phases, then mirrors each death's draw and the spark's
         // phase.
         SkipPhases(r, 6);
         std::vector<RWant> out;
         for (int i = 0; i < 6; ++i)
           if (r.Below(3) == 0) {
             out.push_back({5, 5});
             SkipPhases(r, 1);
           }
         return out;
       }},
      {"step particles take their random ranges in order", 2,
       [] {
         const int32_t child = CreateParticleType();
         SetParticleTypeSpeed(child, 1, 2, 0, 0);
         SetParticleTypeDirection(child, 0, 360, 0, 0);
         SetParticleTypeSize(child, 0.5, 1.5, 0, 0);
         SetParticleTypeLife(child, 10, 20);
         const int32_t t = FixedType(0, 0, 100);
         // One child of the child type is made every step.
         SetParticleTypeStep(t, 1, child);
         return SystemWith(t, 50, 50, 1);
       },
       [](RRef& r) {
         SkipPhases(r, 1);
         std::vector<RWant> out{{50, 50}};
         std::vector<RWant> born;
         for (int step = 1; step <= 2; ++step) {
           // Older children move first (this step's ageing happened before).
           for (auto& b : born) {
             b.x += Cos(b.direction) * b.speed;
             b.y -= Sin(b.direction) * b.speed;
           }
           // The ranges are drawn in the order speed, direction, life, size, then the phase.
           const double speed = r.Range(1, 2), direction = r.Range(0, 360);
           r.Range(10, 20);  // life
           const double size = r.Range(0.5, 1.5);
           SkipPhases(r, 1);
           // A child already moves by its own speed in the step it is born.
           born.push_back({50 + Cos(direction) * speed, 50 - Sin(direction) * speed, speed, direction, -1, NAN, size});
         }
         out.insert(out.end(), born.begin(), born.end());
         return out;
       }},
      {"the squeeze keeps the survivors in order", 1,
       [] {
         const int32_t ps = CreateParticleSystem();
         // Lives alternate 1, 5, 1, 5, 1, so only the particles at x 1 and 3 outlive step 1.
         for (int i = 0; i < 5; ++i) CreateParticles(ps, i, 0, FixedType(0, 0, i % 2 ? 5 : 1), 1);
         return ps;
       },
       [](RRef& r) {
         SkipPhases(r, 5);
         return std::vector<RWant>{{1, 0}, {3, 0}};
       }},
      {"speed and direction wiggles use the particle's phase", 3,
       [] {
         const int32_t t = FixedType(2, 0, 100);
         // Speed wiggle 1 and direction wiggle 30 act on the move only; the stored speed and
         // direction stay 2 and 0.
         SetParticleTypeSpeed(t, 2, 2, 0, 1);
         SetParticleTypeDirection(t, 0, 0, 0, 30);
         return SystemWith(t, 0, 0, 1);
       },
       [](RRef& r) {
         const int64_t phase = r.Below(100000);
         double x = 0, y = 0;
         for (int age = 1; age <= 3; ++age) {
           // The direction wave has period 24 offset by 3 times the phase, the speed wave period
           // 20 offset by 4 times the phase.
           const double d = Wave(age + 3 * phase, 24) * 30, s = 2 + Wave(age + 4 * phase, 20);
           x += Cos(d) * s;
           y -= Sin(d) * s;
         }
         return std::vector<RWant>{{x, y, 2, 0}};
       }},
      {"additive and plain attractors of the three kinds", 2,
       [] {
         const int32_t t = FixedType(0, 0, 100);
         const int32_t ps = CreateParticleSystem();
         CreateParticles(ps, 0, 0, t, 1);
         // All three sit at (0, 10), 10 below the particle, with force 1 and reach 20; kinds 0, 1
         // and 2 are constant, linear and quadratic.
         for (auto [kind, additive] : {std::pair{0, true}, {1, false}, {2, true}}) {
           const int32_t a = CreateParticleAttractor(ps);
           SetParticleAttractorPosition(ps, a, 0, 10);
           SetParticleAttractorForce(ps, a, 1, 20, kind, additive);
         }
         // Out of reach: no pull at all.
         const int32_t far = CreateParticleAttractor(ps);
         // The far attractor is 100 away with reach 20.
         SetParticleAttractorPosition(ps, far, 100, 0);
         SetParticleAttractorForce(ps, far, 5, 20, 0, true);
         return ps;
       },
       [](RRef& r) {
         SkipPhases(r, 1);
         // Step 1 at d = 10: constant 1 and quadratic 0.25 add to the
         // speed, linear 0.5 only moves it. Step 2 at d = 8.25.
         double y = 1.25 + 0.5, v = 1.25;
         // With y 1.75 the distance is 8.25, so k = 0.5875 and the speed becomes 1.25 + 1 + 0.345.
         const double d = 10 - y, k = (20 - d) / 20;
         v += 1 + k * k;
         y += v + k;
         // The pull is straight down, so the direction is 270.
         return std::vector<RWant>{{0, y, v, 270}};
       }},
      {"vertical and horizontal deflectors with friction", 1,
       [] {
         const int32_t ps = CreateParticleSystem();
         CreateParticles(ps, 50, 48, FixedType(4, 300, 100), 1);
         CreateParticles(ps, 48, 150, FixedType(4, 30, 100), 1);
         const int32_t floor = CreateParticleDeflector(ps), wall = CreateParticleDeflector(ps);
         // The floor, a kind 0 deflector over y 50 .. 60, has friction 1: the expected speed 4
         // becomes 3 and direction 300 becomes 60.
         SetParticleDeflectorRegion(ps, floor, 0, 100, 50, 60);
         SetParticleDeflectorFriction(ps, floor, 1);
         // The wall is kind 1 over x 50 .. 60: direction 30 becomes 150.
         SetParticleDeflectorRegion(ps, wall, 50, 60, 100, 200);
         SetParticleDeflectorKind(ps, wall, 1);
         // An empty region deflects nothing.
         const int32_t empty = CreateParticleDeflector(ps);
         // A region with xmin equal to xmax has no width.
         SetParticleDeflectorRegion(ps, empty, 0, 0, 0, 1000);
         return ps;
       },
       [](RRef& r) {
         SkipPhases(r, 2);
         const double dx1 = Cos(300) * 4, dy1 = -Sin(300) * 4, dx2 = Cos(30) * 4, dy2 = -Sin(30) * 4;
         // The floor particle keeps its x step and reverses its y step; the wall particle reverses
         // its x step.
         return std::vector<RWant>{{50 + dx1, 48 - dy1, 3, 60}, {48 - dx2, 150 + dy2, 4, 150}};
       }},
      {"changers: all, shape and motion, ellipse corners untouched", 1,
       [] {
         const int32_t from = FixedType(0, 0, 100), to = CreateParticleType();
         SetParticleTypeSpeed(to, 3, 3, 0, 0);
         SetParticleTypeLife(to, 7, 7);
         SetParticleTypeSize(to, 2, 2, 0, 0);
         SetParticleTypeColor1(to, 0x0000FF);
         SetParticleTypeAlpha1(to, 0.5);
         const int32_t ps = CreateParticleSystem();
         CreateParticles(ps, 10, 10, from, 1);    // in the all changer
         CreateParticles(ps, 110, 10, from, 1);   // in the shape changer
         CreateParticles(ps, 210, 10, from, 1);   // in the motion changer
         CreateParticles(ps, 101, 1, from, 1);    // a corner of the ellipse
         CreateParticles(ps, 10, 10, to, 1);      // not of the from-type
         for (int k = 0; k < 3; ++k) {
           const int32_t c = CreateParticleChanger(ps);
           // Changer k covers x 100k .. 100k + 20 and y 0 .. 20; only k 1 is an ellipse, and the
           // kind is k.
           SetParticleChangerRegion(ps, c, 100.0 * k, 100.0 * k + 20, 0, 20, k == 1 ? 1 : 0);
           SetParticleChangerTypes(ps, c, from, to);
           SetParticleChangerKind(ps, c, k);
         }
         // A to-type that does not exist leaves the particle alone.
         const int32_t broken = CreateParticleChanger(ps);
         SetParticleChangerRegion(ps, broken, 0, 300, 0, 20, 0);
         // Type 99 does not exist.
         SetParticleChangerTypes(ps, broken, to, 99);
         return ps;
       },
       [](RRef& r) {
         SkipPhases(r, 5);
         const RWant all{10, 10, 3, 0, 0x0000FF, 0.5, 2};    // fresh: age 0 at appearance
         const RWant shape{110, 10, 0, 0, 0x0000FF, 0.5, 2};  // keeps age 1 of 100
         const RWant motion{210, 10, 3, 0, 0xFFFFFF, 0.5, 1};
         // Each of the three changed particles draws one more number.
         SkipPhases(r, 3);
         // The ellipse corner at (101, 1) stays unchanged; the particle already of the to-type
         // moves its speed 3 to x 13.
         return std::vector<RWant>{all, shape, motion, {101, 1, 0, 0, 0xFFFFFF, 1}, {13, 10, 3, 0, 0x0000FF}};
       }},
      {"destroyers of each shape", 1,
       [] {
         const int32_t t = FixedType(0, 0, 100);
         const int32_t ps = CreateParticleSystem();
         for (double x : {50.0, 2.0}) CreateParticles(ps, x, x, t, 1);                 // ellipse
         // Diamond particles: y 50 gives x 150, the centre; y 10 gives x 114, outside the
         // diamond's half-width of 10 at that height.
         for (double y : {50.0, 10.0}) CreateParticles(ps, 150 - (50 - y) * 0.9, y, t, 1);  // diamond
         for (double x : {250.0, 201.0}) CreateParticles(ps, x, 50, t, 1);             // line: kills none
         CreateParticles(ps, 399, 100, t, 1);                                         // rectangle edge
         // Each row is the region's left x and its shape: 1 ellipse, 2 diamond, 3 line, 0
         // rectangle.
         const double shapes[4][2] = {{0, 1}, {100, 2}, {200, 3}, {300, 0}};
         for (auto& s : shapes) {
           const int32_t d = CreateParticleDestroyer(ps);
           SetParticleDestroyerRegion(ps, d, s[0], s[0] + 100, 0, 100, int32_t(s[1]));
         }
         return ps;
       },
       [](RRef& r) {
         SkipPhases(r, 7);
         // The ellipse centre, the diamond centre and the rectangle edge at (399, 100) are killed.
         return std::vector<RWant>{{2, 2}, {114, 10}, {250, 50}, {201, 50}};
       }},
      {"size, colour and alpha over the life", 5,
       [] {
         const int32_t ps = CreateParticleSystem();
         const int32_t two = FixedType(0, 0, 10), three = FixedType(0, 0, 10);
         SetParticleTypeColor2(two, 0x0000FF, 0xFF0000);
         SetParticleTypeAlpha3(two, 1, 0.5, 0);
         // Five decrements of 0.25 would take size 1 below zero; the expected size is 0.
         SetParticleTypeSize(two, 1, 1, -0.25, 0);
         SetParticleTypeColor3(three, 0x0000FF, 0x00FF00, 0xFF0000);
         const int32_t rgb = FixedType(0, 0, 10), hsv = FixedType(0, 0, 10), mix = FixedType(0, 0, 10);
         SetParticleTypeColorRgb(rgb, 10, 20, 100, 200, 0, 255);
         SetParticleTypeColorHsv(hsv, 0, 255, 100, 100, 50, 250);
         SetParticleTypeColorMix(mix, 0x000000, 0xFFFFFF);
         for (int32_t t : {two, three, rgb, hsv, mix}) CreateParticles(ps, 0, 0, t, 1);
         CreateParticlesColor(ps, 0, 0, FixedType(0, 0, 10), 0x123456, 1);
         return ps;
       },
       [](RRef& r) {
         // The first two types draw no colour numbers, only their phases.
         SkipPhases(r, 2);
         // Each colour byte is a range draw rounded to the nearest integer.
         auto byte = [&](double lo, double hi) { return uint8_t(std::nearbyint(r.Range(lo, hi))); };
         // A colour is drawn before the particle's phase.
         const uint8_t red = byte(10, 20), green = byte(100, 200), blue = byte(0, 255);
         SkipPhases(r, 1);
         // The saturation range 100 .. 100 still takes a draw.
         const uint8_t hue = byte(0, 255), sat = byte(100, 100), val = byte(50, 250);
         SkipPhases(r, 1);
         const int32_t mixed = MergeColors(0, 0xFFFFFF, r.Real());
         // The phases of the mixed-colour particle and the fixed-colour one.
         SkipPhases(r, 2);
         return std::vector<RWant>{
             {0, 0, 0, 0, MergeColors(0x0000FF, 0xFF0000, 0.5), 0.5, 0},
             {0, 0, 0, 0, 0x00FF00},
             {0, 0, 0, 0, RGBToColor(red, green, blue)},
             {0, 0, 0, 0, HSVToColor(hue, sat, val)},
             {0, 0, 0, 0, mixed},
             {0, 0, 0, 0, 0x123456}};
       }},
      {"streams add particles after the move; -n one in n", 2,
       [] {
         const int32_t ps = CreateParticleSystem(), t = FixedType(1, 0, 100);
         const int32_t e = CreateParticleEmitter(ps), rare = CreateParticleEmitter(ps);
         // The region's bounds are xmin 10, xmax 10, ymin 20, ymax 20, so every point is (10, 20).
         SetParticleEmitterRegion(ps, e, 10, 10, 20, 20, 0, 0);
         SetParticleEmitterStream(ps, e, t, 2);
         SetParticleEmitterRegion(ps, rare, 0, 0, 0, 0, 0, 0);
         // -2 streams one particle when Below(2) gives 0.
         SetParticleEmitterStream(ps, rare, t, -2);
         return ps;
       },
       [](RRef& r) {
         std::vector<RWant> out;
         for (int step = 1; step <= 2; ++step) {
           // Older particles move first; the new ones do not move in their first step.
           for (auto& w : out) w.x += 1;
           for (int i = 0; i < 2; ++i) {
             // Even an empty region draws both coordinates.
             r.Real(), r.Real();  // the point: an empty region
             SkipPhases(r, 1);
             out.push_back({10, 20});
           }
           if (r.Below(2) == 0) {
             r.Real(), r.Real();
             SkipPhases(r, 1);
             out.push_back({0, 0});
           }
         }
         return out;
       }},
  };
  return cases;
}

TEST_F(ParticleTest, SeededStepsMatchTheRules) {
  for (const RCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables and the same seed as its copy.
    ResetParticleState();
    SetRandomSeed(kSeed);
    const int32_t ps = c.build();
    for (int i = 0; i < c.steps; ++i) UpdateParticleSystem(ps);
    RRef ref{kSeed};
    const std::vector<RWant> want = c.want(ref);
    const auto& have = Parts(ps);
    ASSERT_EQ(have.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("particle " + std::to_string(i));
      const RWant& w = want[i];
      EXPECT_NEAR(have[i].x, w.x, 1e-9);
      EXPECT_NEAR(have[i].y, w.y, 1e-9);
      if (!std::isnan(w.speed)) EXPECT_NEAR(have[i].speed, w.speed, 1e-9);
      if (!std::isnan(w.direction)) EXPECT_NEAR(have[i].direction, w.direction, 1e-9);
      if (w.colour >= 0) EXPECT_EQ(have[i].colour, w.colour);
      if (!std::isnan(w.alpha)) EXPECT_NEAR(have[i].alpha, w.alpha, 1e-9);
      if (!std::isnan(w.size)) EXPECT_NEAR(have[i].size, w.size, 1e-9);
    }
    // The copy must end on the engine's seed, so extra or missing draws fail even when the
    // positions match.
    EXPECT_EQ(GetRandomSeed(), ref.seed) << "the engine drew as many numbers as the rules say";
  }
}

// Emitter regions: every shape and distribution, each point drawn as the
// rules say and rejected points drawn again.
TEST_F(ParticleTest, BurstsPlacePointsByShapeAndDistribution) {
  for (int32_t shape = 0; shape < 4; ++shape)
    for (int32_t d = 0; d < 3; ++d) {
      SCOPED_TRACE("shape " + std::to_string(shape) + " distribution " + std::to_string(d));
      ResetParticleState();
      // Each shape and distribution pair gets its own seed.
      SetRandomSeed(kSeed + uint32_t(shape * 3 + d));
      const int32_t ps = CreateParticleSystem(), t = FixedType(0, 0, 100), e = CreateParticleEmitter(ps);
      SetParticleEmitterRegion(ps, e, 100, 200, 300, 340, shape, d);
      BurstParticleEmitter(ps, e, t, 40);
      RRef r{kSeed + uint32_t(shape * 3 + d)};
      const auto& have = Parts(ps);
      ASSERT_EQ(have.size(), 40u);
      for (const RParticle& p : have) {
        double fx = 0, fy = 0;
        for (;;) {
          fx = Distributed(r, d);
          fy = Distributed(r, d);
          // For distribution 2, except on shape 3, one coordinate chosen by a draw under 0.5 is
          // redrawn as a uniform value.
          if (d == 2 && shape != 3) {
            const bool first = r.Real() < 0.5;
            const double u = r.Real();
            (first ? fx : fy) = u;
          }
          const double ex = fx - 0.5, ey = fy - 0.5;
          // Points outside the circle of radius 0.5 (shape 1) or the diamond (shape 2) are drawn
          // again.
          if (shape == 1 && ex * ex + ey * ey > 0.25) continue;
          if (shape == 2 && std::fabs(ex) + std::fabs(ey) > 0.5) continue;
          break;
        }
        // Only an accepted point is followed by its phase.
        SkipPhases(r, 1);
        EXPECT_NEAR(p.x, 100 + 100 * fx, 1e-9);
        // Shape 3 uses fx for both axes, which places its points on the region's diagonal.
        EXPECT_NEAR(p.y, 300 + 40 * (shape == 3 ? fx : fy), 1e-9);
      }
      EXPECT_EQ(GetRandomSeed(), r.seed);
    }
}

TEST_F(ParticleTest, ABurstOfMinusFourMakesOneParticleOneTimeInFour) {
  const int32_t ps = CreateParticleSystem(), t = FixedType(0, 0, 100), e = CreateParticleEmitter(ps);
  RRef r{kSeed};
  int32_t want = 0;
  for (int i = 0; i < 40; ++i) {
    BurstParticleEmitter(ps, e, t, -4);
    // Each -4 burst draws Below(4); only 0 makes a particle, with its point and phase.
    if (r.Below(4) == 0) {
      ++want;
      r.Real(), r.Real();
      SkipPhases(r, 1);
    }
  }
  EXPECT_EQ(CountParticles(ps), want);
  EXPECT_GT(want, 0);
  EXPECT_LT(want, 40);
  // A burst of 0 makes nothing.
  BurstParticleEmitter(ps, e, t, 0);
  EXPECT_EQ(CountParticles(ps), want);
}

TEST_F(ParticleTest, ShortLivesDieAtTheFirstUpdate) {
  const int32_t ps = CreateParticleSystem();
  // Lives of 1, 0 and -5 all end in the first update.
  for (int32_t life : {1, 0, -5}) CreateParticles(ps, 0, 0, FixedType(0, 0, life), 1);
  UpdateParticleSystem(ps);
  EXPECT_EQ(CountParticles(ps), 0);
}

TEST_F(ParticleTest, GeometryHelpers) {
  double d = 0, len = 0;
  // Rows are dx, dy, expected direction and length; positive dy gives 270, and a zero vector gives
  // direction 0, length 0.
  const double cases[][4] = {{0, 5, 270, 5}, {0, -5, 90, 5}, {0, 0, 0, 0}, {3, -4, 53.13010235415598, 5},
                             {-1, 0, 180, 1}, {1, 1, 315, std::sqrt(2.0)}};
  for (auto& c : cases) {
    VectorToDirection(d, len, c[0], c[1]);
    EXPECT_NEAR(d, c[2], 1e-9) << c[0] << ", " << c[1];
    EXPECT_NEAR(len, c[3], 1e-12);
  }
  // Wiggle over period 24 is -1 at 0, 1 at 12 and 0 at 6 and 18, and repeats, so 25 matches 1.
  EXPECT_EQ(ParticleWiggle(0, 24), -1);
  EXPECT_EQ(ParticleWiggle(12, 24), 1);
  EXPECT_EQ(ParticleWiggle(6, 24), 0);
  EXPECT_EQ(ParticleWiggle(18, 24), 0);
  EXPECT_EQ(ParticleWiggle(25, 24), ParticleWiggle(1, 24));
}

}  // namespace
}  // namespace parttest
