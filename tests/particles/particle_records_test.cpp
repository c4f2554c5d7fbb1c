// Types, systems and elements: defaults, slot reuse, what a missing id does,
// the depth queries, and the bound on live particles.
#include "tests/particles/particle_support.h"

namespace parttest {
namespace {

TEST_F(ParticleTest, ANewTypeHasEveryDefaultWhicheverSlotItReuses) {
  const int32_t a = CreateParticleType();
  // Non-default values go in before the destroy, so a reused slot that kept any of them would fail
  // the checks below.
  SetParticleTypeBlend(a, true);
  SetParticleTypeSprite(a, 3, false, true, true);
  SetParticleTypeColorRgb(a, 1, 2, 3, 4, 5, 6);
  SetParticleTypeLife(a, 5, 7);
  DestroyParticleType(a);
  ASSERT_FALSE(ParticleTypeExists(a));
  // The freed id is the one given to the next type.
  ASSERT_EQ(CreateParticleType(), a);
  const RParticleType& t = *TypeRecord(a);
  EXPECT_FALSE(t.additive);
  EXPECT_EQ(t.sprite, -1);
  EXPECT_TRUE(t.animate);
  EXPECT_FALSE(t.stretch);
  EXPECT_FALSE(t.random_start);
  EXPECT_EQ(t.shape, 0);
  EXPECT_EQ(t.size_min, 1);
  EXPECT_EQ(t.size_max, 1);
  EXPECT_EQ(t.xscale, 1);
  EXPECT_EQ(t.life_min, 100);
  EXPECT_EQ(t.life_max, 100);
  EXPECT_EQ(t.gravity_direction, 270);
  EXPECT_EQ(t.colour_mode, 0);
  // Colours 0 to 2 default to 16777215 and colour 3 to 0.
  EXPECT_EQ(t.colours[0], 16777215);
  EXPECT_EQ(t.colours[2], 16777215);
  EXPECT_EQ(t.colours[3], 0);
  EXPECT_EQ(t.alpha_start, 1);
  EXPECT_EQ(t.alpha_middle, 1);
  EXPECT_EQ(t.alpha_end, 1);

  SetParticleTypeSprite(a, 3, true, false, false);
  // Setting a shape resets the sprite to -1.
  SetParticleTypeShape(a, 4);
  EXPECT_EQ(TypeRecord(a)->sprite, -1) << "a shape replaces the sprite";
  // Two alphas, 1 and 0, put the middle at their average 0.5.
  SetParticleTypeAlpha2(a, 1, 0);
  EXPECT_EQ(TypeRecord(a)->alpha_middle, 0.5);
  // Clearing resets the fields but keeps the type alive.
  ClearParticleType(a);
  EXPECT_TRUE(ParticleTypeExists(a));
  EXPECT_EQ(TypeRecord(a)->shape, 0);
}

TEST_F(ParticleTest, EveryTableReusesTheLowestFreeSlot) {
  // Creates 0, 1 and 2, frees 1, then expects 1 again and after it 3, so freed slots are filled
  // lowest first before the table grows.
  auto slots = [](auto create, auto destroy) {
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(create(), 2);
    destroy(1);
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(create(), 3);
  };
  slots(CreateParticleType, DestroyParticleType);
  slots(CreateParticleSystem, DestroyParticleSystem);
  const int32_t ps = 0;
  // The elements are made in system 0, which the systems round above left alive.
  slots([] { return CreateParticleEmitter(0); }, [](int32_t i) { DestroyParticleEmitter(0, i); });
  slots([] { return CreateParticleAttractor(0); }, [](int32_t i) { DestroyParticleAttractor(0, i); });
  slots([] { return CreateParticleDestroyer(0); }, [](int32_t i) { DestroyParticleDestroyer(0, i); });
  slots([] { return CreateParticleDeflector(0); }, [](int32_t i) { DestroyParticleDeflector(0, i); });
  slots([] { return CreateParticleChanger(0); }, [](int32_t i) { DestroyParticleChanger(0, i); });
  // The changers round left ids 0 to 3 alive.
  EXPECT_TRUE(ParticleChangerExists(ps, 3));
  DestroyAllParticleChangers(ps);
  EXPECT_FALSE(ParticleChangerExists(ps, 0));
  // After removing all changers, numbering starts again at 0.
  EXPECT_EQ(CreateParticleChanger(ps), 0);
  // A new changer's from-type is -1, and a new attractor is additive by default.
  EXPECT_EQ(GetParticleSystem(ps)->changers[0].type_from, -1);
  EXPECT_TRUE(GetParticleSystem(ps)->attractors[0].additive);
}

TEST_F(ParticleTest, MissingIdsChangeNothing) {
  const int32_t ps = CreateParticleSystem(), t = CreateParticleType();
  // -1, 7 and 1 << 30 are below, just past and far past the tables.
  for (int32_t bad : {-1, 7, 1 << 30}) {
    SetParticleTypeSize(bad, 5, 5, 0, 0);
    SetParticleSystemDepth(bad, 9);
    EXPECT_EQ(CreateParticleEmitter(bad), -1);
    EXPECT_FALSE(ParticleSystemExists(bad));
    EXPECT_FALSE(ParticleTypeExists(bad));
    EXPECT_FALSE(ParticleEmitterExists(ps, bad));
    EXPECT_EQ(CountParticles(bad), 0);
    SetParticleEmitterRegion(ps, bad, 0, 1, 0, 1, 0, 0);
    BurstParticleEmitter(ps, bad, t, 5);
    SetParticleAttractorForce(bad, 0, 1, 1, 0, true);
    CreateParticles(bad, 0, 0, t, 3);
    CreateParticles(ps, 0, 0, bad, 3);
    UpdateParticleSystem(bad);
    DrawParticleSystem(bad);
  }
  // Counts of 0 and -4 add no particles.
  CreateParticles(ps, 0, 0, t, 0);
  CreateParticles(ps, 0, 0, t, -4);
  EXPECT_EQ(CountParticles(ps), 0);
  // None of the calls above changed the good type or system.
  EXPECT_EQ(TypeRecord(t)->size_min, 1);
  EXPECT_EQ(GetParticleSystem(ps)->depth, 0);
}

TEST_F(ParticleTest, ADestroyedTypeLeavesItsParticlesWithTheClearedSlot) {
  const int32_t ps = CreateParticleSystem(), t = CreateParticleType();
  // Speed 4 with increment 1, life 5.
  SetParticleTypeSpeed(t, 4, 4, 1, 0);
  SetParticleTypeLife(t, 5, 5);
  CreateParticles(ps, 0, 0, t, 2);
  DestroyParticleType(t);
  UpdateParticleSystem(ps);
  ASSERT_EQ(CountParticles(ps), 2);
  // After the destroy the particle moves 4 and the increment 1 is no longer applied.
  EXPECT_EQ(Parts(ps)[0].x, 4) << "the speed drawn at creation, the cleared slot's increment 0";
  const int32_t again = CreateParticleType();
  ASSERT_EQ(again, t);
  // The reused slot now gives increment -10, which drives the speed to 0, so x stays 4.
  SetParticleTypeSpeed(again, 0, 0, -10, 0);
  UpdateParticleSystem(ps);
  EXPECT_EQ(Parts(ps)[0].x, 4) << "the new type's increment stops it";
  // The lifetime drawn at creation is kept; it does not come from the new type.
  EXPECT_EQ(Parts(ps)[0].lifetime, 5);
}

TEST_F(ParticleTest, LiveParticlesPerSystemAreBounded) {
  const int32_t ps = CreateParticleSystem(), t = CreateParticleType(), e = CreateParticleEmitter(ps);
  SetParticleTypeLife(t, 50, 50);
  // The request is cut to kMaxParticlesPerSystem.
  CreateParticles(ps, 0, 0, t, 1000000000);
  EXPECT_EQ(CountParticles(ps), kMaxParticlesPerSystem);
  const uint32_t seed = GetRandomSeed();
  // With the system full, neither the burst nor the five more draw any random numbers, so the seed
  // does not move.
  BurstParticleEmitter(ps, e, t, 1000000000);
  CreateParticles(ps, 0, 0, t, 5);
  EXPECT_EQ(CountParticles(ps), kMaxParticlesPerSystem);
  EXPECT_EQ(GetRandomSeed(), seed) << "creations beyond the bound draw nothing";
  ClearParticles(ps);
  // The cleared system holds no storage at all, not just zero particles.
  EXPECT_EQ(GetParticleSystem(ps)->particles.capacity(), 0u) << "clearing releases the array";

  // Spawning that multiplies every step stops at the bound too.
  SetParticleTypeStep(t, 1000, t);
  CreateParticles(ps, 0, 0, t, 1);
  for (int i = 0; i < 3; ++i) UpdateParticleSystem(ps);
  EXPECT_EQ(CountParticles(ps), kMaxParticlesPerSystem);
}

TEST_F(ParticleTest, DepthQueriesSeeOnlyAutomaticallyDrawnSystems) {
  // With no systems there is no highest depth, only the constant.
  EXPECT_EQ(HighestParticleSystemDepth(), kNoParticleSystemDepth);
  const int32_t a = CreateParticleSystem(), b = CreateParticleSystem(), c = CreateParticleSystem(),
                hidden = CreateParticleSystem();
  SetParticleSystemDepth(c, -5);
  SetParticleSystemDepth(hidden, 50);
  SetParticleSystemAutomaticDraw(hidden, false);
  (void)a, (void)b;
  // a and b sit at 0 and c at -5; hidden at 50 is left out because it is not drawn automatically.
  EXPECT_EQ(HighestParticleSystemDepth(), 0);
  EXPECT_EQ(NextParticleSystemDepthBelow(0), -5);
  EXPECT_EQ(NextParticleSystemDepthBelow(-5), kNoParticleSystemDepth);
  // The next depth below 100 is 0, since hidden's 50 does not count.
  EXPECT_EQ(NextParticleSystemDepthBelow(100), 0);
  DestroyParticleSystem(a);
  DestroyParticleSystem(b);
  DestroyParticleSystem(c);
  // Only hidden is left, so the query again finds no depth.
  EXPECT_EQ(HighestParticleSystemDepth(), kNoParticleSystemDepth);
}

TEST_F(ParticleTest, RangesWithMaxBelowMinGiveMinWithoutADraw) {
  const uint32_t seed = GetRandomSeed();
  // Max 3 under min 5 gives 5, and equal bounds give that value; neither draws a number, so the
  // seed is unchanged.
  EXPECT_EQ(RandomByDistribution(0, 5, 3), 5);
  EXPECT_EQ(RandomByDistribution(1, 2, 2), 2);
  EXPECT_EQ(GetRandomSeed(), seed);
  const int32_t ps = CreateParticleSystem(), t = CreateParticleType();
  // Life 5 to 3 gives lifetime 5 in the same way.
  SetParticleTypeLife(t, 5, 3);
  CreateParticles(ps, 0, 0, t, 1);
  EXPECT_EQ(Parts(ps)[0].lifetime, 5);
}

}  // namespace
}  // namespace parttest
