// The sound effects of a sample's chain, as our own DSP on interleaved stereo
// float. Each effect keeps the parameter set of its standard counterpart, with
// the same fields, ranges and defaults; a parameter set with any value out of
// range is refused whole and the old values stay.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum class EEffectClass : int32_t {
  Chorus,
  Echo,
  Flanger,
  Gargle,
  ParamEq,
  WavesReverb,
  Compressor,
  Distortion,
  I3DL2Reverb,
};

struct RChorusParams {  // also the flanger's fields
  float wet_dry_mix = 50;  // 0 .. 100 percent wet
  float depth = 10;        // 0 .. 100 percent of the delay swept by the LFO
  float feedback = 25;     // -99 .. 99 percent
  float frequency = 1.1f;  // 0 .. 10 Hz
  int32_t waveform = 1;    // 0 triangle, 1 sine
  float delay = 16;        // ms: 0 .. 20 (chorus), 0 .. 4 (flanger)
  int32_t phase = 3;       // 0 .. 4: -180, -90, 0, 90, 180 degrees between the sides
};
RChorusParams DefaultFlangerParams();

struct REchoParams {
  float wet_dry_mix = 50;   // 0 .. 100
  float feedback = 50;      // 0 .. 100
  float left_delay = 500;   // 1 .. 2000 ms
  float right_delay = 500;  // 1 .. 2000 ms
  int32_t pan_delay = 0;    // 0 or 1: echoes cross sides
};

struct RGargleParams {
  int32_t rate_hz = 20;    // 1 .. 1000
  int32_t wave_shape = 0;  // 0 triangle, 1 square
};

struct RWavesReverbParams {
  float in_gain = 0;                  // -96 .. 0 dB
  float reverb_mix = 0;               // -96 .. 0 dB
  float reverb_time = 1000;           // 0.001 .. 3000 ms
  float high_freq_rt_ratio = 0.001f;  // 0.001 .. 0.999
};

struct RCompressorParams {
  float gain = 0;         // -60 .. 60 dB
  float attack = 10;      // 0.01 .. 500 ms
  float release = 200;    // 50 .. 3000 ms
  float threshold = -20;  // -60 .. 0 dB
  float ratio = 3;        // 1 .. 100
  float predelay = 4;     // 0 .. 4 ms
};

struct RParamEqParams {
  float center = 8000;   // 80 .. 16000 Hz
  float bandwidth = 12;  // 1 .. 36 semitones
  float gain = 0;        // -15 .. 15 dB
};

class CSoundEffect {
 public:
  explicit CSoundEffect(EEffectClass kind) : kind_(kind) {}
  virtual ~CSoundEffect() = default;
  EEffectClass Kind() const { return kind_; }
  // Processes interleaved stereo frames in place.
  virtual void Process(float* lr, int frames) = 0;
  // The longest stretch of silence the effect can put between a sound and its
  // echo, in frames: a tail counts as over only after a longer silence.
  virtual int32_t LongestGap() const { return 0; }
  // Each setter refuses (false) a set with a value out of range, or one meant
  // for another class of effect.
  virtual bool SetChorus(const RChorusParams&) { return false; }
  virtual bool SetEcho(const REchoParams&) { return false; }
  virtual bool SetGargle(const RGargleParams&) { return false; }
  virtual bool SetWavesReverb(const RWavesReverbParams&) { return false; }
  virtual bool SetCompressor(const RCompressorParams&) { return false; }
  virtual bool SetParamEq(const RParamEqParams&) { return false; }

 private:
  EEffectClass kind_;
};

// A new effect of the class with its default parameters.
std::unique_ptr<CSoundEffect> MakeSoundEffect(EEffectClass kind, int rate);

// True for the classes whose parameter set clears the effect's memory (and
// may size it anew): echo and the waves reverb. A fresh effect given the new
// parameters is then exactly the old one after the set.
bool EffectClearsOnSet(EEffectClass kind);

// The chain that the effect bits ask for, in the fixed chain order (bit 64
// gives two equalizers, one before the reverb and one after the compressor);
// bits above 256 are ignored.
std::vector<EEffectClass> EffectChainForBits(int32_t bits);
