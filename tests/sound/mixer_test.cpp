// The sound engine's mixer, rendered offline: levels, pan, fades, voices,
// effects and 3D placement as they come out of the mix.
#include <gtest/gtest.h>

#include "sound/sound_engine.h"
#include "sound/sound_mixer.h"
#include "tests/support/fixtures/sound_fixtures.h"

using namespace soundtest;

namespace {

// Each test starts a fresh offline engine, and TearDown shuts it down, so sample ids and master
// levels never carry over between tests.
class SoundMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitSoundEngineOffline());
    SetMasterVolume(1);  // as the game start does: samples play unscaled
  }
  void TearDown() override { ShutdownSoundEngine(); }

  // Wraps the samples in an in-memory float wave and loads it, returning the sample id or -1. For
  // two channels the samples are interleaved left and right.
  int32_t Load(const std::vector<float>& samples, int32_t kind = kSampleNormal, int channels = 1) {
    CStream stream = StreamOf(FloatWave(samples, channels));
    return LoadSampleFromMemory(stream, kind);
  }
  // The buffer is interleaved stereo, two floats per frame: left at even indexes, right at odd
  // ones, which is why later checks read out[2 * frame].
  std::vector<float> Render(int frames) {
    std::vector<float> out(2 * size_t(frames));
    RenderSound(out.data(), frames);
    return out;
  }
};

// A value v is stored as (v - 1) * 9600 millibels, so 0.5 gives -4800. A constant 0.5 wave
// measured against 0.5 comes out at millibels / 100 dB, here -48 dB.
TEST_F(SoundMixer, VolumeIsHundredthsOfADecibel) {
  int32_t id = Load(Constant(0.5f, 44100));
  ASSERT_GE(id, 0);
  PlaySample(id, false);
  struct {
    double value;
    int32_t millibels;
  } cases[] = {{1.0, 0}, {0.5, -4800}, {0.0, -9600}, {1.5, -9600} /* out of range: refused */};
  for (const auto& c : cases) {
    // The second argument is the fade time. Zero applies the level at once; the fade test shows
    // 100 takes 4410 frames at 44100 Hz.
    SetSampleVolume(id, 0, c.value);
    EXPECT_EQ(GetSampleVolume(id), c.millibels) << c.value;
    auto out = Render(256);
    EXPECT_NEAR(Db(Rms(out, 0, 0, 256) / 0.5), c.millibels / 100.0, 0.01) << c.value;
  }
}

// A positive pan p lowers the left side by p * 100 dB (0.5 gives -50, 1 gives -100) and a negative
// one lowers the right side (-0.25 gives -25). The side it moves toward stays at 0 dB.
TEST_F(SoundMixer, PanAttenuatesTheOtherSide) {
  int32_t id = Load(Constant(0.5f, 44100));
  PlaySample(id, false);
  struct {
    double pan, left_db, right_db;
  } cases[] = {{0, 0, 0}, {0.5, -50, 0}, {-0.25, 0, -25}, {1, -100, 0}};
  for (const auto& c : cases) {
    SetSamplePan(id, c.pan);
    auto out = Render(128);
    EXPECT_NEAR(Db(Rms(out, 0, 0, 128) / 0.5), c.left_db, 0.01) << c.pan;
    EXPECT_NEAR(Db(Rms(out, 1, 0, 128) / 0.5), c.right_db, 0.01) << c.pan;
  }
}

// With 256 interleaved frames of 0.5 left and 0.25 right, each output side carries only its own
// channel, with no mono mix.
TEST_F(SoundMixer, StereoSidesKeepTheirOwnChannels) {
  std::vector<float> interleaved;
  for (int i = 0; i < 256; ++i) interleaved.insert(interleaved.end(), {0.5f, 0.25f});
  int32_t id = Load(interleaved, kSampleNormal, 2);
  ASSERT_GE(id, 0);
  PlaySample(id, false);
  auto out = Render(128);
  EXPECT_NEAR(Rms(out, 0, 0, 128), 0.5, 1e-6);
  EXPECT_NEAR(Rms(out, 1, 0, 128), 0.25, 1e-6);
}

