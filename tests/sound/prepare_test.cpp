// Preparing sound resources into engine samples: from memory, falling back to
// a file in the temporary folder, on demand, and the run-time table changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/resources/resource_table.h"
#include "core/resources/sound.h"
#include "core/resources/sound_table.h"
#include "core/resources/sound_prepare.h"
#include "core/loading/temp_folder.h"
#include "sound/sound_engine.h"
#include "tests/support/fixtures/sound_fixtures.h"

using namespace soundtest;
namespace fs = std::filesystem;

namespace {

// Each test gets a temporary folder, a fresh offline engine and an empty sound table; TearDown
// undoes them in reverse order.
class SoundPrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTempFolder();
    ASSERT_FALSE(GetTempFolder().empty());
    ASSERT_TRUE(InitSoundEngineOffline());
    SoundTable().Clear();
  }
  void TearDown() override {
    SoundTable().Clear();
    ShutdownSoundEngine();
    RemoveTempFolder();
  }
  // Builds a sound with its own copy of the bytes, kind and file type, outside any table.
  static std::unique_ptr<CSound> SoundOf(const std::vector<uint8_t>& bytes, int32_t kind, const std::string& type) {
    auto sound = std::make_unique<CSound>();
    sound->kind = kind;
    sound->file_type = type;
    sound->data = std::make_unique<CStream>(bytes);
    return sound;
  }
  // A wave file on disk for the loads from files.
  std::string WaveFile(const std::string& name) {
    // Writes a 1000-frame float wave at the path and returns it.
    std::string path = GetTempFolder() + "/" + name;
    auto bytes = FloatWave(Constant(0.5f, 1000));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Bytes starting with ID3 are refused by LoadSampleFromMemory, which forces the temporary-file
  // fallback.
  const std::vector<uint8_t> kNotPlayableFromMemory = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 9, 1, 2, 3};
};

// A volume of 0.5 becomes -4800 millibels, a pan of -1 becomes -10000, and effects 2 become an
// Echo chain.
TEST_F(SoundPrepare, MemorySoundTakesItsLevelsAndEffects) {
  auto sound = SoundOf(FloatWave(Constant(0.5f, 1000)), kSampleNormal, ".wav");
  sound->volume = 0.5;
  sound->pan = -1;
  sound->effects = 2;
  PrepareSound(*sound);
  ASSERT_GE(sound->sample, 0);
  EXPECT_EQ(GetSample(sound->sample)->kind, kSampleNormal);
  EXPECT_EQ(GetSampleVolume(sound->sample), -4800);
  EXPECT_EQ(GetSamplePan(sound->sample), -10000);
  EXPECT_EQ(GetSampleEffectChain(sound->sample), std::vector<EEffectClass>{EEffectClass::Echo});
  EXPECT_NE(sound->data, nullptr);  // the engine's sound keeps its bytes

  // Changed levels live in the sample only: discard and prepare again restores them.
  SetSampleVolume(sound->sample, 0, 1.0);
  DiscardSound(*sound);
  EXPECT_EQ(sound->sample, -1);
  // GetSoundSampleIndex prepares the discarded sound again from its own fields, so the volume is
  // back to -4800.
  EXPECT_GE(GetSoundSampleIndex(*sound), 0);
  EXPECT_EQ(GetSampleVolume(sound->sample), -4800);
}

// When memory loading fails, the sound becomes kind 3 and drops its bytes. The bytes are written
// unchanged into the temporary folder under the sound's file type, and the sample plays from that
// file.
TEST_F(SoundPrepare, UnplayableBytesFallBackToATemporaryFile) {
  auto sound = SoundOf(kNotPlayableFromMemory, kSampleNormal, ".mp3");
  PrepareSound(*sound);
  EXPECT_EQ(sound->kind, 3);
  EXPECT_EQ(sound->data, nullptr);
  ASSERT_GE(sound->sample, 0);
  EXPECT_EQ(GetSample(sound->sample)->kind, kSampleFile);
  fs::path file = sound->temporary_file;
  EXPECT_EQ(file.parent_path(), fs::path(GetTempFolder()));
  EXPECT_EQ(file.extension(), ".mp3");
  EXPECT_EQ(fs::file_size(file), kNotPlayableFromMemory.size());

  // Discarded and restored, it plays from its file again.
  DiscardSound(*sound);
  PrepareSound(*sound);
  ASSERT_GE(sound->sample, 0);
  EXPECT_EQ(GetSample(sound->sample)->file_name, sound->temporary_file);
}

