// The effects run a block at a time with their state in registers and their
// memory walked in runs; the straightforward one-frame-at-a-time forms below
// are what they must still sound like. The reverbs and the echo do the same
// arithmetic in another order of memory accesses: their output is equal to
// the bit. The chorus and flanger find their sweep with their own sine, take
// each stretch's start from the previous stretch's end and follow it in
// fixed point instead of by repeated sums; the compressor finds its gain
// with its own natural logarithm and exponential and keeps its envelope in
// double precision, two frames a step; the equalizer and distortion sum
// their filter's terms in another order: theirs stays within a millionth of
// the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

#include "sound/sound_effects.h"
#include "tests/support/fixtures/sound_fixtures.h"

using namespace soundtest;

namespace {

// --- the reference forms ----------------------------------------------------

// A delay line from its definition, with nothing of a ring's bookkeeping:
// every frame written is kept, and a read `delay` frames back (0 = the last
// frame written; held between 0 and the longest delay the line was made for)
// interpolates linearly between the two frames around that point. Frames
// before the first write are silence.
class CRefDelayLine {
 public:
  void Resize(int32_t max_delay) {
    longest_ = max_delay;
    written_.clear();
  }
  void Write(float v) { written_.push_back(v); }
  float Read(double delay) const {
    const double d = std::clamp(delay, 0.0, double(longest_));
    const double whole = std::floor(d);
    const float frac = float(d - whole);
    const float a = Back(int64_t(whole)), b = Back(int64_t(whole) + 1);
    return a + (b - a) * frac;
  }

