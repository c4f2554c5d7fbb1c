#include "sound/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool In(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

int32_t MsToFrames(double ms, int rate) { return int32_t(std::lround(ms * rate / 1000.0)); }

// A stereo delay memory read at fractional delays (linear interpolation).
class CDelayLine {
 public:
  void Resize(int32_t max_delay) {
    size_t n = 1;
    while (n < size_t(max_delay) + 3) n <<= 1;
    buf_.assign(n, 0.0f);
    mask_ = n - 1;
    write_ = 0;
  }
  void Write(float v) {
    write_ = (write_ + 1) & mask_;
    buf_[write_] = v;
  }
  // The value written `delay` frames before the last one (0 = the last).
  float Read(double delay) const {
    size_t whole;
    float frac;
    Split(delay, whole, frac);
    return ReadAt(whole, frac);
  }
  // A delay as the whole frames and the fraction Read interpolates by, for
  // reading many times at one delay.
  void Split(double delay, size_t& whole, float& frac) const {
    // min and max rather than a clamp: the same value, without branches.
    const double d = std::min(std::max(delay, 0.0), double(mask_ - 1));
    // The memory is far smaller than an int's range: a signed conversion
    // gives the same whole part at a fraction of an unsigned one's cost.
    whole = size_t(int32_t(d));
    frac = float(d - double(whole));
  }
  float ReadAt(size_t whole, float frac) const {
    const float* buf = buf_.data();
    const float a = buf[(write_ - whole) & mask_];
    const float b = buf[(write_ - whole - 1) & mask_];
    return a + (b - a) * frac;
  }

 private:
  std::vector<float> buf_;
  size_t mask_ = 0;
  size_t write_ = 0;
};

// A smooth saturating curve close to tanh (Pade form), clamped to -1 .. 1.
float SoftClip(float x) {
  if (x <= -3) return -1;
  if (x >= 3) return 1;
  float x2 = x * x;
  return x * (27 + x2) / (27 + 9 * x2);
}

// Asks for the cache lines of `count` floats from `p` ahead of their use.
// Inlined by force: the compiler takes a function that only prefetches for
// one without effects and drops its calls.
[[gnu::always_inline]] inline void PrefetchRange(const float* p, int count) {
  constexpr int kPerLine = 64 / int(sizeof(float));
  for (int i = 0; i < count; i += kPerLine) __builtin_prefetch(p + i);
  if (count > 0) __builtin_prefetch(p + count - 1);
}

// sin(2 pi q) for q in -0.5 .. 0.5, to within 1e-13: the quarter turn
// nearest zero by symmetry, then the odd Taylor series to the 19th power.
// The library's sine is exact to the last bit but costs several times this.
double SineOfTurn(double q) {
  if (q > 0.25) q = 0.5 - q;
  else if (q < -0.25) q = -0.5 - q;
  const double x = 2 * kPi * q, x2 = x * x;
  // 1 / (n (n - 1)) for n = 19, 17, ..., 3: term n from term n - 2.
  static constexpr double kStep[9] = {1.0 / 342, 1.0 / 272, 1.0 / 210, 1.0 / 156, 1.0 / 110,
                                      1.0 / 72,  1.0 / 42,  1.0 / 20,  1.0 / 6};
  double sum = 0;
  for (double step : kStep) sum = (sum + 1) * (-x2 * step);
  return x * (1 + sum);
}

// LFO value in -1 .. 1 at phase p (in cycles).
double Lfo(int32_t waveform, double p) {
  p -= std::floor(p);
  if (waveform == 0) return 1.0 - 4.0 * std::fabs(p - 0.5);  // triangle
  return SineOfTurn(p > 0.5 ? p - 1 : p);
}

