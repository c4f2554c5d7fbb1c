// The sound and CD built-ins as a game calls them: registration order, index
// rounding, the missing-sound error and the engine values they reach.
#include <gtest/gtest.h>

#include "core/resources/resource_table.h"
#include "core/resources/sound.h"
#include "core/resources/sound_table.h"
#include "core/resources/sound_prepare.h"
#include "script/error_report.h"
#include "functions/function_families.h"
#include "script/function_registry.h"
#include "sound/sound_engine.h"
#include "tests/support/fixtures/sound_fixtures.h"
#include "runner/plugs.h"

using namespace soundtest;

namespace {

// Every error text passed to RecordError is kept here so a test can count reports; SetUp empties
// it, and the missing-sound test empties it again for each index.
std::vector<std::string> g_errors;
// Installed by SetUp as the error sink: it only records the text, ignores the second argument and
// returns false.
bool RecordError(const std::string& text, bool) {
  g_errors.push_back(text);
  return false;
}
RErrorSettings ShowErrors() { return RErrorSettings{}; }

class SoundBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built-ins must be registered before Call or the order test can find them by name.
    RegisterAllFunctions();
    // The sink is installed before ResetErrorReporting, and g_errors is cleared after it, so each
    // test starts with an empty record.
    SetErrorOutput({ShowErrors, RecordError});
    ResetErrorReporting();
    g_errors.clear();
    ASSERT_TRUE(InitSoundEngineOffline());
    SoundTable().Clear();
    auto& table = SoundTable();
    // Five slots give valid indexes 0 to 4, so index 5 in the missing-sound test is one past the
    // end.
    table.Resize(5);
    // Each slot holds a constant 0.5 wave of 44100 frames named snd0 to snd4, and none is prepared
    // here; the test of engine values shows sound 3 still has sample -1 until its first use.
    for (int i = 0; i < 5; ++i) {
      auto sound = std::make_unique<CSound>();
      sound->kind = kSampleNormal;
      sound->data = std::make_unique<CStream>(FloatWave(Constant(0.5f, 44100)));
      table.Set(i, std::move(sound), "snd" + std::to_string(i));
    }
  }
  void TearDown() override {
    SoundTable().Clear();
    ShutdownSoundEngine();
    // Restores the game's own error output so later code no longer writes into g_errors.
    SetErrorOutput(GameErrorOutput());
  }
  // Looks a built-in up by name and calls its handler with two null pointers, the given argument
  // count and a 16-slot array, so a call may pass at most 16 arguments; the longest in the
  // registration list takes 8.
  RValue Call(const std::string& name, std::vector<RValue> args) {
    int32_t id;
    EXPECT_TRUE(FindFunction(name, id)) << name;
    RValue slots[16];
    for (size_t i = 0; i < args.size(); ++i) slots[i] = args[i];
    RValue result;
    // The count passed is the number of arguments given, not the registered argument_count.
    GetBuiltinFunction(id)->handler(nullptr, nullptr, int(args.size()), slots, result);
    return result;
  }
  // Reads the engine sample behind table sound index, so the sound must exist.
  bool Playing(int index) { return IsSamplePlaying(GetSound(index)->sample); }
};

// Ids are taken as consecutive from sound_play's id, so inserting, removing or reordering any
// built-in in this family shifts every later entry and fails this test.
TEST_F(SoundBuiltins, RegisteredInOrderWithTheirArgumentCounts) {
  const std::pair<const char*, int> expected[] = {
      {"sound_play", 1}, {"sound_loop", 1}, {"sound_stop", 1}, {"sound_stop_all", 0}, {"sound_isplaying", 1},
      {"sound_volume", 2}, {"sound_fade", 3}, {"sound_pan", 2}, {"sound_background_tempo", 1},
      {"sound_global_volume", 1}, {"sound_set_search_directory", 1}, {"sound_effect_set", 2},
      {"sound_effect_chorus", 8}, {"sound_effect_compressor", 7}, {"sound_effect_echo", 6},
      {"sound_effect_flanger", 8}, {"sound_effect_gargle", 3}, {"sound_effect_equalizer", 4},
      {"sound_effect_reverb", 5}, {"sound_3d_set_sound_position", 4}, {"sound_3d_set_sound_velocity", 4},
      {"sound_3d_set_sound_distance", 3}, {"sound_3d_set_sound_cone", 7}, {"cd_init", 0}, {"cd_present", 0},
      {"cd_number", 0}, {"cd_playing", 0}, {"cd_paused", 0}, {"cd_track", 0}, {"cd_length", 0},
      {"cd_track_length", 1}, {"cd_position", 0}, {"cd_track_position", 0}, {"cd_play", 2}, {"cd_stop", 0},
      {"cd_pause", 0}, {"cd_resume", 0}, {"cd_set_position", 1}, {"cd_set_track_position", 1},
      {"cd_open_door", 0}, {"cd_close_door", 0}, {"MCI_command", 1}};
  int32_t first;
  ASSERT_TRUE(FindFunction("sound_play", first));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const RBuiltinFunction* f = GetBuiltinFunction(first + int32_t(i));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, expected[i].first);
    EXPECT_EQ(f->argument_count, expected[i].second) << f->name;
  }
}

