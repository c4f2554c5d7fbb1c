// Waves recorded at rates other than the device's are converted to it whole:
// as many device frames as the source lasts, the last of them still carrying
// the sound, and looped without a gap or a dip where the end meets the start.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/audio/audio_device.h"
#include "sound/sound_engine.h"
#include "sound/sound_wave.h"
#include "tests/support/fixtures/sound_fixtures.h"

using namespace soundtest;

namespace {

// A sound by its level on each side at a time in seconds. Each repeats
// itself over the whole sound, so a loop of it is the same signal without end.
struct RShape {
  const char* name;
  double seconds;  // 0: a few frames
  std::function<double(int side, double t)> level;
};

const RShape kShapes[] = {
    // 0.2 s holding two periods of a 10 Hz wave around a level, so the
    // sound ends well away from silence.
    {"wave", 0.2,
     [](int side, double t) {
       return side == 0 ? 0.3 + 0.2 * std::sin(2 * kPi * 10 * t) : -0.2 + 0.1 * std::cos(2 * kPi * 10 * t);
     }},
    {"short level", 0.025, [](int side, double) { return side == 0 ? 0.5 : -0.25; }},
    {"three frames", 0, [](int side, double) { return side == 0 ? 0.5 : -0.25; }},
};

const int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};

int FramesOf(const RShape& shape, int rate) { return shape.seconds > 0 ? int(std::lround(shape.seconds * rate)) : 3; }

// The shape's samples at a rate, interleaved over `channels`.
std::vector<float> Samples(const RShape& shape, int rate, int channels) {
  std::vector<float> out;
  for (int i = 0, n = FramesOf(shape, rate); i < n; ++i)
    for (int c = 0; c < channels; ++c) out.push_back(float(shape.level(c, double(i) / rate)));
  return out;
}

// The largest difference between `lr` (interleaved, `channels` wide) and the
// shape at the device rate, with the frame where it is.
struct RWorst {
  double error = 0;
  size_t frame = 0;
};
RWorst CompareWithShape(const std::vector<float>& lr, int channels, const RShape& shape, double period) {
  RWorst worst;
  for (size_t j = 0; j < lr.size() / size_t(channels); ++j) {
    const double t = std::fmod(double(j) / kRate, period);
    for (int c = 0; c < channels; ++c) {
      const double e = std::fabs(lr[j * size_t(channels) + size_t(c)] - shape.level(c, t));
      if (e > worst.error) worst = {e, j};
    }
  }
  return worst;
}

// One quantisation step of the sample size, plus what the resampler's
// filter may add.
double Tolerance(int bits) { return bits == 8 ? 1.0 / 128 + 0.004 : 0.004; }

TEST(SoundWaveRates, EveryRateGivesTheSourcesLengthAndItsLastFrames) {
  for (const RShape& shape : kShapes)
    for (int rate : kRates)
      for (int channels : {1, 2})
        for (int bits : {8, 16}) {
          SCOPED_TRACE(testing::Message() << shape.name << " at " << rate << " Hz, " << channels << " channels, "
                                          << bits << " bits");
          const std::vector<uint8_t> file = PcmWave(Samples(shape, rate, channels), channels, rate, bits);
          platform::RPcmSound pcm;
          ASSERT_TRUE(DecodeWaveChecked(file.data(), file.size(), pcm));
          ASSERT_EQ(pcm.channels, channels);
          const int source_frames = FramesOf(shape, rate);
          const double exact = double(source_frames) * kRate / rate;
          EXPECT_NEAR(double(pcm.Frames()), exact, 1.0) << "source frames " << source_frames;
          const RWorst worst = CompareWithShape(pcm.samples, channels, shape, 1e9);
          EXPECT_LE(worst.error, Tolerance(bits)) << "at device frame " << worst.frame << " of " << pcm.Frames();
          // The last frame is there and carries the sound.
          ASSERT_GT(pcm.Frames(), 0u);
          const size_t last = pcm.Frames() - 1;
          EXPECT_NEAR(pcm.samples[last * size_t(channels)], shape.level(0, double(last) / kRate), Tolerance(bits));
        }
}

class SoundWaveLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitSoundEngineOffline());
    SetMasterVolume(1);
  }
  void TearDown() override { ShutdownSoundEngine(); }
};

TEST_F(SoundWaveLoops, ALoopRepeatsTheSourcesLengthWithoutGapOrDip) {
  const RShape& wave = kShapes[0];
  for (int rate : {8000, 11025, 22050, 48000})
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
      CStream stream = StreamOf(PcmWave(Samples(wave, rate, channels), channels, rate, 16));
      const int32_t id = LoadSampleFromMemory(stream, kSampleNormal);
      ASSERT_GE(id, 0);
      PlaySample(id, true);
      const int frames = int(3.5 * wave.seconds * kRate);  // past the third seam
      std::vector<float> out(2 * size_t(frames));
      RenderSound(out.data(), frames);
      StopSample(id);
      // A mono sound is heard on both sides at its own level.
      std::vector<float> sides;
      for (int j = 0; j < frames; ++j)
        for (int c = 0; c < channels; ++c) sides.push_back(out[2 * size_t(j) + size_t(c)]);
      const RWorst worst = CompareWithShape(sides, channels, wave, wave.seconds);
      EXPECT_LE(worst.error, Tolerance(16)) << "at device frame " << worst.frame;
      FreeSample(id);
    }
}

}  // namespace