// Chorus and flanger: a delay swept by an LFO, fed back into itself.
class CModulatedDelay : public CSoundEffect {
 public:
  CModulatedDelay(EEffectClass kind, int rate) : CSoundEffect(kind), rate_(rate) {
    p_ = kind == EEffectClass::Flanger ? DefaultFlangerParams() : RChorusParams{};
    for (auto& line : lines_) line.Resize(MsToFrames(kind == EEffectClass::Flanger ? 8 : 40, rate) + 2);
  }
  bool SetChorus(const RChorusParams& p) override {
    if (!(Kind() == EEffectClass::Flanger ? ValidFlanger(p) : ValidChorus(p))) return false;
    p_ = p;
    have_later_ = false;  // the next stretch starts from the new sweep
    return true;
  }
  void Process(float* lr, int frames) override {
    const double mix = p_.wet_dry_mix / 100.0, fb = p_.feedback / 100.0;
    const double base = p_.delay * rate_ / 1000.0, swing = base * p_.depth / 100.0;
    const double side_offset = (p_.phase - 2) * 0.25;  // -180 .. 180 degrees as cycles
    const double step = p_.frequency / rate_;
    // The state in locals for the block, so the compiler keeps it in registers.
    double phase = phase_, lfo[2] = {lfo_[0], lfo_[1]}, lfo_step[2] = {lfo_step_[0], lfo_step_[1]};
    float last[2] = {last_[0], last_[1]};
    int lfo_left = lfo_left_;
    for (int i = 0; i < frames; ++i) {
      // The sweep is slow (10 Hz at most): the LFO is evaluated every 16
      // frames and followed linearly between.
      // Where one stretch ends, the next begins: its start is the end
      // already found.
      if (lfo_left == 0) {
        for (int s = 0; s < 2; ++s) {
          const double offset = s ? side_offset : 0.0;
          const double now = have_later_ ? later_[s] : Lfo(p_.waveform, phase + offset);
          later_[s] = Lfo(p_.waveform, phase + 16 * step + offset);
          lfo[s] = now;
          lfo_step[s] = (later_[s] - now) / 16;
        }
        have_later_ = true;
        lfo_left = 16;
      }
      --lfo_left;
      for (int s = 0; s < 2; ++s) {
        const double delay = base + swing * lfo[s];
        lfo[s] += lfo_step[s];
        const float x = lr[2 * i + s];
        lines_[s].Write(float(x + fb * last[s]));
        const float y = lines_[s].Read(delay);
        last[s] = y;
        lr[2 * i + s] = float(x * (1 - mix) + y * mix);
      }
      phase += step;
      if (phase >= 1) phase -= 1;
    }
    phase_ = phase;
    lfo_left_ = lfo_left;
    for (int s = 0; s < 2; ++s) lfo_[s] = lfo[s], lfo_step_[s] = lfo_step[s], last_[s] = last[s];
  }
  int32_t LongestGap() const override { return MsToFrames(2 * p_.delay, rate_) + 1; }

 private:
  int rate_;
  RChorusParams p_;
  CDelayLine lines_[2];
  float last_[2] = {0, 0};
  double phase_ = 0;
  double lfo_[2] = {0, 0}, lfo_step_[2] = {0, 0};
  double later_[2] = {0, 0};  // the sweep where the current stretch ends
  bool have_later_ = false;
  int lfo_left_ = 0;
};

class CEcho : public CSoundEffect {
 public:
  explicit CEcho(int rate) : CSoundEffect(EEffectClass::Echo), rate_(rate) { Apply(REchoParams{}); }
  bool SetEcho(const REchoParams& p) override {
    if (!ValidEcho(p)) return false;
    Apply(p);
    return true;
  }
  void Process(float* lr, int frames) override {
    const float mix = p_.wet_dry_mix / 100.0f, fb = p_.feedback / 100.0f;
    const bool cross = p_.pan_delay != 0;
    float* buf[2] = {buf_[0].data(), buf_[1].data()};
    const size_t size[2] = {buf_[0].size(), buf_[1].size()};
    size_t pos[2] = {pos_[0], pos_[1]};
    for (int i = 0; i < frames; ++i) {
      // Each side's oldest value sits just after its last write.
      for (int s = 0; s < 2; ++s)
        if (++pos[s] == size[s]) pos[s] = 0;
      const float y[2] = {buf[0][pos[0]], buf[1][pos[1]]};
      for (int s = 0; s < 2; ++s) {
        const float x = lr[2 * i + s];
        buf[s][pos[s]] = x + fb * (cross ? y[1 - s] : y[s]);
        lr[2 * i + s] = x * (1 - mix) + y[s] * mix;
      }
    }
    pos_[0] = pos[0], pos_[1] = pos[1];
  }
  int32_t LongestGap() const override { return int32_t(std::max(buf_[0].size(), buf_[1].size())) + 1; }

