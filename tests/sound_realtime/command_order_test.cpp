// Changes reach the mixer through a ring that one thread fills while another
// renders. A game thread here sends volume steps, each lower than the last
// and many more than the ring holds, while this thread renders: every level
// heard is at or below the one before (no step overtakes an earlier one),
// the game side waits for room instead of dropping a step, and the last
// step is the level the sound ends at.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "sound/sound_mixer.h"

namespace {

std::shared_ptr<const RSegment> ConstantSegment(float value, int frames) {
  auto segment = std::make_shared<RSegment>();
  segment->pcm.channels = 1;
  segment->pcm.samples.assign(size_t(frames), value);
  return segment;
}

float RenderOneFrame(CSoundMixer& mixer) {
  float out[2 * 64] = {};
  mixer.Render(out, 64);
  return out[0];
}

TEST(MixerCommands, ArriveInOrderFromAnotherThread) {
  CSoundMixer mixer;
  mixer.SetMasterVolume(1000);  // samples unscaled
  auto path = mixer.NewPath(false);
  path->segment = ConstantSegment(1.0f, 4410);
  mixer.Play(*path, true, false);
  mixer.SetRenderThread(true);

  constexpr int kSteps = 3 * int(CSoundMixer::kCommandSlots);
  std::atomic<bool> sent{false};
  std::thread game([&] {
    for (int k = 1; k <= kSteps; ++k) mixer.SetVolume(*path, -k, 0);
    sent = true;
  });
  float previous = RenderOneFrame(mixer);
  int raised = 0, renders = 0;
  while (!sent) {
    const float level = RenderOneFrame(mixer);
    raised += level > previous;
    previous = level;
    ++renders;
  }
  game.join();
  mixer.SetRenderThread(false);
  const float last = RenderOneFrame(mixer);
  EXPECT_EQ(raised, 0);
  EXPECT_LE(last, previous);
  EXPECT_FLOAT_EQ(last, float(std::pow(10.0, -kSteps / 2000.0)));
  EXPECT_GT(renders, 0);

  // A stop after all of that still arrives.
  mixer.Stop(*path);
  EXPECT_FALSE(mixer.IsPlaying(*path));
  EXPECT_EQ(RenderOneFrame(mixer), 0.0f);
}

// Without a render thread the game side makes room itself: a burst longer
// than the ring ends in the state its last command says, stop included.
TEST(MixerCommands, AFullRingWithoutARenderThreadLosesNothing) {
  CSoundMixer mixer;
  mixer.SetMasterVolume(1000);
  auto path = mixer.NewPath(false);
  path->segment = ConstantSegment(0.5f, 4410);
  for (size_t k = 0; k < 2 * CSoundMixer::kCommandSlots + 7; ++k) {
    mixer.Play(*path, true, false);
    mixer.Stop(*path);
  }
  EXPECT_FALSE(mixer.IsPlaying(*path));
  EXPECT_EQ(RenderOneFrame(mixer), 0.0f);
  mixer.Play(*path, true, false);
  EXPECT_TRUE(mixer.IsPlaying(*path));
  EXPECT_EQ(RenderOneFrame(mixer), 0.5f);
}

}  // namespace