// The fade runs from 0 dB to -48 dB over 4410 frames, straight in decibels. Frame 2204, about
// halfway, is near -24 dB, frame 4409 is already on the target, and the level holds there
// afterwards.
TEST_F(SoundMixer, FadeMovesLinearlyInDecibelsAndEndsOnTheTarget) {
  int32_t id = Load(Constant(1.0f, 44100));
  PlaySample(id, false);
  SetSampleVolume(id, 100, 0.5);  // -48 dB over 4410 frames
  auto out = Render(6000);
  EXPECT_NEAR(Db(out[2 * 2204]), -24.0, 0.05);
  EXPECT_NEAR(Db(out[2 * 4409]), -48.0, 1e-3);
  EXPECT_NEAR(Db(out[2 * 5999]), -48.0, 1e-3);
}

// A second PlaySample on a playing id adds a voice, so 0.25 + 0.25 reads 0.5. One StopSample then
// silences both voices.
TEST_F(SoundMixer, OverlappingPlaysSumAndStopTogether) {
  int32_t id = Load(Constant(0.25f, 44100));
  PlaySample(id, false);
  Render(100);
  PlaySample(id, false);
  auto both = Render(100);
  EXPECT_FLOAT_EQ(both[0], 0.5f);
  StopSample(id);
  EXPECT_FALSE(IsSamplePlaying(id));
  auto after = Render(256);
  EXPECT_EQ(Peak(after, 0, 256), 0.0);
}

TEST_F(SoundMixer, PlayingTurnsFalseExactlyAtTheEnd) {
  int32_t id = Load(Constant(0.1f, 1000));
  PlaySample(id, false);
  Render(999);
  EXPECT_TRUE(IsSamplePlaying(id));
  Render(1);
  EXPECT_FALSE(IsSamplePlaying(id));

  PlaySample(id, true);
  auto looped = Render(5000);
  EXPECT_TRUE(IsSamplePlaying(id));
  EXPECT_FLOAT_EQ(looped[2 * 4999], 0.1f);
}

// Starting music b stops music a, while the normal sounds c and d mix over b: 3 * 0.1 = 0.3.
TEST_F(SoundMixer, MusicReplacesMusicWhileSoundsMix) {
  int32_t a = Load(Constant(0.1f, 44100), kSampleMusic), b = Load(Constant(0.1f, 44100), kSampleMusic);
  int32_t c = Load(Constant(0.1f, 44100)), d = Load(Constant(0.1f, 44100));
  PlaySample(a, true);
  PlaySample(b, true);
  EXPECT_FALSE(IsSamplePlaying(a));
  EXPECT_TRUE(IsSamplePlaying(b));
  PlaySample(c, false);
  PlaySample(d, false);
  EXPECT_TRUE(IsSamplePlaying(c) && IsSamplePlaying(d));
  EXPECT_FLOAT_EQ(Render(1)[0], 0.3f);
}

// An impulse through an echo: the echo lands exactly on its delay, outlasts the
// voice, and a refused parameter set leaves the delay as it was.
TEST_F(SoundMixer, EchoTailOutlastsTheVoice) {
  // A 100-frame impulse on effect bits 2 (Echo alone). A delay of 250 at 44100 Hz lands the echo
  // on frame 11025 (0.25 * 44100). The dry impulse and its echo each read 0.5, frames 1 to 11024
  // stay silent, and the voice has stopped while the echo still sounds.
  std::vector<float> impulse(100, 0.0f);
  impulse[0] = 1;
  int32_t id = Load(impulse);
  SetSampleEffects(id, 2);
  SetSampleEcho(id, 50, 0, 250, 250, 0);
  SetSampleEcho(id, 50, 0, 5000, 250, 0);  // left delay out of range: refused whole
  PlaySample(id, false);
  auto out = Render(12000);
  EXPECT_FALSE(IsSamplePlaying(id));
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 11025], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 11025 + 1], 0.5f);
  EXPECT_NEAR(Peak(out, 1, 11024), 0.0, 1e-7);
}

// The centre is set to the sine's own 1000 Hz. Only the second half of the second is measured,
// against the dry RMS of 0.25 / sqrt 2, so the filter's start-up is left out. The sample is freed
// each pass before the next load.
TEST_F(SoundMixer, EqualizerGainHoldsAtItsCentre) {
  for (double gain : {10.0, -15.0}) {
    int32_t id = Load(Sine(1000, 44100, 0.25));
    SetSampleEffects(id, 64);  // two equalizers: only the first is set
    SetSampleEqualizer(id, 1000, 12, gain);
    PlaySample(id, false);
    auto out = Render(44100);
    double dry = 0.25 / std::sqrt(2.0);
    EXPECT_NEAR(Db(Rms(out, 0, 22050, 22050) / dry), gain, 0.1) << gain;
    FreeSample(id);
  }
}

