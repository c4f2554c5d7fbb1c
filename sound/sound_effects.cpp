#include "sound/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Whether each effect's parameters lie in their ranges; the effects apply
// only parameters that do.
static bool ValidChorus(const RChorusParams& p);
static bool ValidFlanger(const RChorusParams& p);
static bool ValidEcho(const REchoParams& p);
static bool ValidGargle(const RGargleParams& p);
static bool ValidWavesReverb(const RWavesReverbParams& p);
static bool ValidCompressor(const RCompressorParams& p);
static bool ValidParamEq(const RParamEqParams& p);

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two lanes, one for each side: each lane does exactly the arithmetic of its
// scalar type, both in one instruction.
using TDouble2 = double __attribute__((vector_size(16)));
using TFloat2 = float __attribute__((vector_size(8)));
using TInt2 = int32_t __attribute__((vector_size(8)));
using TUInt2 = uint32_t __attribute__((vector_size(8)));
using TInt4 = int32_t __attribute__((vector_size(16)));
using TUInt4 = uint32_t __attribute__((vector_size(16)));
using TFloat4 = float __attribute__((vector_size(16)));
using TBits2 = uint64_t __attribute__((vector_size(16)));
using TMask2 = int64_t __attribute__((vector_size(16)));  // what comparing two TDouble2 gives

