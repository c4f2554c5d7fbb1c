/*
 * Keeps the table of sound samples and sends each request either to the mixer or to the platform
 * music player. Slots of kind normal, music or 3D get a mixer path that carries a decoded wave or
 * MIDI segment; a slot of kind 3 (kSampleFile) keeps only its file name and plays through one
 * player shared by all such slots. A slot that cannot get or fill a path turns into kind 3.
 * Setters first check that the sample's kind fits and that each value is in range; a refused value
 * leaves the old setting. The device's callback renders in device mode, and RenderSound renders in
 * offline mode.
 */
#include "sound/sound_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rounding.h"
#include "base/stream.h"
#include "platform/audio/audio_device.h"
#include "platform/files/file_ops.h"
#include "platform/desktop/message_box.h"
#include "platform/files/path_translate.h"
#include "sound/sound_midi.h"
#include "sound/sound_mixer.h"
#include "sound/sound_state.h"
#include "sound/sound_wave.h"

namespace {

// The engine's own state stands for the performance: none without a device.
bool HasPerformance() { return g_sound.engine == ESoundEngine::Device || g_sound.engine == ESoundEngine::Offline; }

// NaN and both infinities fail, so a non-finite 3D coordinate or distance is refused.
bool Finite(double v) { return std::isfinite(v); }

// The device's callback, which renders straight into the device's buffer; the user pointer is not
// used.
void MixIntoDevice(void*, float* out, int frames) { g_sound.mixer.Render(out, frames); }

// Null for a negative id, an id past the end, or a freed slot; freed slots stay in the vector so
// that ids of other samples do not shift.
RSoundSample* UsedSample(int32_t id) {
  if (id < 0 || id >= int32_t(g_sound.samples.size()) || !g_sound.samples[size_t(id)].used) return nullptr;
  return &g_sound.samples[size_t(id)];
}

// A used sample of kind 0-2 (with its path), else null.
RSoundSample* PathSample(int32_t id) {
  RSoundSample* s = UsedSample(id);
  return s && s->kind != kSampleFile && s->audio_path ? s : nullptr;
}

// Narrows PathSample to 3D slots, so the 3D setters and getter ignore normal and music samples.
RSoundSample* Sample3D(int32_t id) {
  RSoundSample* s = PathSample(id);
  return s && s->kind == kSample3D ? s : nullptr;
}

// Removes the path from the mixer before dropping it; on a slot with no path only the two resets
// happen.
void DropPath(RSoundSample& s) {
  if (s.audio_path) g_sound.mixer.RemovePath(s.audio_path);
  s.audio_path.reset();
  s.segment.reset();
}

// Reuses the first free slot, else appends one; with slots 0 and 2 used and 1 free, the result is
// 1.
int32_t NewSample(int32_t kind) {
  size_t slot = 0;
  while (slot < g_sound.samples.size() && g_sound.samples[slot].used) ++slot;
  if (slot == g_sound.samples.size()) g_sound.samples.emplace_back();
  // Without a performance (engine Off or NoDevice), every new sample is played by file name.
  if (!HasPerformance()) kind = kSampleFile;
  RSoundSample& s = g_sound.samples[slot];
  s.used = true;
  s.kind = kind;
  // Clears any path or segment still held by a reused slot.
  DropPath(s);
  if (kind == kSampleNormal || kind == kSampleMusic || kind == kSample3D)
    s.audio_path = g_sound.mixer.NewPath(kind == kSample3D);
  else
    s.kind = kSampleFile;
  return int32_t(slot);
}

// Decodes the bytes into a segment: a wave or a MIDI song; null for other
// data.
std::shared_ptr<const RSegment> DecodeSegment(const uint8_t* data, size_t size) {
  // The wave is tried first; MIDI is tried only when the bytes look like MIDI, and the segment is
  // thrown away if both fail.
  auto segment = std::make_shared<RSegment>();
  if (DecodeWaveChecked(data, size, segment->pcm)) return segment;
  if (LooksLikeMidi(data, size) && ParseMidiFile(data, size, segment->song)) {
    segment->midi = true;
    return segment;
  }
  return nullptr;
}

// Makes a slot for the bytes; a slot of kind 0-2 that cannot take them
// becomes kind 3.
int32_t NewSampleWith(int32_t kind, const uint8_t* data, size_t size) {
  std::shared_ptr<const RSegment> segment;
  // Decoding happens only where NewSample will keep kind 0-2; otherwise the slot comes back as
  // kind 3 and the early return below is taken.
  if (HasPerformance() && kind >= kSampleNormal && kind <= kSample3D) segment = DecodeSegment(data, size);
  int32_t id = NewSample(kind);
  RSoundSample& s = g_sound.samples[size_t(id)];
  if (s.kind == kSampleFile) return id;
  // A MIDI song cannot play without the synth, so the slot falls back to kind 3 when the synth
  // cannot be made.
  if (segment && segment->midi && !g_sound.mixer.EnsureSynth()) segment.reset();
  s.segment = segment;
  if (s.audio_path) s.audio_path->segment = segment;
  // Bytes that decode to nothing leave a kind-3 slot with no path.
  if (!segment) {
    DropPath(s);
    s.kind = kSampleFile;
  }
  return id;
}

// A relative name is tried in the search folder first. For example, folder "snd" and file "a.wav"
// give "snd/a.wav" if it exists, else "a.wav". A name starting with '/' is never joined to the
// folder.
std::string ResolveFile(const std::string& file) {
  std::string native = platform::NativePath(file);
  if (!g_sound.search_folder.empty() && !native.empty() && native[0] != '/') {
    std::string in_folder = platform::NativePath(g_sound.search_folder + "/" + file);
    if (platform::PathExists(in_folder)) return in_folder;
  }
  return native;
}

bool StartEngine(bool with_device) {
  // A restart releases the old run's samples and device before anything new is opened.
  if (g_sound.engine != ESoundEngine::Off) ShutdownSoundEngine();
  g_sound.samples.clear();
  g_sound.player_file.clear();
  if (!with_device) {
    g_sound.engine = ESoundEngine::Offline;
    return true;
  }
  // The device's thread renders from its first callback on.
  g_sound.mixer.SetRenderThread(true);
  // On failure the engine is NoDevice, so HasPerformance is false and every later sample becomes
  // kind 3.
  if (!platform::OpenAudioOutput(MixIntoDevice, nullptr)) {
    g_sound.mixer.SetRenderThread(false);
    g_sound.engine = ESoundEngine::NoDevice;
    platform::ShowPlainMessage("", "No sound device detected. Sounds might not play.");
    return false;
  }
  g_sound.engine = ESoundEngine::Device;
  return true;
}

// Sets the first effect of the class in the sample's chain; a refused set
// leaves the old values.
void SetEffect(int32_t id, EEffectClass kind, const REffectParams& params) {
  RSoundSample* s = PathSample(id);
  if (s) g_sound.mixer.SetEffectParams(*s->audio_path, kind, params);
}

}  // namespace