 private:
  // Each side's memory holds exactly its delay: the value read is the one
  // written `delay` frames earlier.
  void Apply(const REchoParams& p) {
    p_ = p;
    int32_t d[2] = {MsToFrames(p.left_delay, rate_), MsToFrames(p.right_delay, rate_)};
    for (int s = 0; s < 2; ++s) {
      buf_[s].assign(size_t(std::max(d[s], 1)), 0.0f);
      pos_[s] = buf_[s].size() - 1;
    }
  }
  int rate_;
  REchoParams p_;
  std::vector<float> buf_[2];
  size_t pos_[2] = {0, 0};
};

class CGargle : public CSoundEffect {
 public:
  explicit CGargle(int rate) : CSoundEffect(EEffectClass::Gargle), rate_(rate) {}
  bool SetGargle(const RGargleParams& p) override {
    if (!ValidGargle(p)) return false;
    p_ = p;
    return true;
  }
  void Process(float* lr, int frames) override {
    const double step = double(p_.rate_hz) / rate_;
    for (int i = 0; i < frames; ++i) {
      float m = p_.wave_shape == 1 ? (phase_ < 0.5 ? 1.0f : 0.0f) : float(1.0 - std::fabs(2 * phase_ - 1));
      lr[2 * i] *= m;
      lr[2 * i + 1] *= m;
      phase_ += step;
      if (phase_ >= 1) phase_ -= 1;
    }
  }

 private:
  int rate_;
  RGargleParams p_;
  double phase_ = 0;
};

// One biquad section per side (direct form I).
struct RBiquad {
  // Runs both sides of interleaved frames, the state held in locals.
  template <class Before>
  void RunStereo(float* lr, int frames, Before before) {
    double sx1[2] = {x1[0], x1[1]}, sx2[2] = {x2[0], x2[1]}, sy1[2] = {y1[0], y1[1]}, sy2[2] = {y2[0], y2[1]};
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    for (int i = 0; i < frames; ++i) {
      for (int s = 0; s < 2; ++s) {
        const float x = before(s, lr[2 * i + s]);
        // The last output's term comes last, so one product and one
        // subtraction lie between one output and the next.
        const double y = c0 * x + c1 * sx1[s] + c2 * sx2[s] - d2 * sy2[s] - d1 * sy1[s];
        sx2[s] = sx1[s];
        sx1[s] = x;
        sy2[s] = sy1[s];
        sy1[s] = y;
        lr[2 * i + s] = float(y);
      }
    }
    for (int s = 0; s < 2; ++s) x1[s] = sx1[s], x2[s] = sx2[s], y1[s] = sy1[s], y2[s] = sy2[s];
  }
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};
  void Set(double nb0, double nb1, double nb2, double a0, double na1, double na2) {
    b0 = nb0 / a0, b1 = nb1 / a0, b2 = nb2 / a0, a1 = na1 / a0, a2 = na2 / a0;
  }
  // Peaking equalizer: exactly gain_db at the centre, bandwidth in octaves.
  void Peaking(double rate, double centre, double octaves, double gain_db) {
    double a = std::pow(10.0, gain_db / 40.0);
    double w0 = 2 * kPi * std::min(centre, 0.45 * rate) / rate;
    double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * octaves * w0 / std::sin(w0));
    Set(1 + alpha * a, -2 * std::cos(w0), 1 - alpha * a, 1 + alpha / a, -2 * std::cos(w0), 1 - alpha / a);
  }
  void BandPass(double rate, double centre, double q) {
    double w0 = 2 * kPi * std::min(centre, 0.45 * rate) / rate, alpha = std::sin(w0) / (2 * q);
    Set(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w0), 1 - alpha);
  }
};

