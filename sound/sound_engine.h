// The sound engine: a table of sound samples indexed by sample id, each with
// its own audio path in the mixer (kinds 0-2), and one multimedia-file player
// for kind 3. Levels are in hundredths of a decibel, pan -10000 .. 10000,
// times in milliseconds; reals from scripts are rounded half to even.
//
// Every operation that takes a sample id does nothing for an id outside the
// table or a free slot (queries answer false); volume, pan and effects also do
// nothing for kind 3, and the 3D operations act on kind 2 only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/sound_effects.h"

class CStream;
class CAudioPath;
struct RSegment;
struct R3DBuffer;

// Sample kinds, the same numbers as a sound resource's kind.
constexpr int32_t kSampleNormal = 0;
constexpr int32_t kSampleMusic = 1;  // the primary segment: a new one replaces the music
constexpr int32_t kSample3D = 2;
constexpr int32_t kSampleFile = 3;   // played from a file by the multimedia player

struct RSoundSample {
  bool used = false;
  int32_t kind = 0;
  std::shared_ptr<const RSegment> segment;   // kinds 0-2
  std::shared_ptr<CAudioPath> audio_path;    // kinds 0-2
  std::string file_name;                     // kind 3
};

// Starts the engine on the output device; false (after the message "No sound
// device detected. Sounds might not play.") when there is none, and every
// sample made afterwards is kind 3.
bool InitSoundEngine();
// Starts the engine without a device: the mix is only heard through
// RenderSound. For tests and tools.
bool InitSoundEngineOffline();
void ShutdownSoundEngine();
bool SoundEngineRunning();

void SetSoundSearchFolder(const std::string& folder);
int32_t LoadSampleFromFile(const std::string& file, int32_t kind);
// -1 without a running engine and for bytes that cannot be played from memory
// (the caller then plays them from a file).
int32_t LoadSampleFromMemory(const CStream& stream, int32_t kind);
void FreeSample(int32_t id);

void SetMasterVolume(double value);  // Round(value * 11000 - 10000), -10000 .. 1000
void SetMasterTempo(double factor);  // 0.01 .. 100

void PlaySample(int32_t id, bool loop);
void StopSample(int32_t id);
bool IsSamplePlaying(int32_t id);
void StopAllSamples();

void SetSampleVolume(int32_t id, int32_t duration_ms, double value);  // value 0 .. 1
void SetSamplePan(int32_t id, double pan);                            // -1 .. 1
void SetSampleEffects(int32_t id, int32_t bits);
void SetSampleChorus(int32_t id, double wet_dry_mix, double depth, double feedback, double frequency,
                     int32_t waveform, double delay, int32_t phase);
void SetSampleEcho(int32_t id, double wet_dry_mix, double feedback, double left_delay, double right_delay,
                   int32_t pan_delay);
void SetSampleFlanger(int32_t id, double wet_dry_mix, double depth, double feedback, double frequency,
                      int32_t waveform, double delay, int32_t phase);
void SetSampleGargle(int32_t id, int32_t rate_hz, int32_t wave_shape);
void SetSampleReverb(int32_t id, double in_gain, double reverb_mix, double reverb_time, double high_freq_rt_ratio);
void SetSampleCompressor(int32_t id, double gain, double attack, double release, double threshold, double ratio,
                         double predelay);
void SetSampleEqualizer(int32_t id, double center, double bandwidth, double gain);
void SetSample3DPosition(int32_t id, double x, double y, double z);
void SetSample3DVelocity(int32_t id, double x, double y, double z);
void SetSample3DDistance(int32_t id, double minimum, double maximum);
void SetSample3DCone(int32_t id, double x, double y, double z, int32_t inside_angle, int32_t outside_angle,
                     double outside_volume);

// Inspection, for tests and tools.
// Writes (not adds) `frames` stereo frames of the mix; offline engine only.
void RenderSound(float* out, int frames);
int32_t GetSampleCount();
const RSoundSample* GetSample(int32_t id);  // null for ids outside the table
int32_t GetSampleVolume(int32_t id);        // hundredths of a decibel; 0 without a path
int32_t GetSamplePan(int32_t id);
std::vector<EEffectClass> GetSampleEffectChain(int32_t id);
const R3DBuffer* GetSample3DBuffer(int32_t id);
int32_t GetMasterVolume();
float GetMasterTempo();