bool InitSoundEngine() { return StartEngine(true); }

bool InitSoundEngineOffline() { return StartEngine(false); }

static void FreeAllSamples();

void ShutdownSoundEngine() {
  if (g_sound.engine == ESoundEngine::Off) return;
  // Each sample is stopped and its path removed from the mixer while the device may still be open.
  FreeAllSamples();
  // The device goes first: once its callback has stopped, the mixer's
  // render side is this thread's to empty.
  if (g_sound.engine == ESoundEngine::Device) platform::CloseAudioOutput();
  g_sound.mixer.SetRenderThread(false);
  g_sound.mixer.Reset();
  g_sound.video_path.reset();
  g_sound.player_file.clear();
  g_sound.search_folder.clear();
  g_sound.engine = ESoundEngine::Off;
}

bool SoundEngineRunning() { return HasPerformance(); }

void SetSoundSearchFolder(const std::string& folder) {
  // The folder is kept only while a performance runs; shutdown clears it.
  if (HasPerformance()) g_sound.search_folder = folder;
}

int32_t LoadSampleFromFile(const std::string& file, int32_t kind) {
  std::string path = ResolveFile(file);
  if (!platform::PathExists(path)) return -1;
  std::vector<uint8_t> bytes;
  // Bytes are read only when they can be decoded; otherwise the empty buffer yields a kind-3 slot.
  if (HasPerformance() && kind >= kSampleNormal && kind <= kSample3D) platform::ReadWholeFile(path, bytes);
  int32_t id = NewSampleWith(kind, bytes.data(), bytes.size());
  RSoundSample& s = g_sound.samples[size_t(id)];
  // The unresolved name is stored and resolved again at play time.
  if (s.kind == kSampleFile) s.file_name = file;
  return id;
}