// Indexes round half to even: 2.5 picks sound 2 and 3.5 picks sound 4, so sound 3 never starts.
TEST_F(SoundBuiltins, IndexRoundsHalfToEven) {
  Call("sound_play", {2.5});
  Call("sound_loop", {3.5});
  EXPECT_TRUE(Playing(2));
  EXPECT_TRUE(Playing(4));
  EXPECT_FALSE(Playing(3));
  EXPECT_EQ(Call("sound_isplaying", {4.0}).real, 1.0);
  // After sound_stop_all the same query on sound 4 returns real 0.
  Call("sound_stop_all", {});
  EXPECT_EQ(Call("sound_isplaying", {4.0}).real, 0.0);
  EXPECT_TRUE(g_errors.empty());
}

// Sound 1 is deleted and -1 and 5 are outside 0 to 4. Each case gives sound_isplaying a real 0
// without reporting, while sound_stop on the same index reports exactly one error.
TEST_F(SoundBuiltins, MissingSoundsReportExceptForTheQuery) {
  DeleteSound(1);
  for (double index : {-1.0, 1.0, 5.0}) {
    g_errors.clear();
    RValue playing = Call("sound_isplaying", {index});
    EXPECT_TRUE(playing.IsReal());
    EXPECT_EQ(playing.real, 0.0);
    EXPECT_TRUE(g_errors.empty());
    Call("sound_stop", {index});
    ASSERT_EQ(g_errors.size(), 1u) << index;
    EXPECT_NE(g_errors[0].find("Sound does not exist."), std::string::npos);
  }
}

TEST_F(SoundBuiltins, ValuesReachTheEngine) {
  // A volume of 0.5 is stored as -4800 millibels and a pan of -0.5 as -5000.
  Call("sound_volume", {0.0, 0.5});
  EXPECT_EQ(GetSampleVolume(GetSound(0)->sample), -4800);
  Call("sound_pan", {0.0, -0.5});
  EXPECT_EQ(GetSamplePan(GetSound(0)->sample), -5000);
  // Effect bits 3 are 1 and 2, building Chorus then Echo.
  Call("sound_effect_set", {0.0, 3.0});
  EXPECT_EQ(GetSampleEffectChain(GetSound(0)->sample),
            (std::vector<EEffectClass>{EEffectClass::Chorus, EEffectClass::Echo}));
  // A global volume of 2 is clamped to 1000, and a tempo of 0 is raised to 0.01.
  Call("sound_global_volume", {2.0});
  EXPECT_EQ(GetMasterVolume(), 1000);
  Call("sound_background_tempo", {0.0});
  EXPECT_FLOAT_EQ(GetMasterTempo(), 0.01f);
  // A sound that was never prepared is prepared by its first use.
  EXPECT_EQ(GetSound(3)->sample, -1);
  Call("sound_3d_set_sound_position", {3.0, 1.0, 2.0, 3.0});
  EXPECT_GE(GetSound(3)->sample, 0);
  EXPECT_TRUE(g_errors.empty());
}

// With no disc present the CD queries return 0, cd_play reports nothing, and an MCI command
// replies with an empty string, not a real.
TEST_F(SoundBuiltins, CdWithoutDiscAndMciReplies) {
  EXPECT_EQ(Call("cd_present", {}).real, 0.0);
  EXPECT_EQ(Call("cd_number", {}).real, 0.0);
  EXPECT_EQ(Call("cd_track_length", {1.0}).real, 0.0);
  Call("cd_play", {1.0, 3.0});
  RValue reply = Call("MCI_command", {"play cdaudio"});
  EXPECT_TRUE(reply.IsString());
  EXPECT_EQ(reply.Str(), "");
  EXPECT_TRUE(g_errors.empty());
}

}  // namespace
