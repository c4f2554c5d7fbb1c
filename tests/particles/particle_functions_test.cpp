// The particle built-ins, the ready-made effects and the particle actions,
// called through the registry the way a game's code and actions call them.
#include <algorithm>

#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/particles/particle_effects.h"
#include "core/world/room.h"
#include "functions/functions_state.h"
#include "script/function_registry.h"
#include "tests/particles/particle_support.h"
#include "tests/support/fixtures/registry_support.h"

namespace parttest {
namespace {

// Calls a built-in with real arguments.
RValue Call(const std::string& name, std::initializer_list<double> args = {}) {
  // Each real argument becomes a real RValue in the order given, and the vector is handed to
  // registry_test::Call, which runs the built-in by name.
  std::vector<RValue> values;
  for (double a : args) values.emplace_back(a);
  return registry_test::Call(name, std::move(values));
}

// Keeps only the real field of the result, so handles, counts and flags compare as plain numbers.
double Real(const std::string& name, std::initializer_list<double> args = {}) { return Call(name, args).real; }

class ParticleCalls : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    // Messages the built-ins show are collected here, so tests can count Recorder().shown and read
    // LastMessage().
    registry_test::UseRecordingReporter();
  }
  void TearDown() override {
    // Some tests point current_room at a CRoom on their own stack; clearing it before the base
    // teardown stops that pointer from outliving the room.
    g_loop.current_room = nullptr;
    ParticleTest::TearDown();
  }
};

TEST_F(ParticleCalls, ArgumentsAreRoundedAndFlagsReadAtOneHalf) {
  const double t = Real("part_type_create");
  // 30.5 must become 30 and 40.5 must become 40, so the halves go to the even neighbour rather
  // than always up.
  Call("part_type_life", {t, 30.5, 40.5});
  // The flags are animate 0.4, stretch 0.5 and random start 1; only 0.4 reads as false, so a flag
  // is true from 0.5 upward.
  Call("part_type_sprite", {t, 2, 0.4, 0.5, 1});
  const RParticleType& type = *TypeRecord(int32_t(t));
  EXPECT_EQ(type.life_min, 30);
  EXPECT_EQ(type.life_max, 40);
  EXPECT_EQ(type.sprite, 2);
  EXPECT_FALSE(type.animate);
  EXPECT_TRUE(type.stretch);
  EXPECT_TRUE(type.random_start);
  // Three colours put the type in colour mode 2.
  Call("part_type_color", {t, 1, 2, 3});
  EXPECT_EQ(type.colour_mode, 2);
  // With three alphas the second is the middle one.
  Call("part_type_alpha", {t, 0.1, 0.2, 0.3});
  EXPECT_EQ(type.alpha_middle, 0.2);
  EXPECT_EQ(Real("part_type_exists", {t}), 1);
  // No type was made after t, so the next id is absent.
  EXPECT_EQ(Real("part_type_exists", {t + 1}), 0);
  // Type 99 was never made; the call must change nothing and report nothing, which the check at
  // the end covers.
  Call("part_type_size", {99, 1, 2, 0, 0});

  int32_t a = -1, b = -1;
  // The numbered and unnumbered colour and alpha names share one handler, so part_type_color with
  // three colours and part_type_color3 are the same call.
  ASSERT_TRUE(FindBuiltinFunction("part_type_color", a));
  ASSERT_TRUE(FindBuiltinFunction("part_type_color3", b));
  EXPECT_EQ(GetBuiltinFunction(a)->handler, GetBuiltinFunction(b)->handler);
  ASSERT_TRUE(FindBuiltinFunction("part_type_alpha", a));
  ASSERT_TRUE(FindBuiltinFunction("part_type_alpha3", b));
  EXPECT_EQ(GetBuiltinFunction(a)->handler, GetBuiltinFunction(b)->handler);
  // This covers every call above, including the one on the missing type 99.
  EXPECT_TRUE(registry_test::Recorder().shown.empty()) << "the family reports nothing";
}