int32_t LoadSampleFromMemory(const CStream& stream, int32_t kind) {
  if (!HasPerformance()) return -1;
  // Memory has no file name to fall back on, so a slot that ends as kind 3 is freed and -1
  // returned.
  int32_t id = NewSampleWith(kind, stream.Data(), stream.Size());
  if (g_sound.samples[size_t(id)].kind == kSampleFile) {
    FreeSample(id);
    return -1;
  }
  return id;
}

void FreeSample(int32_t id) {
  RSoundSample* s = UsedSample(id);
  if (!s) return;
  // Stopping comes first so that the player or path is silent before the path goes; the slot stays
  // in the vector for reuse.
  StopSample(id);
  DropPath(*s);
  s->used = false;
}

static void FreeAllSamples() {
  for (int32_t id = 0; id < int32_t(g_sound.samples.size()); ++id) FreeSample(id);
  // Emptying the vector makes ids start again from 0 on the next run.
  g_sound.samples.clear();
}

void SetMasterVolume(double value) {
  if (!HasPerformance()) return;
  // Maps 0..1 to -10000..1000: 0 gives -10000, 0.5 gives -4500 and 1 gives 1000; anything beyond
  // is clamped.
  int32_t v = std::clamp(RoundToInt32Clamped(value * 11000 - 10000), -10000, 1000);
  g_sound.mixer.SetMasterVolume(v);
}

void SetMasterTempo(double factor) {
  if (!HasPerformance()) return;
  float f = float(factor);
  // NaN fails this test and becomes 0.01; the accepted range is 0.01..100.
  if (!(f >= 0.01f)) f = 0.01f;
  if (f > 100) f = 100;
  g_sound.mixer.SetMasterTempo(f);
}

void PlaySample(int32_t id, bool loop) {
  RSoundSample* s = UsedSample(id);
  if (!s) return;
  if (s->kind != kSampleFile) {
    if (!s->audio_path) return;
    g_sound.mixer.Play(*s->audio_path, loop, s->kind == kSampleMusic);
    return;
  }
  // A name longer than 126 characters is refused with a message.
  if (s->file_name.size() > 126) {
    platform::ShowPlainMessage("", "Music file name too long for player.");
    return;
  }
  // The file is found where loading found it: in the search folder first.
  const std::string path = ResolveFile(s->file_name);
  if (!platform::PathExists(path)) return;
  // One player serves every kind-3 sample: starting one stops the other.
  if (platform::MusicIsPlaying()) platform::MusicStop();
  // Records which name the player holds, so Stop and IsPlaying act only for samples with that
  // name; two samples with the same name share this state.
  g_sound.player_file = s->file_name;
  if (platform::MusicOpen(path)) platform::MusicPlay(loop);
}

void StopSample(int32_t id) {
  RSoundSample* s = UsedSample(id);
  if (!s) return;
  if (s->kind != kSampleFile) {
    if (!s->audio_path) return;
    g_sound.mixer.Stop(*s->audio_path);
    return;
  }
  if (g_sound.player_file == s->file_name && platform::MusicIsPlaying()) platform::MusicStop();
}

bool IsSamplePlaying(int32_t id) {
  RSoundSample* s = UsedSample(id);
  if (!s) return false;
  if (s->kind != kSampleFile) {
    if (!s->audio_path) return false;
    return g_sound.mixer.IsPlaying(*s->audio_path);
  }
  return g_sound.player_file == s->file_name && platform::MusicIsPlaying();
}

void StopAllSamples() {
  for (int32_t id = 0; id < int32_t(g_sound.samples.size()); ++id) StopSample(id);
}

