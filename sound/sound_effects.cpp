#include "sound/sound_effects.h"

#include <algorithm>
#include <cmath>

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
    double d = std::clamp(delay, 0.0, double(mask_ - 1));
    size_t whole = size_t(d);
    float frac = float(d - double(whole));
    float a = buf_[(write_ - whole) & mask_];
    float b = buf_[(write_ - whole - 1) & mask_];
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

// LFO value in -1 .. 1 at phase p (in cycles).
double Lfo(int32_t waveform, double p) {
  p -= std::floor(p);
  if (waveform == 0) return 1.0 - 4.0 * std::fabs(p - 0.5);  // triangle
  return std::sin(2 * kPi * p);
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
    return true;
  }
  void Process(float* lr, int frames) override {
    const double mix = p_.wet_dry_mix / 100.0, fb = p_.feedback / 100.0;
    const double base = p_.delay * rate_ / 1000.0, swing = base * p_.depth / 100.0;
    const double side_offset = (p_.phase - 2) * 0.25;  // -180 .. 180 degrees as cycles
    const double step = p_.frequency / rate_;
    for (int i = 0; i < frames; ++i) {
      // The sweep is slow (10 Hz at most): the LFO is evaluated every 16
      // frames and followed linearly between.
      if (lfo_left_ == 0) {
        for (int s = 0; s < 2; ++s) {
          double now = Lfo(p_.waveform, phase_ + (s ? side_offset : 0.0));
          double later = Lfo(p_.waveform, phase_ + 16 * step + (s ? side_offset : 0.0));
          lfo_[s] = now;
          lfo_step_[s] = (later - now) / 16;
        }
        lfo_left_ = 16;
      }
      --lfo_left_;
      for (int s = 0; s < 2; ++s) {
        double delay = base + swing * lfo_[s];
        lfo_[s] += lfo_step_[s];
        float x = lr[2 * i + s];
        lines_[s].Write(float(x + fb * last_[s]));
        float y = lines_[s].Read(delay);
        last_[s] = y;
        lr[2 * i + s] = float(x * (1 - mix) + y * mix);
      }
      phase_ += step;
      if (phase_ >= 1) phase_ -= 1;
    }
  }
  int32_t LongestGap() const override { return MsToFrames(2 * p_.delay, rate_) + 1; }

 private:
  int rate_;
  RChorusParams p_;
  CDelayLine lines_[2];
  float last_[2] = {0, 0};
  double phase_ = 0;
  double lfo_[2] = {0, 0}, lfo_step_[2] = {0, 0};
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
    for (int i = 0; i < frames; ++i) {
      float y[2];
      for (int s = 0; s < 2; ++s) y[s] = buf_[s][pos_[s] + 1 == buf_[s].size() ? 0 : pos_[s] + 1];
      for (int s = 0; s < 2; ++s) {
        float x = lr[2 * i + s];
        float back = p_.pan_delay ? y[1 - s] : y[s];
        if (++pos_[s] == buf_[s].size()) pos_[s] = 0;
        buf_[s][pos_[s]] = x + fb * back;
        lr[2 * i + s] = x * (1 - mix) + y[s] * mix;
      }
    }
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
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};
  float Run(int s, float x) {
    double y = b0 * x + b1 * x1[s] + b2 * x2[s] - a1 * y1[s] - a2 * y2[s];
    x2[s] = x1[s];
    x1[s] = x;
    y2[s] = y1[s];
    y1[s] = y;
    return float(y);
  }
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
    for (int i = 0; i < 2 * frames; ++i) lr[i] = filter_.Run(i & 1, lr[i]);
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
class CReverbCore {
 public:
  void Setup(int rate, double seconds, double high_ratio) {
    static const int kCombs[4] = {1116, 1188, 1277, 1356}, kPasses[2] = {556, 441};
    for (int s = 0; s < 2; ++s) {
      for (int c = 0; c < 4; ++c) {
        int len = (kCombs[c] + 23 * s) * rate / 44100;
        comb_[s][c].assign(size_t(std::max(len, 1)), 0.0f);
        gain_[s][c] = float(std::pow(10.0, -3.0 * len / rate / std::max(seconds, 1e-6)));
      }
      for (int a = 0; a < 2; ++a) pass_[s][a].assign(size_t(std::max((kPasses[a] + 23 * s) * rate / 44100, 1)), 0.0f);
    }
    // A low high-frequency ratio makes the highs die away faster.
    damp_ = float(std::clamp(1.0 - high_ratio, 0.0, 0.9));
    longest_ = (1356 + 23) * rate / 44100 + 1;
  }
  float Run(int s, float x) {
    float sum = 0;
    for (int c = 0; c < 4; ++c) {
      auto& line = comb_[s][c];
      size_t& at = comb_at_[s][c];
      float y = line[at];
      filt_[s][c] = y * (1 - damp_) + filt_[s][c] * damp_;
      line[at] = x + filt_[s][c] * gain_[s][c];
      if (++at == line.size()) at = 0;
      sum += y;
    }
    for (int a = 0; a < 2; ++a) {
      auto& line = pass_[s][a];
      size_t& at = pass_at_[s][a];
      float b = line[at];
      line[at] = sum + b * 0.5f;
      if (++at == line.size()) at = 0;
      sum = b - sum;
    }
    return sum * 0.25f;
  }
  int32_t Longest() const { return longest_; }

 private:
  std::vector<float> comb_[2][4], pass_[2][2];
  size_t comb_at_[2][4] = {}, pass_at_[2][2] = {};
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
  void Process(float* lr, int frames) override {
    for (int i = 0; i < 2 * frames; ++i) {
      float x = lr[i] * in_;
      lr[i] = x + core_.Run(i & 1, x) * mix_;
    }
  }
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
  void Process(float* lr, int frames) override {
    for (int i = 0; i < 2 * frames; ++i) lr[i] += core_.Run(i & 1, lr[i]) * wet_;
  }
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
    for (int i = 0; i < frames; ++i) {
      float level = std::max(std::fabs(lr[2 * i]), std::fabs(lr[2 * i + 1]));
      double coef = level > env_ ? attack_ : release_;
      env_ = float(coef * env_ + (1 - coef) * level);
      // The gain follows the envelope every 8 frames, which keeps the
      // logarithms off the per-frame path.
      if ((counter_++ & 7) == 0) {
        double db = 20 * std::log10(std::max(double(env_), 1e-9));
        double over = db - p_.threshold;
        double reduction = over > 0 ? over * (1 - 1 / p_.ratio) : 0;
        gain_ = float(std::pow(10.0, (p_.gain - reduction) / 20.0));
      }
      for (int s = 0; s < 2; ++s) {
        lines_[s].Write(lr[2 * i + s]);
        lr[2 * i + s] = lines_[s].Read(delay_) * gain_;
      }
    }
  }
  int32_t LongestGap() const override { return int32_t(delay_) + 1; }

 private:
  void Apply(const RCompressorParams& p) {
    p_ = p;
    attack_ = std::exp(-1000.0 / (p.attack * rate_));
    release_ = std::exp(-1000.0 / (p.release * rate_));
    delay_ = p.predelay * rate_ / 1000.0;
  }
  int rate_;
  RCompressorParams p_;
  CDelayLine lines_[2];
  double attack_ = 0, release_ = 0, delay_ = 0;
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
    for (int i = 0; i < 2 * frames; ++i) {
      int s = i & 1;
      low_[s] += (lr[i] - low_[s]) * pre_;
      lr[i] = post_.Run(s, SoftClip(drive * low_[s]) / norm) * out;
    }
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