TEST_F(ParticleCalls, SystemsParticlesAndElements) {
  const double ps = Real("part_system_create"), t = Real("part_type_create");
  // System 99 does not exist, so no emitter is made and -1 comes back.
  EXPECT_EQ(Real("part_emitter_create", {99}), -1);
  // The colour comes before the number.
  Call("part_particles_create_color", {ps, 5, 6, t, 255, 3});
  // The last argument is the count, so three particles are made, each with colour 255 at (5, 6).
  EXPECT_EQ(Real("part_particles_count", {ps}), 3);
  EXPECT_EQ(Parts(int32_t(ps))[2].colour, 255);
  EXPECT_EQ(Parts(int32_t(ps))[2].y, 6);
  // A negative count makes nothing, so the count stays at 3.
  Call("part_particles_create", {ps, 0, 0, t, -4});
  EXPECT_EQ(Real("part_particles_count", {ps}), 3);

  const double e = Real("part_emitter_create", {ps});
  // Arguments after the emitter are xmin 10, xmax 20, ymin 30, ymax 40, then shape 1 and
  // distribution 2.
  Call("part_emitter_region", {ps, e, 10, 20, 30, 40, 1, 2});
  const RParticleEmitter& em = GetParticleSystem(int32_t(ps))->emitters[size_t(e)];
  EXPECT_EQ(em.region.ymax, 40);
  EXPECT_EQ(em.shape, 1);
  EXPECT_EQ(em.distribution, 2);
  // A stream number of 2.5 is stored as 2, the same half-to-even rounding as the lives.
  Call("part_emitter_stream", {ps, e, t, 2.5});
  EXPECT_EQ(em.stream_number, 2);
  // With automatic update off, only the explicit part_system_update below runs the system once,
  // and its stream of 2 takes the count from 3 to 5.
  Call("part_system_automatic_update", {ps, 0});
  Call("part_system_update", {ps});
  EXPECT_EQ(Real("part_particles_count", {ps}), 5);
  const double a = Real("part_attractor_create", {ps});
  // The trailing 0 is the additive flag, so this attractor is plain.
  Call("part_attractor_force", {ps, a, 2, 50, 2, 0});
  EXPECT_FALSE(GetParticleSystem(int32_t(ps))->attractors[size_t(a)].additive);
  EXPECT_EQ(Real("part_attractor_exists", {ps, a}), 1);
  // The to-type 7 does not exist but is stored all the same.
  Call("part_changer_types", {ps, Real("part_changer_create", {ps}), t, 7});
  EXPECT_EQ(GetParticleSystem(int32_t(ps))->changers[0].type_to, 7);

  Call("part_system_destroy", {ps});
  // Once the system is destroyed, the count of its id reads 0 rather than failing.
  EXPECT_EQ(Real("part_system_exists", {ps}), 0);
  EXPECT_EQ(Real("part_particles_count", {ps}), 0);
  // The freed id is handed out again to the next system, which starts empty.
  EXPECT_EQ(Real("part_system_create"), ps);
  EXPECT_EQ(Real("part_particles_count", {ps}), 0);
}

// ---- effects ----

TEST_F(ParticleCalls, TheSpeedFactorFollowsRoomSpeedAndFps) {
  // Each row is room speed, fps and the expected factor: equal 30 and 30 give 1, equal 60 and 60
  // give 0.5, 60 with 20 fps is held at 1.
  const double cases[][3] = {{30, 30, 1}, {60, 60, 0.5}, {60, 40, 0.75}, {60, 20, 1}, {120, 110, 0.25}};
  for (auto& c : cases) EXPECT_EQ(EffectSpeedFactor(int32_t(c[0]), int32_t(c[1])), c[2]) << c[0] << ", " << c[1];
}