class CParamEq : public CSoundEffect {
 public:
  explicit CParamEq(int rate) : CSoundEffect(EEffectClass::ParamEq), rate_(rate) { Apply(RParamEqParams{}); }
  bool SetParamEq(const RParamEqParams& p) override {
    if (!ValidParamEq(p)) return false;
    Apply(p);
    return true;
  }
  void Process(float* lr, int frames) override {
    filter_.RunStereo(lr, frames, [](int, float x) { return x; });
  }

 private:
  void Apply(const RParamEqParams& p) {
    p_ = p;
    filter_.Peaking(rate_, p.center, p.bandwidth / 12.0, p.gain);
  }
  int rate_;
  RParamEqParams p_;
  RBiquad filter_;
};

// A small Schroeder reverberator per side: parallel damped combs, then two
// allpasses. The comb feedback makes the tail fall by 60 dB in the reverb time.
//
// Each line is a ring exactly as long as its delay, so the value read at a
// slot is the one written there a delay ago, and the new value goes into the
// same slot. Every delay is longer than a block: a block's reads never see
// its own writes, so each stage runs over the whole block (the combs of a
// side together, the allpasses one after another), the lines walked
// contiguously, with the arithmetic of each sample exactly as one frame at
// a time would do it.
class CReverbCore {
 public:
  void Setup(int rate, double seconds, double high_ratio) {
    static const int kCombs[4] = {1116, 1188, 1277, 1356}, kPasses[2] = {556, 441};
    size_t total = 0;
    for (int s = 0; s < 2; ++s) {
      for (int c = 0; c < 4; ++c) {
        const int len = std::max((kCombs[c] + 23 * s) * rate / 44100, kMaxBlock + 1);
        comb_[s][c] = {total, len, 0};
        total += size_t(len);
        gain_[s][c] = float(std::pow(10.0, -3.0 * len / rate / std::max(seconds, 1e-6)));
        filt_[s][c] = 0;
      }
      for (int a = 0; a < 2; ++a) {
        const int len = std::max((kPasses[a] + 23 * s) * rate / 44100, kMaxBlock + 1);
        pass_[s][a] = {total, len, 0};
        total += size_t(len);
      }
    }
    lines_.assign(total, 0.0f);
    // A low high-frequency ratio makes the highs die away faster.
    damp_ = float(std::clamp(1.0 - high_ratio, 0.0, 0.9));
    longest_ = (1356 + 23) * rate / 44100 + 1;
  }
  // For each interleaved sample v: x = v * in, then v = x * dry + reverb(x) * wet.
  void Process(float* lr, int frames, float in, float dry, float wet) {
    for (int done = 0; done < frames; done += kMaxBlock) {
      const int n = std::min(frames - done, kMaxBlock);
      Prefetch(n);
      float* block = lr + 2 * done;
      float x[2][kMaxBlock], sum[2][kMaxBlock];
      for (int i = 0; i < n; ++i) x[0][i] = block[2 * i] * in, x[1][i] = block[2 * i + 1] * in;
      for (int s = 0; s < 2; ++s) {
        RunCombs(s, x[s], sum[s], n);
        for (auto& pass : pass_[s]) RunAllpass(pass, sum[s], n);
      }
      for (int i = 0; i < n; ++i)
        for (int s = 0; s < 2; ++s) block[2 * i + s] = x[s][i] * dry + sum[s][i] * 0.25f * wet;
    }
  }
  int32_t Longest() const { return longest_; }

 private:
  static constexpr int kMaxBlock = 64;
  struct RLine {
    size_t start;  // first value in lines_
    int length;
    int at;        // the slot read and written next
  };

  // The lines' next `n` slots are a few cache lines each, too short a run
  // for the processor to see coming, and between two blocks every other
  // sound's chain runs: asking for all of them at once lets their loads
  // overlap instead of waiting for one after another.
  [[gnu::always_inline]] void Prefetch(int n) {
    for (int s = 0; s < 2; ++s) {
      for (const RLine& line : comb_[s]) PrefetchLine(line, n);
      for (const RLine& line : pass_[s]) PrefetchLine(line, n);
    }
  }
  [[gnu::always_inline]] void PrefetchLine(const RLine& line, int n) {
    const float* base = lines_.data() + line.start;
    const int first = std::min(n, line.length - line.at);
    PrefetchRange(base + line.at, first);
    if (first < n) PrefetchRange(base, n - first);
  }