// Bits 32 give the compressor alone. The peak is measured over the last quarter second, frames
// 33075 onward, once the compressor has settled.
TEST_F(SoundMixer, CompressorReducesAboveItsThreshold) {
  // Defaults: threshold -20 dB, ratio 3: a 0 dB tone comes out at -13.3 dB,
  // a -26 dB tone passes unchanged.
  struct {
    double amplitude, expected_db;
  } cases[] = {{1.0, -20 + 20 / 3.0}, {0.05, Db(0.05)}};
  for (const auto& c : cases) {
    int32_t id = Load(Sine(1000, 44100, c.amplitude));
    SetSampleEffects(id, 32);
    PlaySample(id, false);
    auto out = Render(44100);
    EXPECT_NEAR(Db(Peak(out, 33075, 11025)), c.expected_db, 0.5) << c.amplitude;
    FreeSample(id);
  }
}

// Every case is applied to the same sample in turn, so the 512 row keeps the Echo chain of the row
// before it. Bits 64 alone give two ParamEq entries, and 511 sets all nine low bits yet yields ten
// entries.
TEST_F(SoundMixer, EffectBitsBuildTheChainInItsFixedOrder) {
  using E = EEffectClass;
  int32_t id = Load(Constant(0.1f, 100));
  struct {
    int32_t bits;
    std::vector<E> chain;
  } cases[] = {
      {64, {E::ParamEq, E::ParamEq}},
      {65, {E::Chorus, E::ParamEq, E::ParamEq}},
      {3, {E::Chorus, E::Echo}},
      {511,
       {E::Chorus, E::Echo, E::Flanger, E::Gargle, E::ParamEq, E::WavesReverb, E::Compressor, E::ParamEq,
        E::Distortion, E::I3DL2Reverb}},
      {2, {E::Echo}},
      {512, {E::Echo}},  // no effect listed: the chain stays as it was
      {0, {}},
  };
  for (const auto& c : cases) {
    SetSampleEffects(id, c.bits);
    EXPECT_EQ(GetSampleEffectChain(id), c.chain) << c.bits;
  }
}

// The chain runs equalizer, compressor, equalizer: the same effects applied by
// hand in that order give the same samples, and the other order does not.
TEST_F(SoundMixer, ChainRunsInChainOrder) {
  // With bits 64 | 32 the chain is ParamEq, Compressor, ParamEq, and only the first equalizer is
  // set. The hand-built reference processes 64-frame blocks over a copy of the sine on both sides.
  auto input = Sine(1000, 8192, 0.3);
  int32_t id = Load(input);
  SetSampleEffects(id, 64 | 32);
  SetSampleEqualizer(id, 1000, 12, 15);
  PlaySample(id, false);
  auto out = Render(8192);

  auto by_hand = [&](bool compressor_first) {
    std::vector<float> lr(2 * input.size());
    for (size_t i = 0; i < input.size(); ++i) lr[2 * i] = lr[2 * i + 1] = input[i];
    auto eq = MakeSoundEffect(EEffectClass::ParamEq, kRate);
    eq->SetParamEq({1000, 12, 15});
    auto comp = MakeSoundEffect(EEffectClass::Compressor, kRate);
    for (size_t at = 0; at < input.size(); at += 64) {
      // This order is the reversed one; it has to differ from the mix by more than 0.01 to show
      // that order matters.
      if (compressor_first) comp->Process(&lr[2 * at], 64), eq->Process(&lr[2 * at], 64);
      else eq->Process(&lr[2 * at], 64), comp->Process(&lr[2 * at], 64);
    }
    return lr;
  };
  auto right = by_hand(false), wrong = by_hand(true);
  double diff_right = 0, diff_wrong = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    diff_right = std::max(diff_right, double(std::fabs(out[i] - right[i])));
    diff_wrong = std::max(diff_wrong, double(std::fabs(out[i] - wrong[i])));
  }
  EXPECT_LT(diff_right, 1e-5);
  EXPECT_GT(diff_wrong, 1e-2);
}