TEST_F(ParticleCalls, EffectsMakeTheirSystemsAndTypesOnce) {
  // The type made first sets the base, so the table must hold exactly this type plus the effect
  // types afterwards.
  const int32_t own = CreateParticleType();
  // The first effect call makes both effect systems and all the effect types, even when the kind
  // draws no particles.
  Call("effect_create_above", {12, 100, 100, 1, 255});
  const int32_t below = g_particles.effect_below, above = g_particles.effect_above;
  ASSERT_TRUE(ParticleSystemExists(below));
  ASSERT_TRUE(ParticleSystemExists(above));
  // The below system sits at depth 100000 and the above one at -100000.
  EXPECT_EQ(GetParticleSystem(below)->depth, 100000);
  EXPECT_EQ(GetParticleSystem(above)->depth, -100000);
  EXPECT_EQ(g_particles.types.size(), size_t(own + 1 + kEffectTypeCount)) << "35 types in the same table";
  EXPECT_EQ(CountParticles(below) + CountParticles(above), 0) << "kind 12 makes nothing";
  // A negative kind makes nothing either, and no types are added.
  Call("effect_create_below", {-1, 100, 100, 1, 255});
  EXPECT_EQ(CountParticles(below) + CountParticles(above), 0);

  // A small explosion: 20 burst particles in the colour, then one black.
  Call("effect_create_above", {0, 100, 100, 0, 255});
  ASSERT_EQ(CountParticles(above), 21);
  EXPECT_EQ(Parts(above)[19].colour, 255);
  EXPECT_EQ(Parts(above)[20].colour, 0);
  // Size 0 gives the small burst speed of 2.
  EXPECT_EQ(Parts(above)[0].speed, 2);
  // Sizes other than 0 and 2 are medium.
  Call("effect_clear");
  Call("effect_create_above", {0, 100, 100, 5, 255});
  // Size 5 is taken as medium, so the burst speed is 4 and the size 0.3.
  EXPECT_EQ(Parts(above)[0].speed, 4);
  EXPECT_EQ(Parts(above)[0].size, 0.3);
  // No clear comes before this call, so these particles follow the medium ones, and back() is the
  // large explosion's last, black particle.
  Call("effect_create_above", {0, 100, 100, 2, 255});
  EXPECT_EQ(Parts(above).back().size, 0.4);

  // A destroyed system comes back on the next effect; the types do not.
  DestroyParticleSystem(above);
  // Destroying the burst's type leaves effect_types[0] naming a slot that no longer exists, and
  // the next effect does not remake it.
  DestroyParticleType(g_particles.effect_types[0]);
  Call("effect_create_above", {0, 100, 100, 0, 255});
  ASSERT_TRUE(ParticleSystemExists(g_particles.effect_above));
  EXPECT_EQ(GetParticleSystem(g_particles.effect_above)->depth, -100000);
  EXPECT_EQ(CountParticles(g_particles.effect_above), 1) << "the burst's type is gone: only the core";
  // Remaking the system does not add types, so the table keeps its size.
  EXPECT_EQ(g_particles.types.size(), size_t(own + 1 + kEffectTypeCount));
}

// Both built-ins take x then y: an explosion's particles all start there.
TEST_F(ParticleCalls, EffectsStartAtTheirXAndY) {
  // x and y differ in each call, so swapping them would move every particle.
  Call("effect_create_below", {0, 70, 30, 0, 255});
  Call("effect_create_above", {0, 40, 90, 0, 255});
  const struct {
    int32_t system;
    double x, y;
  } cases[] = {{g_particles.effect_below, 70, 30}, {g_particles.effect_above, 40, 90}};
  for (const auto& c : cases) {
    const auto& parts = Parts(c.system);
    // Each small explosion adds its 20 burst particles and one core.
    ASSERT_EQ(parts.size(), 21u);
    EXPECT_TRUE(std::all_of(parts.begin(), parts.end(), [&](const RParticle& p) { return p.x == c.x && p.y == c.y; }))
        << "asked for " << c.x << ", " << c.y << "; the first starts at " << parts[0].x << ", " << parts[0].y;
  }
}

TEST_F(ParticleCalls, FasterRoomsShortenLivesAndSlowSpeeds) {
  CRoom room;
  // Room speed 60 with fps 60 gives the factor 0.5 from the table above.
  room.speed = 60;
  g_loop.current_room = &room;
  g_run.fps = 60;
  // false sends the effect to the above system; kind 0 at size 0 is the small explosion.
  CreateEffect(false, 0, 0, 0, 0, 255);
  const auto& p = Parts(g_particles.effect_above);
  // The small burst speed of 2 halved by the factor.
  EXPECT_EQ(p[0].speed, 1);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_GE(p[i].lifetime, 20);
    EXPECT_LE(p[i].lifetime, 30);
  }
  // The single core particle gets a lifetime of exactly 30.
  EXPECT_EQ(p[20].lifetime, 30);
  // fps goes back to 0 so later tests do not inherit this rate.
  g_run.fps = 0;
}