  // Frames from `at` before a line wraps, at most `n`.
  static int Run(const RLine& line, int n) { return std::min(n, line.length - line.at); }
  static void Advance(RLine& line, int k) {
    line.at += k;
    if (line.at == line.length) line.at = 0;
  }

  // The four combs of a side: sum[i] gets the total of what they read, and
  // each writes the input plus its damped, decayed output.
  void RunCombs(int s, const float* x, float* sum, int n) {
    RLine* comb = comb_[s];
    const float keep = 1 - damp_, damp = damp_;
    const float g0 = gain_[s][0], g1 = gain_[s][1], g2 = gain_[s][2], g3 = gain_[s][3];
    float f0 = filt_[s][0], f1 = filt_[s][1], f2 = filt_[s][2], f3 = filt_[s][3];
    for (int i = 0; i < n;) {
      int k = n - i;
      for (int c = 0; c < 4; ++c) k = Run(comb[c], k);
      float* __restrict b0 = &lines_[comb[0].start + size_t(comb[0].at)];
      float* __restrict b1 = &lines_[comb[1].start + size_t(comb[1].at)];
      float* __restrict b2 = &lines_[comb[2].start + size_t(comb[2].at)];
      float* __restrict b3 = &lines_[comb[3].start + size_t(comb[3].at)];
      for (int j = 0; j < k; ++j, ++i) {
        const float y0 = b0[j], y1 = b1[j], y2 = b2[j], y3 = b3[j];
        f0 = y0 * keep + f0 * damp;
        f1 = y1 * keep + f1 * damp;
        f2 = y2 * keep + f2 * damp;
        f3 = y3 * keep + f3 * damp;
        b0[j] = x[i] + f0 * g0;
        b1[j] = x[i] + f1 * g1;
        b2[j] = x[i] + f2 * g2;
        b3[j] = x[i] + f3 * g3;
        sum[i] = (((0.0f + y0) + y1) + y2) + y3;
      }
      for (int c = 0; c < 4; ++c) Advance(comb[c], k);
    }
    filt_[s][0] = f0, filt_[s][1] = f1, filt_[s][2] = f2, filt_[s][3] = f3;
  }

  void RunAllpass(RLine& pass, float* sum, int n) {
    for (int i = 0; i < n;) {
      const int k = Run(pass, n - i);
      float* __restrict b = &lines_[pass.start + size_t(pass.at)];
      float* __restrict v = sum + i;
      for (int j = 0; j < k; ++j) {
        const float old = b[j];
        b[j] = v[j] + old * 0.5f;
        v[j] = old - v[j];
      }
      Advance(pass, k);
      i += k;
    }
  }

  std::vector<float> lines_;  // every comb and allpass of both sides, one after another
  RLine comb_[2][4] = {}, pass_[2][2] = {};
  float filt_[2][4] = {}, gain_[2][4] = {};
  float damp_ = 0;
  int32_t longest_ = 0;
};

class CWavesReverb : public CSoundEffect {
 public:
  explicit CWavesReverb(int rate) : CSoundEffect(EEffectClass::WavesReverb), rate_(rate) {
    Apply(RWavesReverbParams{});
  }
  bool SetWavesReverb(const RWavesReverbParams& p) override {
    if (!ValidWavesReverb(p)) return false;
    Apply(p);
    return true;
  }
  void Process(float* lr, int frames) override { core_.Process(lr, frames, in_, 1, mix_); }
  int32_t LongestGap() const override { return core_.Longest(); }

 private:
  void Apply(const RWavesReverbParams& p) {
    p_ = p;
    in_ = float(std::pow(10.0, p.in_gain / 20.0));
    mix_ = float(std::pow(10.0, p.reverb_mix / 20.0));
    core_.Setup(rate_, p.reverb_time / 1000.0, p.high_freq_rt_ratio);
  }
  int rate_;
  RWavesReverbParams p_;
  CReverbCore core_;
  float in_ = 1, mix_ = 1;
};