bool In(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

int32_t MsToFrames(double ms, int rate) { return int32_t(std::lround(ms * rate / 1000.0)); }

// A smooth saturating curve close to tanh (Pade form), clamped to -1 .. 1.
float SoftClip(float x) {
  // Held to -3 .. 3 without branches: the curve is exactly -1 and 1 there.
  x = std::min(std::max(x, -3.0f), 3.0f);
  const float x2 = x * x;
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

// sin(2 pi q) for each lane's q in -0.5 .. 0.5, to within 1e-13: the
// quarter turn nearest zero by symmetry, then the odd Taylor series to the
// 19th power. The library's sine is exact to the last bit but costs several
// times this.
TDouble2 SineOfTurn(TDouble2 q) {
  q = q > 0.25 ? 0.5 - q : q;
  q = q < -0.25 ? -0.5 - q : q;
  const TDouble2 x = 2 * kPi * q, x2 = x * x;
  // 1 / (n (n - 1)) for n = 19, 17, ..., 3: term n from term n - 2.
  static constexpr double kStep[9] = {1.0 / 342, 1.0 / 272, 1.0 / 210, 1.0 / 156, 1.0 / 110,
                                      1.0 / 72,  1.0 / 42,  1.0 / 20,  1.0 / 6};
  TDouble2 sum = {0, 0};
  for (double step : kStep) sum = (sum + 1) * (-x2 * step);
  return x * (1 + sum);
}


template <class To, class From>
[[gnu::always_inline]] inline To BitCast(From from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// ln x for each lane's x, a positive normal number, to within about 1e-13:
// the exponent of x, and the logarithm of its mantissa, taken into
// sqrt(1/2) .. sqrt(2), from the series of 2 atanh((m - 1) / (m + 1)). The
// library's logarithm is exact to the last bit but takes a call per value.
[[gnu::always_inline]] inline TDouble2 NaturalLog(TDouble2 x) {
  const TBits2 bits = BitCast<TBits2>(x);
  TDouble2 m = BitCast<TDouble2>((bits & 0x000FFFFFFFFFFFFF) | 0x3FF0000000000000);  // the mantissa, 1 .. 2
  const TMask2 high = m > 1.4142135623730951;  // all ones where true
  m = high ? m * 0.5 : m;
  // The exponent plus 1023 (plus one where the mantissa was halved), put
  // into the low bits of 2^52, where a whole number is exact.
  const TBits2 biased = (bits >> 52) + TBits2(high & 1);
  const TDouble2 exponent = BitCast<TDouble2>(biased | 0x4330000000000000) - (4503599627370496.0 + 1023);
  const TDouble2 u = (m - 1) / (m + 1), u2 = u * u;
  // 1 / (2k + 1) for k = 6 .. 1: |u| < 0.172, so the first term left out,
  // u^15 / 15, is below 1e-13.
  TDouble2 sum = u2 * (1.0 / 13);
  for (double term : {1.0 / 11, 1.0 / 9, 1.0 / 7, 1.0 / 5, 1.0 / 3}) sum = (sum + term) * u2;
  return exponent * 0.6931471805599453 + 2 * u * (1 + sum);
}

// e^x for each lane's x, to within about 1e-12, x held to -700 .. 700:
// x = n ln 2 + r with |r| <= ln 2 / 2, e^r from its Taylor series to the
// 10th power, and 2^n put into the exponent bits.
[[gnu::always_inline]] inline TDouble2 Exponential(TDouble2 x) {
  x = x < -700.0 ? -700.0 : x;
  x = x > 700.0 ? 700.0 : x;
  // Adding 1.5 * 2^52 rounds to a whole number, which then sits in the low
  // bits.
  constexpr double kRound = 6755399441055744.0;
  const TDouble2 shifted = x * 1.4426950408889634 + kRound, n = shifted - kRound;
  // ln 2 in two parts, the first with few enough bits that n times it is exact.
  const TDouble2 r = (x - n * 0.693145751953125) - n * 1.4286068203094173e-06;
  TDouble2 p = r * (1.0 / 3628800) + 1.0 / 362880;
  for (double c : {1.0 / 40320, 1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 1.0 / 2, 1.0, 1.0}) p = p * r + c;
  // Less the bits of 1.5 * 2^52 itself, the low bits give n.
  return p * BitCast<TDouble2>((BitCast<TBits2>(shifted) - 0x4338000000000000 + 1023) << 52);
}

// LFO values in -1 .. 1 at phases p (in cycles, -1 .. 2), one per lane.
TDouble2 Lfo(int32_t waveform, TDouble2 p) {
  // One more turn keeps p positive, where truncation finds the whole turns
  // as the floor would, at a fraction of its cost.
  p += 1.0;
  p -= __builtin_convertvector(__builtin_convertvector(p, TInt2), TDouble2);
  if (waveform == 0) {  // triangle
    const TDouble2 off = p - 0.5;
    return 1.0 - 4.0 * (off < 0.0 ? -off : off);
  }
  return SineOfTurn(p > 0.5 ? p - 1 : p);
}

// Chorus and flanger: a delay swept by an LFO, fed back into itself.
//
// The two sides share one delay memory of frames (left, right), read at
// each side's own fractional delay. A slot in front of the ring repeats its
// last frame, so the two frames a read interpolates between are always
// next to each other: one load brings both, for both sides.
class CModulatedDelay : public CSoundEffect {
 public:
  CModulatedDelay(EEffectClass kind, int rate) : CSoundEffect(kind), rate_(rate) {
    p_ = kind == EEffectClass::Flanger ? DefaultFlangerParams() : RChorusParams{};
    const int32_t max_delay = MsToFrames(kind == EEffectClass::Flanger ? 8 : 40, rate) + 2;
    int32_t n = 1;
    while (n < max_delay + 3) n <<= 1;
    line_.assign(2 * size_t(n + 1), 0.0f);
    mask_ = n - 1;
  }
  bool SetChorus(const RChorusParams& p) override {
    if (!(Kind() == EEffectClass::Flanger ? ValidFlanger(p) : ValidChorus(p))) return false;
    p_ = p;
    have_later_ = false;  // the next stretch starts from the new sweep
    return true;
  }
  // In chunks, each in three passes: the slots and fractions every frame
  // reads, both sides at once; the delay memory frame by frame, as each
  // frame writes what a short delay may read next; the mix of every sample.
  // The first and last have no frame waiting on another, and run several at
  // once.
  void Process(float* lr, int frames) override {
    for (int done = 0; done < frames; done += kChunk) {
      const int n = std::min(frames - done, kChunk);
      TUInt2 at[kChunk];
      TFloat4 frac[kChunk];  // each side's fraction twice
      TFloat2 wet[kChunk];
      FindReads(at, frac, n);
      RunLine(lr + 2 * done, at, frac, wet, n);
      // The mix leaves the feedback loop, so single precision serves it.
      const float wet_share = float(p_.wet_dry_mix / 100.0), dry_share = float(1 - p_.wet_dry_mix / 100.0);
      float* out = lr + 2 * done;
      for (int j = 0; j < n; ++j) {
        out[2 * j] = out[2 * j] * dry_share + wet[j][0] * wet_share;
        out[2 * j + 1] = out[2 * j + 1] * dry_share + wet[j][1] * wet_share;
      }
    }
  }
  int32_t LongestGap() const override { return MsToFrames(2 * p_.delay, rate_) + 1; }

 private:
  static constexpr int kStretch = 16, kChunk = 128;
  static constexpr double kFixedOne = 4294967296.0;  // one frame of delay in fixed point

  // Where one stretch ends, the next begins: its start is the end already
  // found, and `later` is the sweep where it ends (`from` is the phase
  // where it starts). The sweep is slow (10 Hz at most): the LFO is
  // evaluated every 16 frames and followed linearly between.
  void StartStretch(double from, TDouble2 later) {
    const TDouble2 now = have_later_ ? later_ : Lfo(p_.waveform, SidePhases(from));
    later_ = later;
    lfo_ = now;
    lfo_step_ = (later - now) / kStretch;
    have_later_ = true;
    lfo_at_ = 0;
    lfo_left_ = kStretch;
  }
  // The phases of the two sides where the left one is at `phase`.
  TDouble2 SidePhases(double phase) const { return TDouble2{0, (p_.phase - 2) * 0.25} + phase; }

  // For each stretch that starts in the next `n` frames, the phase where it
  // starts into `from` and the sweep where it ends into `ends`. Found
  // together, the evaluations overlap in time instead of each waiting for
  // the last.
  void FindStretchEnds(double* from, TDouble2* ends, int n) {
    const int count = lfo_left_ >= n ? 0 : (n - lfo_left_ + kStretch - 1) / kStretch;
    const double step = kStretch * (p_.frequency / rate_);
    double at[kChunk / kStretch + 1];
    for (int j = 0; j < count; ++j) {
      from[j] = phase_;
      at[j] = phase_ + step;
      phase_ += step;
      if (phase_ >= 1) phase_ -= 1;
    }
    for (int j = 0; j < count; ++j) ends[j] = Lfo(p_.waveform, SidePhases(at[j]));
  }

  // For each of `n` frames and each side: where in line_ the two frames the
  // read interpolates between start (in bytes; the older first), and how
  // far the read moves from the newer to the older (lanes 0 and 1 the left
  // side's, 2 and 3 the right's).
  //
  // Along a stretch the delay is a straight line, followed in fixed point
  // with 32 bits of fraction: one integer sum a frame, whole frames in the
  // high half and the fraction in the low half, instead of a product, a
  // clamp and three conversions.
  void FindReads(TUInt2* at, TFloat4* frac, int n) {
    const double base = p_.delay * rate_ / 1000.0, swing = base * p_.depth / 100.0;
    const TDouble2 longest = TDouble2{} + double(mask_ - 1);
    const TUInt4 mask = TUInt4{} + uint32_t(mask_);
    double from[kChunk / kStretch + 1];
    TDouble2 ends[kChunk / kStretch + 1];
    FindStretchEnds(from, ends, n);
    TUInt4 write = TUInt4{} + uint32_t(write_);  // lanes 2 and 3 count; modulo 2^32, which the mask divides
    int stretch = 0;
    for (int k = 0; k < n;) {
      if (lfo_left_ == 0) StartStretch(from[stretch], ends[stretch]), ++stretch;
      const int m = std::min(lfo_left_, n - k);
      // The delay along the stretch: a start, held between no delay and the
      // longest the memory keeps, and a change per frame.
      const TDouble2 slope = swing * lfo_step_;
      TDouble2 start = base + swing * lfo_ + double(lfo_at_) * slope;
      start = start < 0.0 ? 0.0 : start;
      start = start < longest ? start : longest;
      TMask2 delay, step;
      for (int s = 0; s < 2; ++s) {
        // Cutting off each step's fraction may take the line up to a unit
        // a frame below its true course: starting 2 kStretch units (under
        // 1e-8 frames) above it keeps a delay that reaches no delay from
        // going below.
        delay[s] = int64_t(start[s] * kFixedOne) + 2 * kStretch;
        step[s] = int64_t(slope[s] * kFixedOne);
      }
      for (int i = 0; i < m; ++i, ++k, delay += step) {
        // Both fractions, then both whole parts.
        const TUInt4 halves = __builtin_shufflevector(BitCast<TUInt4>(delay), BitCast<TUInt4>(delay), 0, 2, 1, 3);
        const TFloat4 f = __builtin_convertvector(TInt4(halves >> 1), TFloat4) * 0x1p-31f;
        frac[k] = __builtin_shufflevector(f, f, 0, 0, 1, 1);
        write += 1;
        // The newer frame's slot s is frame s + 1 of line_, after the
        // repeat slot: the older one starts 8 (s + 1) - 8 bytes in.
        const TUInt4 offsets = ((write - halves) & mask) << 3;
        at[k] = __builtin_shufflevector(offsets, offsets, 2, 3);
      }
      lfo_at_ += m;
      lfo_left_ -= m;
    }
  }

  // Writes each frame's input with the fed-back output, then reads the
  // delayed frame of each side: `wet` gets the reads. In runs up to the
  // ring's last slot, whose repeat is written where a run ends there: no
  // read of that frame reaches the repeat (no delay is as long as the ring).
  void RunLine(const float* lr, const TUInt2* at, const TFloat4* frac, TFloat2* wet, int n) {
    const char* const line = reinterpret_cast<const char*>(line_.data());
    float* const ring = line_.data() + 2;  // slot -1 is the repeat of the last slot
    const TDouble2 fb = TDouble2{} + p_.feedback / 100.0;
    const int32_t mask = mask_;
    int32_t next = (write_ + 1) & mask;  // the slot written next
    TFloat2 last = last_, v = {0, 0};
    for (int k = 0; k < n;) {
      const int run = std::min(n - k, mask + 1 - next);
      float* const write = ring + 2 * next;
      for (int j = 0; j < run; ++j, ++k) {
        TFloat2 x;
        std::memcpy(&x, lr + 2 * k, sizeof x);
        v = __builtin_convertvector(
            __builtin_convertvector(x, TDouble2) + fb * __builtin_convertvector(last, TDouble2), TFloat2);
        std::memcpy(write + 2 * j, &v, sizeof v);
        // Each load holds the older and the newer frame, both sides of each.
        TFloat4 left, right;
        std::memcpy(&left, line + at[k][0], sizeof left);
        std::memcpy(&right, line + at[k][1], sizeof right);
        // (newer, older) of the left side, then of the right: lanes 0 and 2
        // get the reads.
        const TFloat4 newer = __builtin_shufflevector(left, right, 2, 0, 7, 5);
        const TFloat4 older = __builtin_shufflevector(newer, newer, 1, 0, 3, 2);
        const TFloat4 read = newer + (older - newer) * frac[k];
        wet[k] = last = __builtin_shufflevector(read, read, 0, 2);
      }
      next += run;
      if (next > mask) {
        std::memcpy(ring - 2, &v, sizeof v);
        next = 0;
      }
    }
    write_ = (next - 1) & mask;
    last_ = last;
  }

  int rate_;
  RChorusParams p_;
  std::vector<float> line_;  // frames of (left, right): the repeat slot, then the ring
  int32_t mask_ = 0;
  int32_t write_ = 0;  // the slot written last
  TFloat2 last_ = {0, 0};
  double phase_ = 0;  // the sweep's phase where the next stretch starts
  // The stretch: the sweep at its start and its change per frame, the
  // frames done and the frames left.
  TDouble2 lfo_ = {0, 0}, lfo_step_ = {0, 0};
  int lfo_at_ = 0, lfo_left_ = 0;
  TDouble2 later_ = {0, 0};  // the sweep where the current stretch ends
  bool have_later_ = false;
};

class CEcho : public CSoundEffect {
 public:
  explicit CEcho(int rate) : CSoundEffect(EEffectClass::Echo), rate_(rate) { Apply(REchoParams{}); }
  bool SetEcho(const REchoParams& p) override {
    if (!ValidEcho(p)) return false;
    Apply(p);
    return true;
  }
  // In runs up to where either side's memory wraps: each side's memory
  // holds exactly its delay, so within a run every slot is read once and
  // then written, and no frame waits on another.
  void Process(float* lr, int frames) override {
    for (int i = 0; i < frames;) {
      size_t next[2];
      int run = frames - i;
      for (int s = 0; s < 2; ++s) {
        // Each side's oldest value sits just after its last write.
        next[s] = pos_[s] + 1 == buf_[s].size() ? 0 : pos_[s] + 1;
        run = int(std::min(size_t(run), buf_[s].size() - next[s]));
      }
      float* left = buf_[0].data() + next[0];
      float* right = buf_[1].data() + next[1];
      if (p_.pan_delay != 0) Run<true>(lr + 2 * i, left, right, run);
      else Run<false>(lr + 2 * i, left, right, run);
      for (int s = 0; s < 2; ++s) pos_[s] = next[s] + size_t(run) - 1;
      i += run;
    }
  }
  int32_t LongestGap() const override { return int32_t(std::max(buf_[0].size(), buf_[1].size())) + 1; }

 private:
  // `n` frames from the slots at `left` and `right`; with `kCross` each
  // side's echo feeds the other side.
  template <bool kCross>
  void Run(float* __restrict lr, float* __restrict left, float* __restrict right, int n) const {
    const float mix = p_.wet_dry_mix / 100.0f, fb = p_.feedback / 100.0f;
    for (int j = 0; j < n; ++j) {
      const float y0 = left[j], y1 = right[j], x0 = lr[2 * j], x1 = lr[2 * j + 1];
      left[j] = x0 + fb * (kCross ? y1 : y0);
      right[j] = x1 + fb * (kCross ? y0 : y1);
      lr[2 * j] = x0 * (1 - mix) + y0 * mix;
      lr[2 * j + 1] = x1 * (1 - mix) + y1 * mix;
    }
  }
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
  // The wave's shape is chosen once a call, not at every frame, and its
  // phase is followed in a local.
  void Process(float* lr, int frames) override {
    const double step = double(p_.rate_hz) / rate_;
    if (p_.wave_shape == 1) Run(lr, frames, step, [](double p) { return p < 0.5 ? 1.0f : 0.0f; });
    else Run(lr, frames, step, [](double p) { return float(1.0 - std::fabs(2 * p - 1)); });
  }

 private:
  template <class Shape>
  void Run(float* lr, int frames, double step, Shape shape) {
    double phase = phase_;
    for (int i = 0; i < frames; ++i) {
      const float m = shape(phase);
      lr[2 * i] *= m;
      lr[2 * i + 1] *= m;
      phase += step;
      if (phase >= 1) phase -= 1;
    }
    phase_ = phase;
  }

  int rate_;
  RGargleParams p_;
  double phase_ = 0;
};

// One biquad section per side (direct form I).
struct RBiquad {
  // Runs both sides of interleaved frames, the state held in locals and the
  // two sides in the two lanes of one vector. `before` makes each frame's
  // input from the samples there, frame by frame in order.
  //
  // Two frames a step: the second frame's output is worked out from the
  // outputs before the first, as the first's is, with the feedback
  // coefficients of two steps. So each pair of outputs waits on one product
  // and one sum after the last pair, not two of each.
  template <class Before>
  void RunStereo(float* lr, int frames, Before before) {
    TDouble2 sx1 = {x1[0], x1[1]}, sx2 = {x2[0], x2[1]}, sy1 = {y1[0], y1[1]}, sy2 = {y2[0], y2[1]};
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    const double p = d1 * d1 - d2, q = d1 * d2;  // y[n+1] from y[n-1] and y[n-2]
    int i = 0;
    for (; i + 2 <= frames; i += 2) {
      const TDouble2 x = __builtin_convertvector(before(TFloat2{lr[2 * i], lr[2 * i + 1]}), TDouble2);
      const TDouble2 x_next = __builtin_convertvector(before(TFloat2{lr[2 * i + 2], lr[2 * i + 3]}), TDouble2);
      const TDouble2 f = c0 * x + c1 * sx1 + c2 * sx2, f_next = c0 * x_next + c1 * x + c2 * sx1;
      const TDouble2 y = (f - d2 * sy2) - d1 * sy1;
      const TDouble2 y_next = ((f_next - d1 * f) + q * sy2) + p * sy1;
      sx2 = x, sx1 = x_next, sy2 = y, sy1 = y_next;
      lr[2 * i] = float(y[0]), lr[2 * i + 1] = float(y[1]);
      lr[2 * i + 2] = float(y_next[0]), lr[2 * i + 3] = float(y_next[1]);
    }
    for (; i < frames; ++i) {
      const TDouble2 x = __builtin_convertvector(before(TFloat2{lr[2 * i], lr[2 * i + 1]}), TDouble2);
      // The last output's term comes last, so one product and one
      // subtraction lie between one output and the next.
      const TDouble2 y = c0 * x + c1 * sx1 + c2 * sx2 - d2 * sy2 - d1 * sy1;
      sx2 = sx1;
      sx1 = x;
      sy2 = sy1;
      sy1 = y;
      lr[2 * i] = float(y[0]);
      lr[2 * i + 1] = float(y[1]);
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
    filter_.RunStereo(lr, frames, [](TFloat2 x) { return x; });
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
    block_ = kMaxBlock;  // then held below every line's length
    for (int s = 0; s < 2; ++s) {
      for (int c = 0; c < 4; ++c) {
        const int len = std::max((kCombs[c] + 23 * s) * rate / 44100, kShortestLine);
        comb_[s][c] = {total, len, 0};
        total += size_t(len);
        block_ = std::min(block_, len - 1);
        gain_[s][c] = float(std::pow(10.0, -3.0 * len / rate / std::max(seconds, 1e-6)));
        filt_[s][c] = 0;
      }
      for (int a = 0; a < 2; ++a) {
        const int len = std::max((kPasses[a] + 23 * s) * rate / 44100, kShortestLine);
        pass_[s][a] = {total, len, 0};
        total += size_t(len);
        block_ = std::min(block_, len - 1);
      }
    }
    lines_.assign(total, 0.0f);
    // A low high-frequency ratio makes the highs die away faster.
    damp_ = float(std::clamp(1.0 - high_ratio, 0.0, 0.9));
    longest_ = (1356 + 23) * rate / 44100 + 1;
  }
  // For each interleaved sample v: x = v * in, then v = x * dry + reverb(x) * wet.
  void Process(float* lr, int frames, float in, float dry, float wet) {
    for (int done = 0; done < frames; done += block_) {
      const int n = std::min(frames - done, block_);
      Prefetch(n);
      float* block = lr + 2 * done;
      float x[2][kMaxBlock], sum[2][kMaxBlock];
      for (int i = 0; i < n; ++i) x[0][i] = block[2 * i] * in, x[1][i] = block[2 * i + 1] * in;
      RunCombs(x, sum, n);
      for (int s = 0; s < 2; ++s)
        for (auto& pass : pass_[s]) RunAllpass(pass, sum[s], n);
      for (int i = 0; i < n; ++i)
        for (int s = 0; s < 2; ++s) block[2 * i + s] = x[s][i] * dry + sum[s][i] * 0.25f * wet;
    }
  }
  int32_t Longest() const { return longest_; }

 private:
  // Blocks of up to kMaxBlock frames, and shorter than every line; a line is
  // never shorter than kShortestLine.
  static constexpr int kMaxBlock = 256, kShortestLine = 65;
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

  // The four combs of each side: sum[s][i] gets the total of what they
  // read, and each writes the input plus its damped, decayed output. The
  // four combs of a side are the four lanes of a vector, and both sides run
  // in one loop, so the two sides' filters overlap in time.
  void RunCombs(const float (*x)[kMaxBlock], float (*sum)[kMaxBlock], int n) {
    const float keep = 1 - damp_, damp = damp_;
    TFloat4 f[2], g[2];
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 4; ++c) f[s][c] = filt_[s][c], g[s][c] = gain_[s][c];
    for (int i = 0; i < n;) {
      int k = n - i;
      for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 4; ++c) k = Run(comb_[s][c], k);
      float* __restrict b[2][4];
      for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 4; ++c) b[s][c] = &lines_[comb_[s][c].start + size_t(comb_[s][c].at)];
      int j = 0;
      for (; j + 4 <= k; j += 4, i += 4)
        for (int s = 0; s < 2; ++s) RunCombsFour(b[s], j, x[s] + i, sum[s] + i, f[s], g[s], keep, damp);
      for (; j < k; ++j, ++i) {
        for (int s = 0; s < 2; ++s) {
          const float y0 = b[s][0][j], y1 = b[s][1][j], y2 = b[s][2][j], y3 = b[s][3][j];
          f[s] = TFloat4{y0, y1, y2, y3} * keep + f[s] * damp;
          const TFloat4 w = x[s][i] + f[s] * g[s];
          b[s][0][j] = w[0], b[s][1][j] = w[1], b[s][2][j] = w[2], b[s][3][j] = w[3];
          sum[s][i] = (((0.0f + y0) + y1) + y2) + y3;
        }
      }
      for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 4; ++c) Advance(comb_[s][c], k);
    }
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 4; ++c) filt_[s][c] = f[s][c];
  }

  // Four frames of one side's combs from slot `j` of each: the lines are
  // loaded four frames at a time and turned so each vector holds one frame
  // of the four combs, then turned back to be stored. Each frame's
  // arithmetic is the one-frame step's, in the same order.
  [[gnu::always_inline]] static void RunCombsFour(float* const __restrict* b, int j, const float* x, float* sum,
                                                  TFloat4& f, TFloat4 g, float keep, float damp) {
    TFloat4 r[4], y[4], w[4];
    for (int c = 0; c < 4; ++c) std::memcpy(&r[c], b[c] + j, sizeof r[c]);
    Transpose(r, y);
    const TFloat4 total = (((0.0f + r[0]) + r[1]) + r[2]) + r[3];  // lane t: frame t's sum
    std::memcpy(sum, &total, sizeof total);
    for (int t = 0; t < 4; ++t) {
      f = y[t] * keep + f * damp;
      w[t] = x[t] + f * g;
    }
    Transpose(w, r);
    for (int c = 0; c < 4; ++c) std::memcpy(b[c] + j, &r[c], sizeof r[c]);
  }
  // out[t][c] = in[c][t].
  [[gnu::always_inline]] static void Transpose(const TFloat4* in, TFloat4* out) {
    const TFloat4 t0 = __builtin_shufflevector(in[0], in[1], 0, 4, 1, 5);
    const TFloat4 t1 = __builtin_shufflevector(in[2], in[3], 0, 4, 1, 5);
    const TFloat4 t2 = __builtin_shufflevector(in[0], in[1], 2, 6, 3, 7);
    const TFloat4 t3 = __builtin_shufflevector(in[2], in[3], 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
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
  int block_ = kShortestLine - 1;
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
//
// In chunks, each in three passes: the envelope frame by frame (the only
// part where a frame waits on the one before); the gain at every eighth
// frame, all of a chunk's gains at once; and the delayed, scaled output,
// read from a history that holds the last frames of the input before the
// chunk, so every read is a plain run of memory.
class CCompressor : public CSoundEffect {
 public:
  explicit CCompressor(int rate)
      : CSoundEffect(EEffectClass::Compressor), rate_(rate), history_(int32_t(4.0 * rate / 1000.0) + 2) {
    line_.assign(2 * size_t(history_ + kChunk), 0.0f);
    Apply(RCompressorParams{});
  }
  bool SetCompressor(const RCompressorParams& p) override {
    if (!ValidCompressor(p)) return false;
    Apply(p);
    return true;
  }
  void Process(float* lr, int frames) override {
    for (int done = 0; done < frames; done += kChunk) {
      const int n = std::min(frames - done, kChunk);
      float* block = lr + 2 * done;
      // Frame i of the chunk takes a new gain where the count of frames
      // reaches a multiple of 8; frames before the first such one keep the
      // last gain.
      const int first = int((8 - counter_ % 8) % 8);
      double env[kChunk];
      FollowLevel(block, env, n, first);
      float gains[kChunk / 8 + 1];
      const int count = first < n ? (n - first + 7) / 8 : 0;
      FindGains(env, first, count, gains);
      Delay(block, n, first, gains);
      if (count > 0) gain_ = gains[count - 1];
      counter_ += uint32_t(n);
    }
  }
  int32_t LongestGap() const override { return int32_t(delay_) + 1; }

 private:
  static constexpr int kChunk = 256;

  // The envelope after frame `first` of the chunk and every second frame
  // from there (`first` may lie past the chunk), into env. Each frame takes
  // the attack's weights where its level is above the envelope and the
  // release's elsewhere; the envelope stays in double precision.
  //
  // Two frames a step, the second frame's envelope worked out from the one
  // before the first with the product of both frames' weights: it waits on
  // one product and one sum per two frames. The first frame's envelope only
  // decides which weights the second takes, off that path.
  void FollowLevel(const float* lr, double* env, int n, int first) {
    const double a = attack_, r = release_, a_rest = 1 - attack_, r_rest = 1 - release_;
    const double aa = a * a, ar = a * r, rr = r * r;
    const auto level = [lr](int i) { return double(std::max(std::fabs(lr[2 * i]), std::fabs(lr[2 * i + 1]))); };
    const auto step = [&](double e, double l) { return l > e ? a * e + a_rest * l : r * e + r_rest * l; };
    double e = env_;
    int i = 0;
    if (n > 0 && first % 2 == 0) env[0] = e = step(e, level(0)), i = 1;
    for (; i + 2 <= n; i += 2) {
      const double l0 = level(i), l1 = level(i + 1);
      if (l0 > e) {
        const double e1 = a * e + a_rest * l0;
        e = l1 > e1 ? aa * e + (a * a_rest * l0 + a_rest * l1) : ar * e + (r * a_rest * l0 + r_rest * l1);
      } else {
        const double e1 = r * e + r_rest * l0;
        e = l1 > e1 ? ar * e + (a * r_rest * l0 + a_rest * l1) : rr * e + (r * r_rest * l0 + r_rest * l1);
      }
      env[i + 1] = e;
    }
    if (i < n) env[i] = e = step(e, level(i));
    env_ = e;
  }

  // The output gain at `count` frames from `first`, 8 apart: the set gain,
  // less the reduction above the threshold, in decibels; below the
  // threshold the set gain. Eight at a time, with a logarithm and an
  // exponential of our own.
  void FindGains(const double* env, int first, int count, float* gains) const {
    constexpr double kDbPerNeper = 20 / 2.302585092994045684, kNepersPerDb = 2.302585092994045684 / 20;
    const double slope = 1 - 1 / double(p_.ratio), threshold = p_.threshold, set_gain = p_.gain;
    const int last = first + 8 * (count - 1);
    for (int j = 0; j < count; j += 8) {
      TDouble2 e[4], over[4], gain[4];
      for (int k = 0; k < 4; ++k) {
        e[k] = TDouble2{env[std::min(first + 8 * (j + 2 * k), last)], env[std::min(first + 8 * (j + 2 * k + 1), last)]};
        e[k] = e[k] > 1e-9 ? e[k] : 1e-9;  // also for a NaN envelope
      }
      for (int k = 0; k < 4; ++k) over[k] = NaturalLog(e[k]) * kDbPerNeper - threshold;
      for (int k = 0; k < 4; ++k) gain[k] = Exponential((set_gain - over[k] * slope) * kNepersPerDb);
      for (int k = 0; k < 4; ++k) gain[k] = over[k] > 0 ? gain[k] : unreduced_;
      for (int k = 0; k < 8 && j + k < count; ++k) gains[j + k] = float(gain[k / 2][k % 2]);
    }
  }

  // Writes the chunk into the history after the frames before it, the
  // output of each frame from there, and keeps the last frames for the next
  // chunk.
  void Delay(float* lr, int n, int first, const float* gains) {
    const double d = std::min(std::max(delay_, 0.0), double(history_ - 1));
    const int whole = int(d);
    const float frac = float(d - whole);
    float* const line = line_.data();
    std::memcpy(line + 2 * history_, lr, 2 * size_t(n) * sizeof(float));
    const float* const newer = line + 2 * (history_ - whole);
    const float* const older = newer - 2;
    int from = 0;
    float gain = gain_;
    for (int k = 0; from < n; ++k) {
      const int to = std::min(n, k == 0 ? first : from + 8);
      if (k > 0) gain = gains[k - 1];
      for (int j = 2 * from; j < 2 * to; ++j) lr[j] = (newer[j] + (older[j] - newer[j]) * frac) * gain;
      from = to;
    }
    std::memmove(line, line + 2 * n, 2 * size_t(history_) * sizeof(float));
  }

  void Apply(const RCompressorParams& p) {
    p_ = p;
    attack_ = std::exp(-1000.0 / (p.attack * rate_));
    release_ = std::exp(-1000.0 / (p.release * rate_));
    delay_ = p.predelay * rate_ / 1000.0;
    unreduced_ = double(float(std::pow(10.0, p.gain / 20.0)));
  }
  int rate_;
  int32_t history_;  // input frames kept before a chunk: more than the longest delay reads back
  RCompressorParams p_;
  std::vector<float> line_;  // the history, then room for a chunk, as interleaved frames
  double attack_ = 0, release_ = 0, delay_ = 0;
  double unreduced_ = 1;  // the set gain, as a float holds it
  double env_ = 0;
  float gain_ = 1;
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
    const float out = std::pow(10.0f, -18 / 20.0f);
    LowPassAndClip(lr, frames);
    post_.RunStereo(lr, frames, [](TFloat2 x) { return x; });
    for (int i = 0; i < 2 * frames; ++i) lr[i] *= out;
  }

 private:
  // The low-pass and the soft clip, in place, two frames a step with both
  // sides in the lanes of one vector: the second frame's low-pass is worked
  // out from the one before the first, so each pair waits on one product
  // and one sum after the last.
  void LowPassAndClip(float* lr, int frames) {
    const float drive = 1 + 15 / 5.0f, norm = SoftClip(drive);
    const float pre = pre_, hold = 1 - pre_, hold2 = hold * hold;
    TFloat2 low = {low_[0], low_[1]};
    int i = 0;
    for (; i + 2 <= frames; i += 2) {
      TFloat4 x;
      std::memcpy(&x, lr + 2 * i, sizeof x);
      const TFloat4 in = x * pre;
      const TFloat2 in0 = __builtin_shufflevector(in, in, 0, 1), in1 = __builtin_shufflevector(in, in, 2, 3);
      const TFloat2 low0 = low * hold + in0;
      low = low * hold2 + (in0 * hold + in1);
      const TFloat4 both = __builtin_shufflevector(low0, low, 0, 1, 2, 3);
      const TFloat4 clipped = ClipLanes(drive * both) / norm;
      std::memcpy(lr + 2 * i, &clipped, sizeof clipped);
    }
    for (; i < frames; ++i) {
      low = low * hold + TFloat2{lr[2 * i], lr[2 * i + 1]} * pre;
      const TFloat4 clipped = ClipLanes(drive * __builtin_shufflevector(low, low, 0, 1, 0, 1)) / norm;
      lr[2 * i] = clipped[0], lr[2 * i + 1] = clipped[1];
    }
    low_[0] = low[0], low_[1] = low[1];
  }
  // SoftClip, lane by lane.
  static TFloat4 ClipLanes(TFloat4 c) {
    c = c < -3.0f ? -3.0f : c;
    c = c > 3.0f ? 3.0f : c;
    const TFloat4 c2 = c * c;
    return c * (27 + c2) / (27 + 9 * c2);
  }

  float pre_, low_[2] = {0, 0};
  RBiquad post_;
};

}  // namespace