// The mixer may take a long render in fewer, longer steps where nothing
// changes between blocks: the samples are the same as block by block, with
// waves ending, tails dying away and a fade under way.
TEST_F(SoundMixer, LongRendersMatchBlockByBlock) {
  // The engine is restarted inside each run so both runs start from the same state. There is a
  // looped voice with every effect bit, a one-shot 3D voice with echo and equalizer that ends
  // early, and a panned plain voice, while the looped one fades over 40.
  auto run = [&](int call_frames) {
    ShutdownSoundEngine();
    EXPECT_TRUE(InitSoundEngineOffline());
    SetMasterVolume(1);
    const int32_t looped = Load(Sine(300, 5000, 0.3)), once = Load(Sine(700, 1500, 0.4), kSample3D);
    const int32_t plain = Load(Sine(1100, 44100, 0.2));
    SetSampleEffects(looped, 511);
    SetSampleEffects(once, 2 | 16 | 64);
    SetSampleEcho(once, 50, 40, 30, 20, 1);
    SetSample3DPosition(once, 3, 0, 2);
    SetSamplePan(plain, -0.3);
    PlaySample(looped, true);
    PlaySample(once, false);
    PlaySample(plain, false);
    SetSampleVolume(looped, 40, 0.6);
    std::vector<float> out(2 * 16384);
    // 16384 frames divide evenly by both 64 and 1024, so each call fills whole blocks and both
    // runs cover the same frames.
    for (size_t at = 0; at < out.size(); at += 2 * size_t(call_frames)) RenderSound(&out[at], call_frames);
    return out;
  };
  const std::vector<float> blocks = run(64), long_calls = run(1024);
  ASSERT_EQ(blocks.size(), long_calls.size());
  size_t differing = 0;
  for (size_t i = 0; i < blocks.size(); ++i) differing += blocks[i] != long_calls[i];
  EXPECT_EQ(differing, 0u);
  // Frames 8000 to 15999 must still carry sound, or matching silence would pass trivially.
  EXPECT_GT(Peak(blocks, 8000, 8000), 0.01);
}

// With minimum distance 1, the level falls 6.02 dB per doubling of distance: z 2 gives -6.02 and z
// 4 gives -12.04. Within the minimum (z 0.5) it stays at 0 dB, and beyond a maximum of 2 it holds
// at -6.02. At x 4 only the right side sounds.
TEST_F(SoundMixer, ThreeDLevelFallsWithDistance) {
  int32_t id = Load(Constant(0.5f, 44100), kSample3D);
  ASSERT_EQ(GetSample(id)->kind, kSample3D);
  PlaySample(id, true);
  struct {
    double x, z, max_distance, left_db, right_db;
  } cases[] = {
      {0, 0.5, 1e9, 0, 0},           {0, 2, 1e9, -6.02, -6.02},      {0, 4, 1e9, -12.04, -12.04},
      {0, 4, 2, -6.02, -6.02} /* no fall beyond the maximum */, {4, 0, 1e9, -300, -12.04},
  };
  for (const auto& c : cases) {
    SetSample3DDistance(id, 1, c.max_distance);
    SetSample3DPosition(id, c.x, 0, c.z);
    auto out = Render(128);
    // A silent side measures minus infinity decibels, so it is floored at -300 to compare.
    EXPECT_NEAR(std::max(Db(Rms(out, 0, 0, 128) / 0.5), -300.0), c.left_db, 0.05) << c.x << "," << c.z;
    EXPECT_NEAR(Db(Rms(out, 1, 0, 128) / 0.5), c.right_db, 0.05) << c.x << "," << c.z;
  }
  // A negative minimum distance is stored as 0.
  SetSample3DDistance(id, -5, 10);
  EXPECT_EQ(GetSample3DBuffer(id)->min_distance, 0);

  // The 3D operations leave other kinds alone.
  int32_t flat = Load(Constant(0.5f, 44100));
  SetSample3DPosition(flat, 0, 0, 100);
  EXPECT_EQ(GetSample3DBuffer(flat), nullptr);
}

// The stored values fit -10000 + 11000 * v clamped to -10000 to 1000: 0.5 gives -4500 and 2 gives
// 1000. The tempo is clamped to 0.01 to 100.
TEST_F(SoundMixer, MasterLevelsAreClamped) {
  struct {
    double value;
    int32_t stored;
  } volumes[] = {{1, 1000}, {2, 1000}, {-1, -10000}, {0.5, -4500}, {0, -10000}};
  for (const auto& v : volumes) {
    SetMasterVolume(v.value);
    EXPECT_EQ(GetMasterVolume(), v.stored) << v.value;
  }
  SetMasterTempo(0);
  EXPECT_FLOAT_EQ(GetMasterTempo(), 0.01f);
  SetMasterTempo(1000);
  EXPECT_FLOAT_EQ(GetMasterTempo(), 100.0f);
}