// The environmental reverb with its standard default room (no parameters of
// its own can be set by the game).
class CI3DL2Reverb : public CSoundEffect {
 public:
  explicit CI3DL2Reverb(int rate) : CSoundEffect(EEffectClass::I3DL2Reverb) {
    core_.Setup(rate, 1.49, 0.83);
    wet_ = float(std::pow(10.0, (-1000 + 200) / 2000.0));  // room -1000 mB, reverb +200 mB
  }
  void Process(float* lr, int frames) override { core_.Process(lr, frames, 1, 1, wet_); }
  int32_t LongestGap() const override { return core_.Longest(); }

 private:
  CReverbCore core_;
  float wet_;
};

// Feed-forward peak compressor with look-ahead: the detector hears the input
// `predelay` before the output does.
class CCompressor : public CSoundEffect {
 public:
  explicit CCompressor(int rate) : CSoundEffect(EEffectClass::Compressor), rate_(rate) {
    for (auto& line : lines_) line.Resize(MsToFrames(4, rate) + 1);
    Apply(RCompressorParams{});
  }
  bool SetCompressor(const RCompressorParams& p) override {
    if (!ValidCompressor(p)) return false;
    Apply(p);
    return true;
  }
  void Process(float* lr, int frames) override {
    size_t whole;
    float frac;
    lines_[0].Split(delay_, whole, frac);
    float env = env_, gain = gain_;
    for (int i = 0; i < frames; ++i) {
      float level = std::max(std::fabs(lr[2 * i]), std::fabs(lr[2 * i + 1]));
      double coef = level > env ? attack_ : release_;
      env = float(coef * env + (1 - coef) * level);
      // The gain follows the envelope every 8 frames, which keeps the
      // logarithms off the per-frame path.
      if ((counter_++ & 7) == 0) gain = GainAt(env);
      for (int s = 0; s < 2; ++s) {
        lines_[s].Write(lr[2 * i + s]);
        lr[2 * i + s] = lines_[s].ReadAt(whole, frac) * gain;
      }
    }
    env_ = env, gain_ = gain;
  }
  int32_t LongestGap() const override { return int32_t(delay_) + 1; }

 private:
  // The output gain for an envelope: the set gain, less the reduction above
  // the threshold, in decibels. Below the threshold it is the set gain.
  float GainAt(float env) const {
    constexpr double kDbPerNeper = 20 / 2.302585092994045684;  // 20 / ln 10
    const double db = kDbPerNeper * std::log(std::max(double(env), 1e-9));
    const double over = db - p_.threshold;
    if (!(over > 0)) return unreduced_gain_;
    const double reduction = over * (1 - 1 / p_.ratio);
    return float(std::exp((p_.gain - reduction) / kDbPerNeper));
  }
  void Apply(const RCompressorParams& p) {
    p_ = p;
    attack_ = std::exp(-1000.0 / (p.attack * rate_));
    release_ = std::exp(-1000.0 / (p.release * rate_));
    delay_ = p.predelay * rate_ / 1000.0;
    unreduced_gain_ = float(std::pow(10.0, p.gain / 20.0));
  }
  int rate_;
  RCompressorParams p_;
  CDelayLine lines_[2];
  double attack_ = 0, release_ = 0, delay_ = 0;
  float unreduced_gain_ = 1;
  float env_ = 0, gain_ = 1;
  uint32_t counter_ = 0;
};

// Distortion with the standard defaults: low-pass at 8 kHz, soft clipping
// (edge 15 %), a band around 2.4 kHz of 2.4 kHz width, then -18 dB.
class CDistortion : public CSoundEffect {
 public:
  explicit CDistortion(int rate) : CSoundEffect(EEffectClass::Distortion) {
    pre_ = float(1 - std::exp(-2 * kPi * 8000.0 / rate));
    post_.BandPass(rate, 2400, 1.0);
  }
  void Process(float* lr, int frames) override {
    const float drive = 1 + 15 / 5.0f, norm = SoftClip(drive), out = std::pow(10.0f, -18 / 20.0f);
    const float pre = pre_;
    float low[2] = {low_[0], low_[1]};
    post_.RunStereo(lr, frames, [&](int s, float x) {
      low[s] += (x - low[s]) * pre;
      return SoftClip(drive * low[s]) / norm;
    });
    for (int i = 0; i < 2 * frames; ++i) lr[i] *= out;
    low_[0] = low[0], low_[1] = low[1];
  }