void SetSampleVolume(int32_t id, int32_t duration_ms, double value) {
  RSoundSample* s = PathSample(id);
  if (!s) return;
  // Widened before the offset: a huge value rounds to the int32 limit.
  const int64_t mb = int64_t(RoundToInt32Clamped(value * 9600)) - 9600;
  // 1 gives 0 and 0.5 gives -4800; a value above 1 or below 0 is refused.
  if (mb < -9600 || mb > 0) return;  // outside the path's range: refused
  // A negative duration counts as 0.
  g_sound.mixer.SetVolume(*s->audio_path, int32_t(mb), std::max(duration_ms, 0));
}

void SetSamplePan(int32_t id, double pan) {
  RSoundSample* s = PathSample(id);
  if (!s || s->audio_path->three_d) return;  // a 3D buffer has no pan
  // Maps -1..1 to -10000..10000 (0.25 gives 2500); values outside are refused.
  int32_t p = RoundToInt32Clamped(pan * 10000);
  if (p < -10000 || p > 10000) return;
  g_sound.mixer.SetPan(*s->audio_path, p);
}

void SetSampleEffects(int32_t id, int32_t bits) {
  RSoundSample* s = PathSample(id);
  if (!s) return;
  // Bits 0 empty the chain; non-zero bits that give an empty chain leave the old chain in place.
  if (bits == 0) {
    g_sound.mixer.SetChain(*s->audio_path, {});
    return;
  }
  std::vector<EEffectClass> chain = EffectChainForBits(bits);
  if (!chain.empty()) g_sound.mixer.SetChain(*s->audio_path, chain);
}

void SetSampleChorus(int32_t id, double wet_dry_mix, double depth, double feedback, double frequency,
                     int32_t waveform, double delay, int32_t phase) {
  // Aggregate order follows the struct's fields, so the arguments must stay in this order; range
  // checks happen in the effect's setter.
  RChorusParams p{float(wet_dry_mix), float(depth), float(feedback), float(frequency), waveform, float(delay), phase};
  SetEffect(id, EEffectClass::Chorus, p);
}

void SetSampleFlanger(int32_t id, double wet_dry_mix, double depth, double feedback, double frequency,
                      int32_t waveform, double delay, int32_t phase) {
  RChorusParams p{float(wet_dry_mix), float(depth), float(feedback), float(frequency), waveform, float(delay), phase};
  // The flanger uses the chorus struct, but its delay range is 0..4 ms.
  SetEffect(id, EEffectClass::Flanger, p);
}

void SetSampleEcho(int32_t id, double wet_dry_mix, double feedback, double left_delay, double right_delay,
                   int32_t pan_delay) {
  REchoParams p{float(wet_dry_mix), float(feedback), float(left_delay), float(right_delay), pan_delay};
  // An echo set clears the effect's memory, so a tail that is still sounding is cut.
  SetEffect(id, EEffectClass::Echo, p);
}

void SetSampleGargle(int32_t id, int32_t rate_hz, int32_t wave_shape) {
  RGargleParams p{rate_hz, wave_shape};
  SetEffect(id, EEffectClass::Gargle, p);
}

void SetSampleReverb(int32_t id, double in_gain, double reverb_mix, double reverb_time, double high_freq_rt_ratio) {
  RWavesReverbParams p{float(in_gain), float(reverb_mix), float(reverb_time), float(high_freq_rt_ratio)};
  SetEffect(id, EEffectClass::WavesReverb, p);
}

void SetSampleCompressor(int32_t id, double gain, double attack, double release, double threshold, double ratio,
                         double predelay) {
  RCompressorParams p{float(gain), float(attack), float(release), float(threshold), float(ratio), float(predelay)};
  SetEffect(id, EEffectClass::Compressor, p);
}

void SetSampleEqualizer(int32_t id, double center, double bandwidth, double gain) {
  RParamEqParams p{float(center), float(bandwidth), float(gain)};
  // The first equalizer of the chain.
  SetEffect(id, EEffectClass::ParamEq, p);
}