TEST_F(SoundMixer, BadIdsAreIgnored) {
  int32_t id = Load(Constant(0.5f, 100));
  int32_t freed = Load(Constant(0.5f, 100));
  FreeSample(freed);
  // The three bad ids are -1, one past the last slot and a freed slot; each call on them is
  // ignored and none plays.
  for (int32_t bad : {-1, GetSampleCount(), freed}) {
    PlaySample(bad, true);
    SetSampleVolume(bad, 0, 0.5);
    SetSamplePan(bad, 1);
    SetSampleEffects(bad, 2);
    SetSampleEcho(bad, 50, 50, 10, 10, 0);
    SetSample3DPosition(bad, 1, 1, 1);
    StopSample(bad);
    EXPECT_FALSE(IsSamplePlaying(bad)) << bad;
  }
  EXPECT_EQ(Load(Constant(0.5f, 100)), freed);  // the free slot is reused
  EXPECT_TRUE(GetSample(id)->used);
}

// Empty bytes, ID3-headed bytes and truncated wave and MIDI data each load as -1, and afterwards
// no slot is left marked used.
TEST_F(SoundMixer, BytesThatCannotPlayFromMemoryGiveMinusOne) {
  auto wave = FloatWave(Constant(0.5f, 1000));
  auto midi = OneNoteMidi();
  std::vector<std::vector<uint8_t>> bad = {
      {},
      {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0},                // an MP3 starts like this
      std::vector<uint8_t>(wave.begin(), wave.begin() + 30),  // cut inside the format chunk
      std::vector<uint8_t>(midi.begin(), midi.begin() + 25),  // cut inside the track
  };
  for (const auto& bytes : bad) {
    CStream stream(bytes);
    EXPECT_EQ(LoadSampleFromMemory(stream, kSampleNormal), -1) << bytes.size();
  }
  for (int32_t i = 0; i < GetSampleCount(); ++i) EXPECT_FALSE(GetSample(i)->used);
  // Kind 3 never plays from memory.
  CStream good(wave);
  EXPECT_EQ(LoadSampleFromMemory(good, kSampleFile), -1);
}

// After shutdown a load gives -1, and the sample count reads 0.
TEST_F(SoundMixer, NoEngineMakesNoSlot) {
  ShutdownSoundEngine();
  CStream stream = StreamOf(FloatWave(Constant(0.5f, 100)));
  EXPECT_EQ(LoadSampleFromMemory(stream, kSampleNormal), -1);
  EXPECT_EQ(GetSampleCount(), 0);
}

// The note lasts half a second. Playing 128 frames short of that it still plays, and 128 frames
// past it has stopped. At master tempo 2 the song ends within a quarter second plus 128 frames.
TEST_F(SoundMixer, MidiSongPlaysForItsLengthAtTheMasterTempo) {
  CStream stream = StreamOf(OneNoteMidi(60, 480));  // half a second
  int32_t id = LoadSampleFromMemory(stream, kSampleMusic);
  // Without a synthesiser or soundfont the song cannot load, so the test is skipped instead of
  // failed.
  if (id < 0) GTEST_SKIP() << "no MIDI synthesiser or soundfont";
  PlaySample(id, false);
  auto first = Render(kRate / 4);
  EXPECT_GT(Rms(first, 0, 0, kRate / 4), 0.001);
  Render(kRate / 4 - 128);
  EXPECT_TRUE(IsSamplePlaying(id));
  Render(256);
  EXPECT_FALSE(IsSamplePlaying(id));

  SetMasterTempo(2);
  PlaySample(id, false);
  Render(kRate / 4 + 128);
  EXPECT_FALSE(IsSamplePlaying(id));
}

// Twelve one-note songs of different pitches are loaded as normal sounds, and all must play
// together and stop one by one.
TEST_F(SoundMixer, ManyMidiSongsPlayAtOnce) {
  // More songs than one synthesiser has outputs: none takes another's.
  std::vector<CStream> songs;
  std::vector<int32_t> ids;
  for (int k = 0; k < 12; ++k) songs.push_back(StreamOf(OneNoteMidi(48 + k, 4800)));
  for (CStream& song : songs) {
    ids.push_back(LoadSampleFromMemory(song, kSampleNormal));
    if (ids.back() < 0) GTEST_SKIP() << "no MIDI synthesiser or soundfont";
  }
  for (int32_t id : ids) PlaySample(id, false);
  Render(kRate / 10);
  for (int32_t id : ids) EXPECT_TRUE(IsSamplePlaying(id)) << id;
  for (int32_t id : ids) StopSample(id);
  for (int32_t id : ids) EXPECT_FALSE(IsSamplePlaying(id));
}

}  // namespace