 private:
  float pre_, low_[2] = {0, 0};
  RBiquad post_;
};

}  // namespace

RChorusParams DefaultFlangerParams() {
  RChorusParams p;
  p.wet_dry_mix = 50, p.depth = 100, p.feedback = -50, p.frequency = 0.25f, p.waveform = 1, p.delay = 2, p.phase = 2;
  return p;
}

bool ValidChorus(const RChorusParams& p) {
  return In(p.wet_dry_mix, 0, 100) && In(p.depth, 0, 100) && In(p.feedback, -99, 99) && In(p.frequency, 0, 10) &&
         In(p.waveform, 0, 1) && In(p.delay, 0, 20) && In(p.phase, 0, 4);
}

bool ValidFlanger(const RChorusParams& p) { return ValidChorus(p) && In(p.delay, 0, 4); }

bool ValidEcho(const REchoParams& p) {
  return In(p.wet_dry_mix, 0, 100) && In(p.feedback, 0, 100) && In(p.left_delay, 1, 2000) &&
         In(p.right_delay, 1, 2000) && In(p.pan_delay, 0, 1);
}

bool ValidGargle(const RGargleParams& p) { return In(p.rate_hz, 1, 1000) && In(p.wave_shape, 0, 1); }

bool ValidWavesReverb(const RWavesReverbParams& p) {
  return In(p.in_gain, -96, 0) && In(p.reverb_mix, -96, 0) && In(p.reverb_time, 0.001, 3000) &&
         In(p.high_freq_rt_ratio, 0.001, 0.999);
}

bool ValidCompressor(const RCompressorParams& p) {
  return In(p.gain, -60, 60) && In(p.attack, 0.01, 500) && In(p.release, 50, 3000) && In(p.threshold, -60, 0) &&
         In(p.ratio, 1, 100) && In(p.predelay, 0, 4);
}

bool ValidParamEq(const RParamEqParams& p) {
  return In(p.center, 80, 16000) && In(p.bandwidth, 1, 36) && In(p.gain, -15, 15);
}

std::unique_ptr<CSoundEffect> MakeSoundEffect(EEffectClass kind, int rate) {
  switch (kind) {
    case EEffectClass::Chorus:
    case EEffectClass::Flanger: return std::make_unique<CModulatedDelay>(kind, rate);
    case EEffectClass::Echo: return std::make_unique<CEcho>(rate);
    case EEffectClass::Gargle: return std::make_unique<CGargle>(rate);
    case EEffectClass::ParamEq: return std::make_unique<CParamEq>(rate);
    case EEffectClass::WavesReverb: return std::make_unique<CWavesReverb>(rate);
    case EEffectClass::Compressor: return std::make_unique<CCompressor>(rate);
    case EEffectClass::Distortion: return std::make_unique<CDistortion>(rate);
    case EEffectClass::I3DL2Reverb: return std::make_unique<CI3DL2Reverb>(rate);
  }
  return nullptr;
}

bool EffectClearsOnSet(EEffectClass kind) {
  return kind == EEffectClass::Echo || kind == EEffectClass::WavesReverb;
}

std::vector<EEffectClass> EffectChainForBits(int32_t bits) {
  static const struct {
    int32_t bit;
    EEffectClass kind;
  } kOrder[] = {
      {1, EEffectClass::Chorus},       {2, EEffectClass::Echo},       {4, EEffectClass::Flanger},
      {8, EEffectClass::Gargle},       {64, EEffectClass::ParamEq},   {16, EEffectClass::WavesReverb},
      {32, EEffectClass::Compressor},  {64, EEffectClass::ParamEq},   {128, EEffectClass::Distortion},
      {256, EEffectClass::I3DL2Reverb},
  };
  std::vector<EEffectClass> chain;
  for (const auto& e : kOrder)
    if (bits & e.bit) chain.push_back(e.kind);
  return chain;
}
