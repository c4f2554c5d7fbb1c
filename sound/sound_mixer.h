// The float mixer behind the sound engine. Every sample has its own audio
// path (a bus): its voices are summed, brought to the path's volume (with
// fades), run through the path's effect chain, panned or placed in 3D, and
// added to the output at the master volume. A path keeps running its chain
// after its last voice ends until the effects' tail has died away.
//
// Threading: the audio thread calls Render, which takes `mutex`; every other
// member is called from the UI thread with `mutex` held.
#pragma once

#include <cstdint>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_device.h"
#include "sound/sound_effects.h"
#include "sound/sound_midi.h"

namespace platform {
class CMidiSynth;
}

// What a sample plays: decoded wave frames or a MIDI song.
struct RSegment {
  bool midi = false;
  platform::RPcmSound pcm;
  RMidiSong song;
};

// The 3D buffer of a 3D path; the listener stands at the origin looking
// along +z with +x to its right.
struct R3DBuffer {
  double position[3] = {0, 0, 0};
  double velocity[3] = {0, 0, 0};
  double min_distance = 1;
  double max_distance = 1e9;
  double cone_orientation[3] = {0, 0, 1};
  int32_t cone_inside = 360;
  int32_t cone_outside = 360;
  int32_t cone_outside_volume = 0;  // hundredths of a decibel
};

struct RVoice {
  std::shared_ptr<const RSegment> segment;
  bool loop = false;
  int64_t frame = 0;       // next wave frame
  double time = 0;         // song position in seconds
  size_t next_event = 0;   // next song event
  int group = -1;          // synth output of a song voice
};

class CAudioPath {
 public:
  explicit CAudioPath(bool is_3d) : three_d(is_3d) {}
  const bool three_d;
  int32_t volume = 0;  // hundredths of a decibel, -9600 .. 0: the level a fade ends at
  int32_t pan = 0;     // -10000 .. 10000
  std::vector<std::unique_ptr<CSoundEffect>> effects;
  R3DBuffer buffer3d;

 private:
  friend class CSoundMixer;
  std::vector<RVoice> voices;
  std::vector<int> lingering_groups;  // synth outputs still releasing notes of ended voices
  double gain = 1;                    // current linear gain of the volume
  double gain_step = 1;               // multiplier per frame while fading
  int64_t fade_left = 0;
  bool tail = false;
  int64_t silent_frames = 0;
  int64_t tail_frames = 0;
};

class CSoundMixer {
 public:
  CSoundMixer();
  ~CSoundMixer();
  std::mutex mutex;

  std::shared_ptr<CAudioPath> NewPath(bool three_d);
  void RemovePath(const std::shared_ptr<CAudioPath>& path);
  // Drops every path and voice and closes the synthesiser.
  void Reset();

  // A primary play first stops whatever primary segment sounds.
  void Play(CAudioPath& path, std::shared_ptr<const RSegment> segment, bool loop, bool primary);
  void Stop(CAudioPath& path);
  bool IsPlaying(const CAudioPath& path) const;
  // Moves the path's volume to `millibels` over `duration_ms` (0: at once).
  void SetVolume(CAudioPath& path, int32_t millibels, int32_t duration_ms);
  void SetMasterVolume(int32_t millibels) { master_volume_ = millibels; }
  int32_t MasterVolume() const { return master_volume_; }
  void SetMasterTempo(float factor) { tempo_ = factor; }
  float MasterTempo() const { return tempo_; }
  // Opens the MIDI synthesiser on first use; false when there is none.
  bool EnsureSynth();

  // Adds `frames` stereo frames of the mix into `out` (takes the lock).
  void Render(float* out, int frames);

 private:
  static constexpr int kBlock = 64;
  // Songs sound on synth outputs ("groups"), kGroups to a synthesiser; more
  // synthesisers are opened while every output has a song, up to kMaxSynths
  // (a bound on memory only: far more songs than a game plays at once).
  static constexpr int kGroups = 8;
  static constexpr int kMaxSynths = 32;
  void RenderBlock(float* out, int frames);
  void RunSongs(int frames);
  bool MixVoices(CAudioPath& path, float* bus, int frames);
  void ApplyVolume(CAudioPath& path, float* bus, int frames);
  void PlaceAndAdd(const CAudioPath& path, const float* bus, float* out, int frames);
  int TakeGroup();
  void ReleaseGroup(CAudioPath& path, RVoice& voice);
  void SilenceGroup(int group);
  bool AddSynth();
  int GroupCount() const { return int(group_owner_.size()); }
  // Sends a message to channel m (0 .. 15) of a group's synthesiser.
  void SendToGroup(int group, int m, uint8_t status, uint8_t data1, uint8_t data2);

  std::vector<std::shared_ptr<CAudioPath>> paths_;
  CAudioPath* primary_ = nullptr;
  int32_t master_volume_ = 0;
  float tempo_ = 1;
  std::vector<platform::CMidiSynth*> synths_;
  std::vector<CAudioPath*> group_owner_;
  std::vector<uint64_t> group_used_at_;
  uint64_t clock_ = 0;  // blocks rendered
  std::vector<std::array<float, kBlock>> group_buf_;  // left and right of each group
  bool synth_busy_ = false;
};
