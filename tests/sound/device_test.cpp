// Sound through a real output device: SDL's "disk" driver writes what the
// device plays to a file, where the wave, the MIDI song and the multimedia
// file are found again. Without any device the engine says so once and the
// game goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sound/sound_engine.h"
#include "tests/support/fixtures/sound_fixtures.h"

using namespace soundtest;

namespace {

std::string OutputFile(const std::string& name) { return std::string(TEST_BUILD_DIR) + "/" + name; }

// The loop polls at most 100 times at 50 ms each, which is 5 s. The extra 150 ms gives the device
// time to write out the last of the sound.
void WaitWhilePlaying(int32_t id) {
  for (int i = 0; i < 100 && IsSamplePlaying(id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// The file is read as raw interleaved floats. Bytes left over after the last whole float are
// dropped by the integer division.
std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// Share of a window's energy (left side) at one frequency.
double ToneShare(const std::vector<float>& lr, size_t first, size_t count, double hz) {
  // This is one bin of a discrete Fourier transform over the left channel. For a sine of amplitude
  // A at `hz` over whole cycles, re² + im² ≈ (A·N/2)², and 2/N times that is A²·N/2, which equals
  // `total`, so the share is about 1.
  double re = 0, im = 0, total = 0;
  for (size_t i = 0; i < count; ++i) {
    double v = lr[2 * (first + i)];
    re += v * std::cos(2 * kPi * hz * double(i) / kRate);
    im += v * std::sin(2 * kPi * hz * double(i) / kRate);
    total += v * v;
  }
  // A silent window gives 0 rather than dividing by zero.
  return total > 0 ? 2 * (re * re + im * im) / double(count) / total : 0;
}

TEST(SoundDevice, WaveMidiAndFilePlayOnTheDevice) {
  std::string disk = OutputFile("sound_device_out.raw");
  std::string music = OutputFile("sound_device_music.wav");
  auto tone = FloatWave(Sine(1000, kRate / 2, 0.5));
  std::ofstream(music, std::ios::binary).write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size()));
  // The driver variables must be set before `InitSoundEngine`, so that the output goes to the
  // `disk` file.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
  ASSERT_TRUE(InitSoundEngine());
  // At full volume the wave should reach the file unchanged, which the sample-by-sample check
  // below relies on.
  SetMasterVolume(1);

  const std::vector<float> sine = Sine(440, kRate * 3 / 10, 0.5);
  CStream wave = StreamOf(FloatWave(sine));
  int32_t w = LoadSampleFromMemory(wave, kSampleNormal);
  ASSERT_GE(w, 0);
  PlaySample(w, false);
  WaitWhilePlaying(w);

  CStream song = StreamOf(OneNoteMidi(67, 480, 0));
  int32_t m = LoadSampleFromMemory(song, kSampleMusic);
  // Loading the song may fail when no MIDI playback is available. The song check is then skipped.
  bool have_midi = m >= 0;
  if (have_midi) {
    PlaySample(m, false);
    WaitWhilePlaying(m);
  }

  int32_t f = LoadSampleFromFile(music, kSampleFile);
  ASSERT_GE(f, 0);
  EXPECT_EQ(GetSample(f)->kind, kSampleFile);
  PlaySample(f, false);
  // The tone lasts half a second, so 100 ms in it must still be playing.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(IsSamplePlaying(f));
  WaitWhilePlaying(f);
  // The engine is shut down before the file is read, so that all output has been written. The
  // driver is then set back to `dummy` for the tests that follow.
  ShutdownSoundEngine();
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::vector<float> out = ReadFloats(disk);
  size_t frames = out.size() / 2;
  // The wave comes out sample for sample.
  size_t start = 0;
  while (start < frames && std::fabs(out[2 * start]) < 1e-6f) ++start;
  // The output must begin with silence. The first nonzero frame is the sine's second sample,
  // because its first sample is 0.
  ASSERT_GT(start, 0u);
  --start;  // the sine's first sample is 0
  ASSERT_LT(start + sine.size(), frames);
  // Every 97th frame is checked on both channels, since the one-channel wave plays equally on left
  // and right.
  for (size_t i = 0; i < sine.size(); i += 97) {
    ASSERT_NEAR(out[2 * (start + i)], sine[i], 1e-6) << i;
    ASSERT_NEAR(out[2 * (start + i) + 1], sine[i], 1e-6) << i;
  }
  // After it, sound that is not the sine: the song; then the file's tone.
  size_t after = start + sine.size();
  size_t window = 4410;
  bool song_heard = false, tone_heard = false;
  for (size_t at = after; at + window <= frames; at += window) {
    double level = Rms(out, 0, at, window);
    // Windows below 1e-3 RMS are silent and are skipped.
    if (level < 1e-3) continue;
    double share = ToneShare(out, at, window, 1000);
    // Once the tone has been heard, later windows are no longer counted as the song. A window
    // counts as the song only if it is not mostly 440 Hz.
    if (share > 0.9) tone_heard = true;
    else if (!tone_heard && ToneShare(out, at, window, 440) < 0.5) song_heard = true;
  }
  if (have_midi) EXPECT_TRUE(song_heard);
  EXPECT_TRUE(tone_heard);
  std::filesystem::remove(disk);
  std::filesystem::remove(music);
}

// The file is named without a folder, so it can be found only through the search folder.
TEST(SoundDevice, FileSoundFoundOnlyInTheSearchFolderPlays) {
  const std::string folder = OutputFile("sound_search_folder");
  std::filesystem::create_directories(folder);
  auto tone = FloatWave(Sine(1000, kRate, 0.5));
  std::ofstream(folder + "/only_here.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size()));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(InitSoundEngine());
  SetSoundSearchFolder(folder);
  const int32_t id = LoadSampleFromFile("only_here.wav", kSampleFile);
  ASSERT_GE(id, 0);
  // Looping keeps the sample playing until `StopSample` ends it.
  PlaySample(id, true);
  EXPECT_TRUE(IsSamplePlaying(id));
  StopSample(id);
  EXPECT_FALSE(IsSamplePlaying(id));
  ShutdownSoundEngine();
  std::filesystem::remove_all(folder);
}

TEST(SoundDevice, NoDeviceIsReportedAndSoundsFallBackToFiles) {
  std::string file = OutputFile("sound_nodevice.wav");
  auto bytes = FloatWave(Constant(0.5f, 100));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // Messages are sent to stderr so that the one warning can be captured and checked.
  setenv("VANTREL_MESSAGES", "stderr", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(InitSoundEngine());
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("No sound device detected. Sounds might not play."), std::string::npos);

  // Everything after the one message stays quiet.
  testing::internal::CaptureStderr();
  CStream stream(bytes);
  // Without a device, loading from memory fails and no sample is counted. A file load still gives
  // an id, of the file kind.
  EXPECT_EQ(LoadSampleFromMemory(stream, kSampleNormal), -1);
  EXPECT_EQ(GetSampleCount(), 0);
  SetSoundSearchFolder(TEST_BUILD_DIR);
  int32_t id = LoadSampleFromFile(file, kSampleNormal);
  ASSERT_GE(id, 0);
  EXPECT_EQ(GetSample(id)->kind, kSampleFile);
  PlaySample(id, true);
  // Without a device nothing plays, and the calls that follow must do nothing and print nothing.
  EXPECT_FALSE(IsSamplePlaying(id));
  SetMasterVolume(0.5);
  SetMasterTempo(2);
  StopSample(id);
  StopAllSamples();
  FreeSample(id);
  ShutdownSoundEngine();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The driver is set back to `dummy` and the message setting is removed, so later tests start
  // with a working driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("VANTREL_MESSAGES");
  std::filesystem::remove(file);
}

}  // namespace