// Only a short, plain extension such as .ogg survives. Types with separators, parent steps,
// backslashes, ten letters or nothing give a file with no extension, yet the file is still written
// inside the temporary folder.
TEST_F(SoundPrepare, FileTypesNeverLeaveTheTemporaryFolder) {
  struct {
    std::string type, extension;
  } cases[] = {{".ogg", ".ogg"}, {"/../../evil", ""}, {".wav/../../x", ""}, {"..", ""}, {".w\\a", ""},
               {".abcdefghij", ""}, {"", ""}};
  for (const auto& c : cases) {
    auto sound = SoundOf(kNotPlayableFromMemory, kSampleFile, c.type);
    PrepareSound(*sound);
    fs::path file = sound->temporary_file;
    EXPECT_EQ(file.parent_path(), fs::path(GetTempFolder())) << c.type;
    EXPECT_EQ(file.extension().string(), c.extension) << c.type;
    EXPECT_TRUE(fs::exists(file)) << c.type;
  }
}

// A sound with no bytes, or with kind -1, gets no sample, and no engine slot is used.
TEST_F(SoundPrepare, NothingToPrepare) {
  auto no_data = std::make_unique<CSound>();
  no_data->kind = kSampleNormal;
  PrepareSound(*no_data);
  EXPECT_EQ(no_data->sample, -1);
  auto no_kind = SoundOf(FloatWave(Constant(0.5f, 10)), -1, ".wav");
  PrepareSound(*no_kind);
  EXPECT_EQ(no_kind->sample, -1);
  EXPECT_EQ(GetSampleCount(), 0);
}

// PrepareAllSounds skips the sound with preload off and the empty slot 1. The late sound is
// prepared on its first index request.
TEST_F(SoundPrepare, SoundsWithoutPreloadWaitForTheirFirstUse) {
  auto& table = SoundTable();
  table.Resize(3);
  table.Set(0, SoundOf(FloatWave(Constant(0.5f, 10)), kSampleNormal, ".wav"), "early");
  auto late = SoundOf(FloatWave(Constant(0.5f, 10)), kSampleNormal, ".wav");
  late->preload = false;
  table.Set(2, std::move(late), "late");
  EXPECT_TRUE(PrepareAllSounds());
  EXPECT_GE(GetSound(0)->sample, 0);
  EXPECT_EQ(GetSound(2)->sample, -1);
  EXPECT_GE(GetSoundSampleIndex(*GetSound(2)), 0);
}

// A failed add returns -1 and takes no slot. Added sounds are named __newsound plus their index
// and keep only the base file name and extension. Deleting frees the engine sample, and a deleted
// slot is filled only by ReplaceSound.
TEST_F(SoundPrepare, AddReplaceAndDeleteChangeTheTable) {
  std::string wave = WaveFile("add.wav");
  EXPECT_EQ(AddSound(GetTempFolder() + "/missing.wav", kSampleNormal, true), -1);
  EXPECT_EQ(GetSoundCount(), 0);
  EXPECT_EQ(AddSound(wave, kSampleNormal, true), 0);  // the failed add took nothing
  EXPECT_EQ(GetSoundName(0), "__newsound0");
  EXPECT_EQ(GetSound(0)->file_name, "add.wav");
  EXPECT_EQ(GetSound(0)->file_type, ".wav");
  EXPECT_GE(GetSound(0)->sample, 0);
  EXPECT_EQ(AddSound(wave, kSampleNormal, false), 1);

  int32_t freed_sample = GetSound(0)->sample;
  EXPECT_TRUE(DeleteSound(0));
  EXPECT_FALSE(DeleteSound(0));
  EXPECT_FALSE(GetSample(freed_sample)->used);
  EXPECT_EQ(GetSoundName(0), "<undefined>");
  EXPECT_EQ(AddSound(wave, kSampleNormal, true), 2);  // deleted slots are not reused
  EXPECT_TRUE(ReplaceSound(0, wave, kSampleNormal, true));
  EXPECT_TRUE(SoundExists(0));
  EXPECT_EQ(FindSoundByName(""), 0);  // the empty slot's empty name stays

  // A failed replace leaves the slot with kind -1, and an index past the table's end is refused.
  EXPECT_FALSE(ReplaceSound(1, GetTempFolder() + "/missing.wav", kSampleNormal, true));
  EXPECT_EQ(GetSound(1)->kind, -1);  // left cleared
  EXPECT_FALSE(ReplaceSound(7, wave, kSampleNormal, true));
}

}  // namespace