TEST_F(ParticleCalls, RainAndSnowCoverTheRoomWhateverThePlace) {
  CRoom room;
  room.width = 640;
  room.height = 480;
  g_loop.current_room = &room;
  // true sends the effects below; each kind 10 call at size 2 adds 9 particles, whatever point is
  // passed.
  for (int i = 0; i < 40; ++i) CreateEffect(true, 10, 2, 5000, 5000, 0xFFFFFF);
  // One kind 11 call at size 0 adds a single particle, the last in the array.
  CreateEffect(true, 11, 0, 5000, 5000, 0xFFFFFF);
  const auto& p = Parts(g_particles.effect_below);
  ASSERT_EQ(p.size(), 40u * 9 + 1);
  double low = 1e9, high = -1e9;
  // The loop stops before the last particle, so only kind 10 particles are checked here.
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    low = std::min(low, p[i].x);
    high = std::max(high, p[i].x);
    EXPECT_GE(p[i].y, -30);
    EXPECT_LT(p[i].y, -10);
    EXPECT_EQ(p[i].lifetime, 96);
  }
  EXPECT_GE(low, 0);
  // 768 is 1.2 times the room width of 640.
  EXPECT_LT(high, 768);
  EXPECT_GT(high, 640) << "1.2 times the room's width";
  // The kind 11 particle starts left of 708, which is 768 minus 60, and lives 240 steps.
  EXPECT_LT(p.back().x, 768 - 60);
  EXPECT_EQ(p.back().lifetime, 240);
}

// ---- actions ----

class ParticleActions : public ParticleCalls {
 protected:
  // Returns the live slots by reference, so the checks see each action's effect at once.
  RActionParticles& Slots() { return g_functions.action_particles; }
};

// The effect action: where below 0.5 is below the objects, the kind, size
// and colour rounded, the place relative to the instance when asked.
TEST_F(ParticleActions, TheEffectActionMakesAnEffectBelowOrAbove) {
  // The last argument 0.4 is under 0.5, so the effect goes below; the other arguments are kind 0,
  // x 100, y 100, size 0 and colour 255.
  Call("action_effect", {0, 100, 100, 0, 255, 0.4});
  const int32_t below = g_particles.effect_below, above = g_particles.effect_above;
  EXPECT_EQ(CountParticles(below), 21);
  EXPECT_EQ(CountParticles(above), 0);
  // Kind 0.4 rounds to 0, size 0.4 to 0, colour 254.6 to 255, and where 0.5 chooses above.
  Call("action_effect", {0.4, 100, 100, 0.4, 254.6, 0.5});
  ASSERT_EQ(CountParticles(above), 21);
  EXPECT_EQ(Parts(above)[0].colour, 255);
  EXPECT_EQ(Parts(above)[0].speed, 2) << "size 0: small";
}

TEST_F(ParticleActions, SlotsMakeTheSystemAndTypesOnDemand) {
  // The first use of slot 3 makes both the actions' system and the slot's type.
  Call("action_parttype_life", {3, 10, 20});
  ASSERT_GE(Slots().system, 0);
  ASSERT_GE(Slots().types[3], 0);
  EXPECT_EQ(TypeRecord(Slots().types[3])->life_max, 20);
  // Two colour actions on one slot change the same type; the later kind wins.
  Call("action_parttype_color", {3, 1, 255, 0, 1, 0});
  Call("action_parttype_color", {3, 0, 255, 0, 1, 0});
  // The second call's kind 0 leaves colour mode 5 and an alpha middle of 0.5.
  EXPECT_EQ(TypeRecord(Slots().types[3])->colour_mode, 5);
  EXPECT_EQ(TypeRecord(Slots().types[3])->alpha_middle, 0.5);
  // The last argument 0.25 is stored negated, as the speed increment -0.25.
  Call("action_parttype_speed", {3, 1, 2, 10, 20, 0.25});
  EXPECT_EQ(TypeRecord(Slots().types[3])->speed_increment, -0.25);

  // Secondary particles take slots without making types.
  Call("action_parttype_secondary", {3, 5, 2, 3, 1});
  EXPECT_EQ(TypeRecord(Slots().types[3])->step_type, -1);
  EXPECT_EQ(TypeRecord(Slots().types[3])->death_type, Slots().types[3]);
  EXPECT_EQ(Slots().types[5], -1);
  const size_t types = g_particles.types.size();
  // Slots 16 and -1 lie outside 0 .. 15, and so does emitter slot 99 below.
  Call("action_parttype_life", {16, 10, 20});
  Call("action_parttype_life", {-1, 10, 20});
  Call("action_partemit_create", {99, 0, 0, 1, 0, 1});
  EXPECT_EQ(g_particles.types.size(), types) << "slots outside 0 .. 15 do nothing";
}