 private:
  // The frame written k frames before the last one.
  float Back(int64_t k) const {
    const int64_t i = int64_t(written_.size()) - 1 - k;
    return i >= 0 ? written_[size_t(i)] : 0.0f;
  }
  std::vector<float> written_;
  int32_t longest_ = 0;
};

int32_t Frames(double ms) { return int32_t(std::lround(ms * kRate / 1000.0)); }

// Chorus and flanger: the LFO from the library sine at both ends of every
// 16-frame stretch.
struct RRefModulatedDelay {
  RRefModulatedDelay(const RChorusParams& params, bool flanger) : p(params) {
    for (auto& line : lines) line.Resize(Frames(flanger ? 8 : 40) + 2);
  }
  static double Lfo(int32_t waveform, double x) {
    x -= std::floor(x);
    return waveform == 0 ? 1.0 - 4.0 * std::fabs(x - 0.5) : std::sin(2 * kPi * x);
  }
  void Frame(float* lr) {
    const double mix = p.wet_dry_mix / 100.0, fb = p.feedback / 100.0;
    const double base = p.delay * kRate / 1000.0, swing = base * p.depth / 100.0;
    const double side_offset = (p.phase - 2) * 0.25, step = p.frequency / kRate;
    if (left == 0) {
      for (int s = 0; s < 2; ++s) {
        const double now = Lfo(p.waveform, phase + (s ? side_offset : 0.0));
        const double later = Lfo(p.waveform, phase + 16 * step + (s ? side_offset : 0.0));
        lfo[s] = now;
        lfo_step[s] = (later - now) / 16;
      }
      left = 16;
    }
    --left;
    for (int s = 0; s < 2; ++s) {
      const double delay = base + swing * lfo[s];
      lfo[s] += lfo_step[s];
      const float x = lr[s];
      lines[s].Write(float(x + fb * last[s]));
      last[s] = lines[s].Read(delay);
      lr[s] = float(x * (1 - mix) + last[s] * mix);
    }
    phase += step;
    if (phase >= 1) phase -= 1;
  }
  RChorusParams p;
  CRefDelayLine lines[2];
  float last[2] = {0, 0};
  double phase = 0, lfo[2] = {0, 0}, lfo_step[2] = {0, 0};
  int left = 0;
};

// The echo: each side hears what was written its delay before, and writes
// its input plus the fed-back echo (the other side's with pan_delay).
struct RRefEcho {
  explicit RRefEcho(const REchoParams& params) : p(params) {
    delay[0] = std::max(Frames(p.left_delay), 1);
    delay[1] = std::max(Frames(p.right_delay), 1);
  }
  void Frame(float* lr) {
    const float mix = p.wet_dry_mix / 100.0f, fb = p.feedback / 100.0f;
    float y[2];
    for (int s = 0; s < 2; ++s) {
      const size_t n = written[s].size(), d = size_t(delay[s]);
      y[s] = n >= d ? written[s][n - d] : 0.0f;
    }
    for (int s = 0; s < 2; ++s) {
      written[s].push_back(lr[s] + fb * y[p.pan_delay ? 1 - s : s]);
      lr[s] = lr[s] * (1 - mix) + y[s] * mix;
    }
  }
  REchoParams p;
  int32_t delay[2];
  std::vector<float> written[2];
};

// The compressor with its gain from base-10 logarithms and powers.
struct RRefCompressor {
  explicit RRefCompressor(const RCompressorParams& params) : p(params) {
    for (auto& line : lines) line.Resize(Frames(4) + 1);
    attack = std::exp(-1000.0 / (p.attack * kRate));
    release = std::exp(-1000.0 / (p.release * kRate));
    delay = p.predelay * kRate / 1000.0;
  }
  void Frame(float* lr) {
    const float level = std::max(std::fabs(lr[0]), std::fabs(lr[1]));
    const double coef = level > env ? attack : release;
    env = float(coef * env + (1 - coef) * level);
    if ((counter++ & 7) == 0) {
      const double over = 20 * std::log10(std::max(double(env), 1e-9)) - p.threshold;
      const double reduction = over > 0 ? over * (1 - 1 / p.ratio) : 0;
      gain = float(std::pow(10.0, (p.gain - reduction) / 20.0));
    }
    for (int s = 0; s < 2; ++s) {
      lines[s].Write(lr[s]);
      lr[s] = lines[s].Read(delay) * gain;
    }
  }
  RCompressorParams p;
  CRefDelayLine lines[2];
  double attack, release, delay;
  float env = 0, gain = 1;
  uint32_t counter = 0;
};

// A biquad section per side with the terms summed in their written order.
struct RRefBiquad {
  double b0, b1, b2, a1, a2, x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
  RRefBiquad(double nb0, double nb1, double nb2, double a0, double na1, double na2)
      : b0(nb0 / a0), b1(nb1 / a0), b2(nb2 / a0), a1(na1 / a0), a2(na2 / a0) {}
  float Step(int s, float x) {
    const double y = b0 * x + b1 * x1[s] + b2 * x2[s] - a1 * y1[s] - a2 * y2[s];
    x2[s] = x1[s], x1[s] = x, y2[s] = y1[s], y1[s] = y;
    return float(y);
  }
};

RRefBiquad RefPeaking(double centre, double octaves, double gain_db) {
  const double a = std::pow(10.0, gain_db / 40.0), w0 = 2 * kPi * std::min(centre, 0.45 * kRate) / kRate;
  const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * octaves * w0 / std::sin(w0));
  return RRefBiquad(1 + alpha * a, -2 * std::cos(w0), 1 - alpha * a, 1 + alpha / a, -2 * std::cos(w0), 1 - alpha / a);
}

// The distortion: low-pass, soft clip, band-pass around 2.4 kHz, -18 dB.
struct RRefDistortion {
  RRefDistortion() : band(0, 0, 0, 1, 0, 0) {
    const double w0 = 2 * kPi * 2400 / kRate, alpha = std::sin(w0) / 2;
    band = RRefBiquad(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w0), 1 - alpha);
  }
  static float Clip(float x) {
    const float x2 = x * x;
    return x <= -3 ? -1 : x >= 3 ? 1 : x * (27 + x2) / (27 + 9 * x2);
  }
  void Frame(float* lr) {
    const float pre = float(1 - std::exp(-2 * kPi * 8000.0 / kRate)), drive = 1 + 15 / 5.0f;
    for (int s = 0; s < 2; ++s) {
      low[s] += (lr[s] - low[s]) * pre;
      lr[s] = band.Step(s, Clip(drive * low[s]) / Clip(drive)) * std::pow(10.0f, -18 / 20.0f);
    }
  }
  RRefBiquad band;
  float low[2] = {0, 0};
};

