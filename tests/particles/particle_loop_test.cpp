// Particles in a running game: the step updates the systems after the
// end-step events, a room start clears the effects, types, systems and the
// actions' slots outlast rooms and restarts, and room drawing merges the
// systems with the instances by depth.
#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/particles/particle_effects.h"
#include "core/particles/particles.h"
#include "core/drawing/room_draw.h"
#include "functions/functions_state.h"
#include "graphics/draw_device.h"
#include "script/function_registry.h"
#include "tests/support/fixtures/loop_fixture.h"

namespace looptest {
namespace {

// kCreate and kStep are event kinds for ObjectBuilder::On; kEndStep is the number of the end step
// within kStep.
constexpr int32_t kCreate = 0, kEndStep = 2, kStep = 3;

class ParticleGame : public LoopGame {
 protected:
  void Start() {
    // load_message_ explains a failed load.
    ASSERT_TRUE(Load()) << load_message_;
    StartGame();
    ASSERT_NE(g_loop.current_room, nullptr);
  }
  void Act(const std::string& name, std::vector<RValue> args) {
    int32_t id = -1;
    ASSERT_TRUE(FindBuiltinFunction(name, id)) << name;
    // Padding to eight arguments gives every handler a full argument array, whatever each call
    // passes.
    args.resize(8);
    RValue result(0.0);
    // There is no self or other instance; the result is thrown away.
    GetBuiltinFunction(id)->handler(nullptr, nullptr, int(args.size()), args.data(), result);
  }
};

TEST_F(ParticleGame, SystemsUpdateAfterTheEndStepAndEffectsEndWithTheRoom) {
  ObjectBuilder b;
  b.On(kCreate, 0,
       Code("global.ps = part_system_create(); global.t = part_type_create();"
            "part_type_speed(global.t, 1, 1, 0, 0); part_type_life(global.t, 1000, 1000); global.steps = 0;"));
  // A step-event (number 2: end step) adds a particle each step; the third
  // step moves on to the next room before the particles' turn.
  b.On(kStep, kEndStep,
       Code("part_particles_create(global.ps, 0, 0, global.t, 1); global.steps += 1;"
            "if (global.steps == 2) effect_create_above(ef_star, 10, 10, 1, c_red);"
            "if (global.steps == 3) room_goto_next();"));
  AddObject("maker", b);
  Place(AddRoom("first"), 0, 0, 0);
  AddRoom("second");
  // Four steps run: step 3 changes the room, so step 4 happens in the second room.
  Play(4);
  // Every error the game collected becomes a failure of this test.
  for (const std::string& e : errors_) ADD_FAILURE() << e;
  const int32_t ps = int32_t(GlobalReal("ps"));
  // One particle comes from each end step of steps 1 to 3; step 4 runs in the second room, where
  // the maker was not placed.
  ASSERT_EQ(CountParticles(ps), 3);
  const auto& p = GetParticleSystem(ps)->particles;
  // Made in the end steps of steps 1, 2, 3; updated in steps 1, 2 and 4.
  EXPECT_EQ(p[0].x, 3);
  EXPECT_EQ(p[1].x, 2);
  EXPECT_EQ(p[2].x, 1);
  // The new room's start empties the effect systems but does not destroy them.
  ASSERT_TRUE(ParticleSystemExists(g_particles.effect_above)) << "the effect systems stay";
  EXPECT_EQ(CountParticles(g_particles.effect_above), 0) << "the new room cleared the effect";
}

TEST_F(ParticleGame, ParticleStateOutlastsRoomsAndRestarts) {
  AddRoom("first");
  AddRoom("second");
  Start();
  Act("action_parttype_life", {RValue(2.0), RValue(50.0), RValue(50.0)});
  Act("action_partemit_create", {RValue(1.0), RValue(0.0), RValue(0.0), RValue(10.0), RValue(0.0), RValue(10.0)});
  // A copy of the slots, to compare after the room change and the restart.
  const RActionParticles slots = g_functions.action_particles;
  const int32_t ps = CreateParticleSystem(), t = CreateParticleType();
  CreateParticles(ps, 0, 0, t, 4);
  // Kind 6 at size 1 makes one particle in the below system.
  CreateEffect(true, 6, 1, 10, 10, 255);
  ASSERT_EQ(CountParticles(g_particles.effect_below), 1);
  ChangeRoom(1);
  // The room change clears the effect particles only; the game's own system keeps its 4.
  EXPECT_EQ(CountParticles(g_particles.effect_below), 0);
  EXPECT_EQ(CountParticles(ps), 4);
  // Ending and starting the game again keeps the types, systems, particles and slots.
  EndGame();
  StartGame();
  EXPECT_TRUE(ParticleTypeExists(t));
  EXPECT_EQ(CountParticles(ps), 4);
  EXPECT_EQ(g_functions.action_particles.system, slots.system);
  EXPECT_EQ(g_functions.action_particles.types, slots.types);
  EXPECT_EQ(g_functions.action_particles.emitters, slots.emitters);
  EXPECT_TRUE(ParticleEmitterExists(slots.system, slots.emitters[1]));
}

TEST_F(ParticleGame, AutomaticUpdateOffLeavesTheSystemToTheGame) {
  AddRoom("only");
  Start();
  const int32_t ps = CreateParticleSystem(), t = CreateParticleType();
  SetParticleTypeSpeed(t, 1, 1, 0, 0);
  CreateParticles(ps, 0, 0, t, 1);
  // Steps do not update a system whose automatic update is off, so the particle stays at x 0 after
  // two of them.
  SetParticleSystemAutomaticUpdate(ps, false);
  DoGameStep();
  DoGameStep();
  EXPECT_EQ(GetParticleSystem(ps)->particles[0].x, 0);
  // part_system_update moves it by its speed of 1.
  Act("part_system_update", {RValue(double(ps))});
  EXPECT_EQ(GetParticleSystem(ps)->particles[0].x, 1);
  SetParticleSystemAutomaticUpdate(ps, true);
  DoGameStep();
  // Turned back on, one step moves it once more, to 2.
  EXPECT_EQ(GetParticleSystem(ps)->particles[0].x, 2);
}

// A white 16 x 16 instance at (40, 40) and a blue particle square over it.
TEST_F(ParticleGame, SystemsAndInstancesMergeByDepthSystemsFirstOnATie) {
  // The instance's 16 x 16 square covers 40 .. 55 on each axis, so (48, 48) lies inside it and
  // (60, 60) does not.
  game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
  ObjectBuilder b;
  b.Sprite(0);
  AddObject("block", b);
  const int32_t room = AddRoom("only");
  RoomRes(room).width = 160;
  RoomRes(room).height = 120;
  RoomRes(room).show_color = true;
  // Background colour 0 makes every pixel without an instance or particle black.
  RoomRes(room).background_color = 0;
  Place(room, 0, 40, 40);
  Start();
  const int32_t ps = CreateParticleSystem(), t = CreateParticleType();
  // Shape 2 at size 0.5, centred at (48, 48); the test expects its square to reach (60, 60).
  SetParticleTypeShape(t, 2);
  SetParticleTypeColor1(t, 0xFF0000);
  SetParticleTypeSize(t, 0.5, 0.5, 0, 0);
  CreateParticles(ps, 48, 48, t, 1);
  struct RCase {
    double depth;
    bool drawn;
    int32_t centre;  // Windows colour at (48, 48)
  };
  // At depth 0 the tie puts the system first, so the instance covers the centre; -1 draws the
  // system over it, 1 under it, and a system not drawn automatically leaves the instance.
  const RCase cases[] = {{0, true, 0xFFFFFF}, {-1, true, 0xFF0000}, {1, true, 0xFFFFFF}, {0, false, 0xFFFFFF}};
  for (const RCase& c : cases) {
    SetParticleSystemDepth(ps, c.depth);
    SetParticleSystemAutomaticDraw(ps, c.drawn);
    ScreenRedraw();
    EXPECT_EQ(GetScreenPixel(48, 48), c.centre) << "depth " << c.depth;
    // At (60, 60) only the particle can show, so it is blue when drawn and the black background
    // otherwise.
    EXPECT_EQ(GetScreenPixel(60, 60), c.drawn ? 0xFF0000 : 0) << "depth " << c.depth;
  }
}

}  // namespace
}  // namespace looptest