void SetSample3DPosition(int32_t id, double x, double y, double z) {
  RSoundSample* s = Sample3D(id);
  // One non-finite coordinate refuses the whole position; values are rounded to float precision
  // though stored as double.
  if (!s || !Finite(x) || !Finite(y) || !Finite(z)) return;
  double* p = s->audio_path->buffer3d.position;
  p[0] = float(x), p[1] = float(y), p[2] = float(z);
  // Each change is sent to the mixer at once.
  g_sound.mixer.Send3D(*s->audio_path);
}

void SetSample3DVelocity(int32_t id, double x, double y, double z) {
  RSoundSample* s = Sample3D(id);
  if (!s || !Finite(x) || !Finite(y) || !Finite(z)) return;
  double* v = s->audio_path->buffer3d.velocity;
  v[0] = float(x), v[1] = float(y), v[2] = float(z);
  g_sound.mixer.Send3D(*s->audio_path);
}

void SetSample3DDistance(int32_t id, double minimum, double maximum) {
  RSoundSample* s = Sample3D(id);
  if (!s) return;
  R3DBuffer& b = s->audio_path->buffer3d;
  // A negative or minus-infinite minimum becomes 0; NaN leaves the old value. Minimum and maximum
  // are not checked against each other.
  if (minimum < 0) minimum = 0;
  if (Finite(minimum)) b.min_distance = float(minimum);
  if (Finite(maximum) && maximum >= 0) b.max_distance = float(maximum);
  g_sound.mixer.Send3D(*s->audio_path);
}

void SetSample3DCone(int32_t id, double x, double y, double z, int32_t inside_angle, int32_t outside_angle,
                     double outside_volume) {
  RSoundSample* s = Sample3D(id);
  if (!s) return;
  R3DBuffer& b = s->audio_path->buffer3d;
  // Three separate settings, each refused on its own when out of range.
  if (Finite(x) && Finite(y) && Finite(z)) {
    b.cone_orientation[0] = float(x), b.cone_orientation[1] = float(y), b.cone_orientation[2] = float(z);
  }
  // For example, 90 and 180 are accepted, while 200 and 100 are refused.
  if (inside_angle >= 0 && outside_angle <= 360 && inside_angle <= outside_angle) {
    b.cone_inside = inside_angle;
    b.cone_outside = outside_angle;
  }
  // Maps 0..1 to -10000..0 (0.5 gives -5000); values outside are refused.
  int32_t volume = RoundToInt32Clamped(outside_volume * 10000 - 10000);
  if (volume >= -10000 && volume <= 0) b.cone_outside_volume = volume;
  g_sound.mixer.Send3D(*s->audio_path);
}

void RenderSound(float* out, int frames) {
  if (frames <= 0) return;
  // The buffer is always zeroed; only the offline engine mixes into it, so with a device this
  // gives silence.
  std::fill(out, out + 2 * size_t(frames), 0.0f);
  if (g_sound.engine == ESoundEngine::Offline) g_sound.mixer.Render(out, frames);
}

int32_t GetSampleCount() { return int32_t(g_sound.samples.size()); }

// Unlike UsedSample, this also returns freed slots; callers must check used.
const RSoundSample* GetSample(int32_t id) {
  if (id < 0 || id >= int32_t(g_sound.samples.size())) return nullptr;
  return &g_sound.samples[size_t(id)];
}

// Samples without a path read as 0, like these other getters, which return 0, empty or null.
int32_t GetSampleVolume(int32_t id) {
  RSoundSample* s = PathSample(id);
  return s ? s->audio_path->volume : 0;
}

int32_t GetSamplePan(int32_t id) {
  RSoundSample* s = PathSample(id);
  return s ? s->audio_path->pan : 0;
}

std::vector<EEffectClass> GetSampleEffectChain(int32_t id) {
  RSoundSample* s = PathSample(id);
  return s ? s->audio_path->chain : std::vector<EEffectClass>{};
}

const R3DBuffer* GetSample3DBuffer(int32_t id) {
  RSoundSample* s = Sample3D(id);
  return s ? &s->audio_path->buffer3d : nullptr;
}

int32_t GetMasterVolume() { return g_sound.mixer.MasterVolume(); }

float GetMasterTempo() { return g_sound.mixer.MasterTempo(); }