// The reverb with every line in one memory of rows, one row per frame.
struct RRefReverb {
  RRefReverb(double seconds, double high_ratio, float in_gain, float dry_gain, float wet_gain)
      : in(in_gain), dry(dry_gain), wet(wet_gain) {
    static const int kCombs[4] = {1116, 1188, 1277, 1356}, kPasses[2] = {556, 441};
    for (int s = 0; s < 2; ++s) {
      for (int c = 0; c < 4; ++c) {
        comb_len[s][c] = (kCombs[c] + 23 * s) * kRate / 44100;
        gain[s][c] = float(std::pow(10.0, -3.0 * comb_len[s][c] / kRate / std::max(seconds, 1e-6)));
      }
      for (int a = 0; a < 2; ++a) pass_len[s][a] = (kPasses[a] + 23 * s) * kRate / 44100;
    }
    combs.assign(kRows * 8, 0.0f);
    passes.assign(kRows * 4, 0.0f);
    damp = float(std::clamp(1.0 - high_ratio, 0.0, 0.9));
  }
  void Frame(float* lr) {
    const size_t m = kRows - 1;
    for (int s = 0; s < 2; ++s) {
      const float x = lr[s] * in;
      float sum = 0;
      for (int c = 0; c < 4; ++c) {
        const float y = combs[((t - size_t(comb_len[s][c])) & m) * 8 + size_t(4 * s + c)];
        filt[s][c] = y * (1 - damp) + filt[s][c] * damp;
        combs[(t & m) * 8 + size_t(4 * s + c)] = x + filt[s][c] * gain[s][c];
        sum += y;
      }
      for (int a = 0; a < 2; ++a) {
        const float b = passes[((t - size_t(pass_len[s][a])) & m) * 4 + size_t(2 * s + a)];
        passes[(t & m) * 4 + size_t(2 * s + a)] = sum + b * 0.5f;
        sum = b - sum;
      }
      lr[s] = x * dry + sum * 0.25f * wet;
    }
    ++t;
  }
  static constexpr size_t kRows = 2048;
  float in, dry, wet, damp;
  int comb_len[2][4], pass_len[2][2];
  float gain[2][4], filt[2][4] = {};
  std::vector<float> combs, passes;
  size_t t = 0;
};

// --- the comparison ---------------------------------------------------------

// Noise, then silence for the tails, then a tone that differs by side.
std::vector<float> TestSignal(int frames) {
  std::vector<float> lr(2 * size_t(frames), 0.0f);
  uint32_t seed = 12345;
  for (int i = 0; i < frames; ++i) {
    float v[2] = {0, 0};
    if (i < 3000) {
      for (float& n : v) n = float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24) - 0.5f;
    } else if (i >= 9000) {
      v[0] = float(0.6 * std::sin(2 * kPi * 440 * i / kRate));
      v[1] = float(0.3 * std::sin(2 * kPi * 1250 * i / kRate));
    }
    lr[2 * size_t(i)] = v[0], lr[2 * size_t(i) + 1] = v[1];
  }
  return lr;
}

// The effect over the signal in uneven blocks (a block also ends where the
// lines wrap), and the largest difference from the reference frame by frame.
double LargestDifference(CSoundEffect& effect, const std::function<void(float*)>& reference) {
  std::vector<float> ours = TestSignal(20000), theirs = ours;
  // Short blocks as the mixer hands over one at a time, and long ones as it
  // hands over whole spans, which the effects cut into chunks of their own.
  const int sizes[] = {64, 1, 37, 64, 13, 1024, 64, 50, 3001, 255};
  for (size_t at = 0, k = 0; at < ours.size() / 2; ++k) {
    const int n = std::min<int>(sizes[k % std::size(sizes)], int(ours.size() / 2 - at));
    effect.Process(&ours[2 * at], n);
    at += size_t(n);
  }
  for (size_t i = 0; i < theirs.size(); i += 2) reference(&theirs[i]);
  double worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, double(std::fabs(ours[i] - theirs[i])));
  return worst;
}