TEST_F(ParticleActions, BurstAndStreamNeedACreatedEmitter) {
  // The burst finds no emitter in slot 0, so it shows this message instead of making particles.
  Call("action_partemit_burst", {0, 0, 5});
  EXPECT_EQ(registry_test::LastMessage(), "The particle emitter must first be created.");
  ASSERT_GE(Slots().system, 0) << "the system was made all the same";
  // The stream with no emitter shows the same message, making two in all.
  Call("action_partemit_stream", {1, 0, 5});
  EXPECT_EQ(registry_test::Recorder().shown.size(), 2u);

  Call("action_parttype_create", {0, 1, -1, 1, 2, 0});
  Call("action_partemit_create", {0, 0, 10, 20, 30, 40});
  // Type slot 0 and emitter slot 0 now exist, so the burst makes all 5 particles.
  Call("action_partemit_burst", {0, 0, 5});
  EXPECT_EQ(CountParticles(Slots().system), 5);
  Call("action_partemit_burst", {0, 7, 5});
  EXPECT_EQ(CountParticles(Slots().system), 5) << "an empty type slot makes no type and no particles";
  EXPECT_EQ(Slots().types[7], -1);

  // Destroying the emitter frees its slot, which then reads -1.
  Call("action_partemit_destroy", {0});
  EXPECT_EQ(Slots().emitters[0], -1);
  Call("action_partemit_create", {0, 0, 10, 20, 30, 40});
  Call("action_partemit_stream", {0, 0, 2});
  UpdateParticleSystem(Slots().system);
  // The update runs the stream of 2 on the recreated emitter, so 5 becomes 7.
  EXPECT_EQ(CountParticles(Slots().system), 7);
  // No further messages were shown after the emitter existed.
  EXPECT_EQ(registry_test::Recorder().shown.size(), 2u);
}

TEST_F(ParticleActions, CreatingTheSystemClearsItAndForgetsTheSlots) {
  Call("action_parttype_life", {0, 10, 20});
  Call("action_partemit_create", {0, 0, 10, 20, 30, 40});
  Call("action_partemit_burst", {0, 0, 5});
  const int32_t system = Slots().system, type = Slots().types[0];
  // The depth -7.5 is rounded to -8; the second call reuses the same system rather than making
  // another.
  Call("action_partsyst_create", {-7.5});
  Call("action_partsyst_create", {-7.5});
  EXPECT_EQ(Slots().system, system);
  EXPECT_EQ(GetParticleSystem(system)->depth, -8);
  EXPECT_EQ(CountParticles(system), 0);
  EXPECT_TRUE(GetParticleSystem(system)->emitters.empty());
  EXPECT_EQ(Slots().types[0], -1);
  EXPECT_EQ(Slots().emitters[0], -1);
  // Creating the system forgets the slots but destroys no type.
  EXPECT_TRUE(ParticleTypeExists(type)) << "the types stay in the engine";
  EXPECT_EQ(g_particles.systems.size(), 1u);

  Call("action_partsyst_destroy");
  EXPECT_FALSE(ParticleSystemExists(system));
  EXPECT_EQ(Slots().system, -1);
  // Clearing with no system in the slot does not make one.
  Call("action_partsyst_clear");
  EXPECT_EQ(Slots().system, -1) << "clearing makes no system";
}

}  // namespace
}  // namespace parttest
