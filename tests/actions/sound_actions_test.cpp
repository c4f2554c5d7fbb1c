// The sound actions on the offline sound engine: playing, asking and
// stopping a sound, and replacing it by a file with its own kind and preload.
#include <gtest/gtest.h>

#include <fstream>

#include "core/events/event_context.h"
#include "core/resources/sound.h"
#include "core/resources/sound_prepare.h"
#include "core/resources/sound_table.h"
#include "core/resources/resource_table.h"
#include "core/loading/temp_folder.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "script/function_registry.h"
#include "sound/sound_engine.h"
#include "tests/support/fixtures/sound_fixtures.h"

namespace {

// Fixture that registers every built-in function and the action functions, runs the sound engine
// offline in a temp folder, and empties the sound table at start and end so indices start fresh.
class SoundActions : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllFunctions();
    RegisterActionFunctions();
    CreateTempFolder();
    ASSERT_TRUE(InitSoundEngineOffline());
    SoundTable().Clear();
  }
  void TearDown() override {
    SoundTable().Clear();
    ShutdownSoundEngine();
    RemoveTempFolder();
  }
  // Writes a wave of frames constant 0.5 samples into the temp folder and returns its full path.
  std::string WaveFile(const std::string& name, int frames) {
    const std::string path = GetTempFolder() + "/" + name;
    auto bytes = soundtest::FloatWave(soundtest::Constant(0.5f, frames));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Looks the action up by name and calls its handler directly with null self and other. The
  // arguments are padded to four, relative is forced off, and the real part of the result is
  // returned.
  double Do(const std::string& name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, id)) << name;
    args.resize(4);
    g_event.argument_relative = false;
    RValue result(0.0);
    GetBuiltinFunction(id)->handler(nullptr, nullptr, int(args.size()), args.data(), result);
    return result.real;
  }
};

TEST_F(SoundActions, PlayAskStopAndReplace) {
  // Five seconds at 44100 frames, so the sound is still playing when asked.
  const int32_t index = AddSound(WaveFile("long.wav", 44100 * 5), kSampleNormal, false);
  ASSERT_GE(index, 0);
  EXPECT_EQ(Do("action_if_sound", {RValue(double(index))}), 0);
  Do("action_sound", {RValue(double(index)), RValue(1.0)});
  EXPECT_EQ(Do("action_if_sound", {RValue(double(index))}), 1);
  Do("action_end_sound", {RValue(double(index)), RValue(0.0)});
  EXPECT_EQ(Do("action_if_sound", {RValue(double(index))}), 0);

  GetSound(index)->kind = 2;  // a 3D sound that waits for its first use
  Do("action_replace_sound", {RValue(double(index)), RValue(WaveFile("short.wav", 100))});
  ASSERT_TRUE(SoundExists(index));
  // Replacing keeps the kind, leaves preload off and stores only the file's name, without its
  // folder.
  EXPECT_EQ(GetSound(index)->kind, 2);
  EXPECT_FALSE(GetSound(index)->preload);
  EXPECT_EQ(GetSound(index)->file_name, "short.wav");
}

}  // namespace