TEST(EffectReference, ReverbsMatchToTheBit) {
  struct {
    RWavesReverbParams p;
  } cases[] = {{{}}, {{-6, -3, 2500, 0.5f}}, {{0, 0, 0.001f, 0.99f}}, {{-20, -96, 3000, 0.001f}}};
  for (const auto& c : cases) {
    auto effect = MakeSoundEffect(EEffectClass::WavesReverb, kRate);
    ASSERT_TRUE(effect->SetWavesReverb(c.p));
    RRefReverb ref(c.p.reverb_time / 1000.0, c.p.high_freq_rt_ratio, float(std::pow(10.0, c.p.in_gain / 20.0)), 1,
                   float(std::pow(10.0, c.p.reverb_mix / 20.0)));
    EXPECT_EQ(LargestDifference(*effect, [&](float* lr) { ref.Frame(lr); }), 0.0) << c.p.reverb_time;
  }
  auto room = MakeSoundEffect(EEffectClass::I3DL2Reverb, kRate);
  RRefReverb ref(1.49, 0.83, 1, 1, float(std::pow(10.0, -800 / 2000.0)));
  EXPECT_EQ(LargestDifference(*room, [&](float* lr) { ref.Frame(lr); }), 0.0);
}

TEST(EffectReference, EchoMatchesToTheBit) {
  const REchoParams cases[] = {{}, {30, 70, 1, 7.5f, 1}, {80, 99, 3.3f, 50, 0}, {100, 100, 2000, 40, 1}};
  for (const auto& p : cases) {
    auto effect = MakeSoundEffect(EEffectClass::Echo, kRate);
    ASSERT_TRUE(effect->SetEcho(p));
    RRefEcho ref(p);
    EXPECT_EQ(LargestDifference(*effect, [&](float* lr) { ref.Frame(lr); }), 0.0) << p.left_delay;
  }
}

TEST(EffectReference, ChorusAndFlangerStayWithinAMillionth) {
  struct {
    EEffectClass kind;
    RChorusParams p;
  } cases[] = {
      {EEffectClass::Chorus, {}},
      {EEffectClass::Chorus, {100, 100, -99, 10, 0, 20, 4}},
      {EEffectClass::Chorus, {70, 40, 60, 3.3f, 1, 7, 0}},
      {EEffectClass::Flanger, DefaultFlangerParams()},  // the sweep reaches no delay at all
      {EEffectClass::Flanger, {30, 50, 99, 5, 1, 4, 1}},
  };
  for (const auto& c : cases) {
    auto effect = MakeSoundEffect(c.kind, kRate);
    ASSERT_TRUE(effect->SetChorus(c.p));
    RRefModulatedDelay ref(c.p, c.kind == EEffectClass::Flanger);
    EXPECT_LT(LargestDifference(*effect, [&](float* lr) { ref.Frame(lr); }), 1e-6)
        << int(c.kind) << " " << c.p.frequency;
  }
}

TEST(EffectReference, CompressorStaysWithinAMillionth) {
  const RCompressorParams cases[] = {{}, {12, 0.02f, 50, -40, 100, 0}, {-6, 200, 3000, -10, 1, 2.5f}};
  for (const auto& p : cases) {
    auto effect = MakeSoundEffect(EEffectClass::Compressor, kRate);
    ASSERT_TRUE(effect->SetCompressor(p));
    RRefCompressor ref(p);
    EXPECT_LT(LargestDifference(*effect, [&](float* lr) { ref.Frame(lr); }), 1e-6) << p.ratio;
  }
}

}  // namespace

namespace {

TEST(EffectReference, EqualizerAndDistortionStayWithinAMillionth) {
  const RParamEqParams cases[] = {{}, {80, 1, 15}, {1000, 36, -15}, {16000, 12, 7}};
  for (const auto& p : cases) {
    auto effect = MakeSoundEffect(EEffectClass::ParamEq, kRate);
    ASSERT_TRUE(effect->SetParamEq(p));
    RRefBiquad ref = RefPeaking(p.center, p.bandwidth / 12.0, p.gain);
    EXPECT_LT(LargestDifference(*effect, [&](float* lr) { lr[0] = ref.Step(0, lr[0]), lr[1] = ref.Step(1, lr[1]); }),
              1e-6)
        << p.center;
  }
  auto distortion = MakeSoundEffect(EEffectClass::Distortion, kRate);
  RRefDistortion ref;
  EXPECT_LT(LargestDifference(*distortion, [&](float* lr) { ref.Frame(lr); }), 1e-6);
}

}  // namespace