RChorusParams DefaultFlangerParams() {
  RChorusParams p;
  p.wet_dry_mix = 50, p.depth = 100, p.feedback = -50, p.frequency = 0.25f, p.waveform = 1, p.delay = 2, p.phase = 2;
  return p;
}

static bool ValidChorus(const RChorusParams& p) {
  return In(p.wet_dry_mix, 0, 100) && In(p.depth, 0, 100) && In(p.feedback, -99, 99) && In(p.frequency, 0, 10) &&
         In(p.waveform, 0, 1) && In(p.delay, 0, 20) && In(p.phase, 0, 4);
}

static bool ValidFlanger(const RChorusParams& p) { return ValidChorus(p) && In(p.delay, 0, 4); }

static bool ValidEcho(const REchoParams& p) {
  return In(p.wet_dry_mix, 0, 100) && In(p.feedback, 0, 100) && In(p.left_delay, 1, 2000) &&
         In(p.right_delay, 1, 2000) && In(p.pan_delay, 0, 1);
}

static bool ValidGargle(const RGargleParams& p) { return In(p.rate_hz, 1, 1000) && In(p.wave_shape, 0, 1); }

static bool ValidWavesReverb(const RWavesReverbParams& p) {
  return In(p.in_gain, -96, 0) && In(p.reverb_mix, -96, 0) && In(p.reverb_time, 0.001, 3000) &&
         In(p.high_freq_rt_ratio, 0.001, 0.999);
}

static bool ValidCompressor(const RCompressorParams& p) {
  return In(p.gain, -60, 60) && In(p.attack, 0.01, 500) && In(p.release, 50, 3000) && In(p.threshold, -60, 0) &&
         In(p.ratio, 1, 100) && In(p.predelay, 0, 4);
}

static bool ValidParamEq(const RParamEqParams& p) {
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
