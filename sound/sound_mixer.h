// The float mixer behind the sound engine. Every sample has its own audio
// path (a bus): its voices are summed, brought to the path's volume (with
// fades), run through the path's effect chain, panned or placed in 3D, and
// added to the output at the master volume. A path keeps running its chain
// after its last voice ends until the effects' tail has died away.
//
// Threading: two sides and no lock. The game side (every public member but
// Render) may allocate and free; it hands each change to the render side as
// a command through a fixed ring. The render side (Render, on the audio
// thread, or on the game thread itself when there is no device) applies the
// commands at the start of each call and mixes; it never allocates, frees,
// locks or makes a system call. Whatever it lets go of (a removed path, a
// replaced chain or effect) goes back through a second ring, and the game
// side frees it on its next call. Answers the game side needs at once (is a
// path playing?) come from what it sent and what the render side publishes.
//
// A full command ring: when the render side runs on its own thread, the
// game side waits for it to make room (the render side is never held up);
// otherwise the game side applies the waiting commands itself. No command
// is ever dropped.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/audio/audio_device.h"
#include "sound/sound_effects.h"
#include "sound/sound_midi.h"
#include "sound/spsc_ring.h"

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
  const RSegment* segment = nullptr;  // owned by the path (CAudioPath::segment)
  bool loop = false;
  int64_t frame = 0;       // next wave frame
  double time = 0;         // song position in seconds
  size_t next_event = 0;   // next song event
  int group = -1;          // synth output of a song voice
};

// A parameter set for one effect of a chain.
using REffectParams = std::variant<RChorusParams, REchoParams, RGargleParams, RWavesReverbParams,
                                   RCompressorParams, RParamEqParams>;

class CAudioPath {
 public:
  // Overlapping plays of one sample sound together up to this many; a
  // further play takes the place of the oldest.
  static constexpr int kMaxVoices = 32;

  explicit CAudioPath(bool is_3d) : three_d(is_3d) {}
  ~CAudioPath();
  const bool three_d;
  // The game side's record of what it set, for its queries.
  int32_t volume = 0;  // hundredths of a decibel, -9600 .. 0: the level a fade ends at
  int32_t pan = 0;     // -10000 .. 10000
  R3DBuffer buffer3d;
  std::vector<EEffectClass> chain;
  std::shared_ptr<const RSegment> segment;  // what the path plays; kept until the path is freed

 private:
  friend class CSoundMixer;
  using REffects = std::vector<std::unique_ptr<CSoundEffect>>;

  // Game side: the last play or stop sent, for IsPlaying before it arrives.
  uint64_t sent_seq_ = 0;
  bool sent_play_ = false;
  // Published by the render side.
  std::atomic<uint64_t> applied_seq_{0};
  std::atomic<int32_t> playing_{0};

  // Render side only.
  CAudioPath* prev_ = nullptr;  // the render side's list of paths
  CAudioPath* next_ = nullptr;
  bool listed_ = false;
  std::array<RVoice, kMaxVoices> voices_;
  int voice_count_ = 0;
  int lingering_ = 0;  // synth outputs still releasing notes of ended voices
  REffects* effects_ = nullptr;
  int32_t render_pan_ = 0;
  R3DBuffer render_3d_;
  double gain_ = 1;       // current linear gain of the volume
  double gain_step_ = 1;  // multiplier per frame while fading
  int32_t target_volume_ = 0;
  int64_t fade_left_ = 0;
  bool tail_ = false;
  int64_t silent_frames_ = 0;
  int64_t tail_frames_ = 0;
};

class CSoundMixer {
 public:
  CSoundMixer();
  ~CSoundMixer();
  CSoundMixer(const CSoundMixer&) = delete;
  CSoundMixer& operator=(const CSoundMixer&) = delete;

  // --- game side ---
  // Whether Render runs on another thread (a device's) from now on. Only
  // while nothing renders.
  void SetRenderThread(bool separate) { separate_render_ = separate; }
  std::shared_ptr<CAudioPath> NewPath(bool three_d);
  void RemovePath(const std::shared_ptr<CAudioPath>& path);
  // Drops every path and voice and closes the synthesiser. Only while
  // nothing renders.
  void Reset();

  // Plays the path's segment. A primary play first stops whatever primary
  // segment sounds.
  void Play(CAudioPath& path, bool loop, bool primary);
  void Stop(CAudioPath& path);
  bool IsPlaying(const CAudioPath& path);
  // Moves the path's volume to `millibels` over `duration_ms` (0: at once).
  void SetVolume(CAudioPath& path, int32_t millibels, int32_t duration_ms);
  void SetPan(CAudioPath& path, int32_t pan);
  // Sends the path's buffer3d as it now stands.
  void Send3D(CAudioPath& path);
  // A new chain of fresh effects (none for an empty list).
  void SetChain(CAudioPath& path, const std::vector<EEffectClass>& kinds);
  // Sets the first effect of the params' class (chorus params: of `kind`) in
  // the chain; out-of-range values are refused and the old ones stay.
  void SetEffectParams(CAudioPath& path, EEffectClass kind, const REffectParams& params);
  void SetMasterVolume(int32_t millibels);
  int32_t MasterVolume() const { return master_volume_; }
  void SetMasterTempo(float factor);
  float MasterTempo() const { return tempo_; }
  // Opens the MIDI synthesiser on first use; false when there is none.
  bool EnsureSynth();

  // --- render side ---
  // Applies the commands sent so far, then adds `frames` stereo frames of
  // the mix into `out`.
  void Render(float* out, int frames);

  static constexpr size_t kCommandSlots = 2048;

 private:
  static constexpr int kBlock = 64;
  // Frames a path's chain runs over in one call when nothing can change
  // between blocks: fewer, longer calls keep the effects' state and memory
  // from being fetched anew every block.
  static constexpr int kSpan = 16 * kBlock;
  // Songs sound on synth outputs ("groups"), kGroups to a synthesiser; more
  // synthesisers are opened while every output has a song, up to kMaxSynths
  // (a bound on memory only: far more songs than a game plays at once).
  static constexpr int kGroups = 8;
  static constexpr int kMaxSynths = 32;

  enum class EOp : uint8_t { AddPath, RemovePath, Play, Stop, Volume, Pan, Place3D, Chain, Params, Replace,
                             MasterVolume, MasterTempo, AddSynth };
  struct RCommand {
    EOp op = EOp::Play;
    CAudioPath* path = nullptr;
    uint64_t seq = 0;
    int32_t value = 0;  // millibels, pan, effect index
    int32_t duration_ms = 0;
    bool loop = false;
    float tempo = 1;
    void* object = nullptr;  // a chain, an effect or a synthesiser handed over
    REffectParams params;
    R3DBuffer buffer3d;
  };
  enum class EGarbage : uint8_t { Path, Chain, Effect };
  struct RGarbage {
    EGarbage kind = EGarbage::Path;
    void* object = nullptr;
  };

  // Game side.
  void Send(RCommand command);
  void Send(EOp op, CAudioPath* path, int32_t value = 0, int32_t duration_ms = 0);
  void SendPlayState(CAudioPath& path, EOp op, bool loop);
  void CollectGarbage();
  void ApplyCommands();  // game side only when nothing else renders
  bool OpenSynth();
  bool WantsAnotherSynth() const;

  // Render side.
  bool Apply(const RCommand& c);
  void Throw(EGarbage kind, void* object) { garbage_.Push({kind, object}); }
  void Link(CAudioPath& path);
  void Unlink(CAudioPath& path);
  void StartVoice(CAudioPath& path, bool loop);
  void StopVoices(CAudioPath& path);
  void RemoveVoice(CAudioPath& path, int index);
  void FadeTo(CAudioPath& path, int32_t millibels, int32_t duration_ms);
  static bool Sounding(const CAudioPath& path);
  static bool WavesLast(const CAudioPath& path, int frames);
  void RenderPath(CAudioPath& path, float* out, int frames);
  void RenderBlock(float* out, int frames);
  void RenderSpan(float* out, int frames);
  void RunSongs(int frames);
  void MixVoices(CAudioPath& path, float* bus, int frames);
  void ApplyVolume(CAudioPath& path, float* bus, int frames);
  void RunTail(CAudioPath& path, const float* bus, int frames);
  void PlaceAndAdd(const CAudioPath& path, const float* bus, float* out, int frames);
  void Publish();
  int TakeGroup();
  void ReleaseGroup(CAudioPath& path, RVoice& voice);
  void FreeLingering(CAudioPath& path);
  void SilenceGroup(int group);
  int GroupCount() const { return synth_count_ * kGroups; }
  // Sends a message to channel m (0 .. 15) of a group's synthesiser.
  void SendToGroup(int group, int m, uint8_t status, uint8_t data1, uint8_t data2);

  CSpscRing<RCommand, kCommandSlots> commands_;
  // Each command lets go of at most one object, and the game side empties
  // this ring before every command it sends: it can never fill.
  CSpscRing<RGarbage, 2 * kCommandSlots> garbage_;
  bool separate_render_ = false;

  // Game side.
  // Every path made and not yet let go by the render side: a path lives on
  // while the render side may still hold it, whoever else drops it.
  std::vector<std::shared_ptr<CAudioPath>> paths_;
  CAudioPath* primary_ = nullptr;
  int32_t master_volume_ = 0;
  float tempo_ = 1;
  std::vector<platform::CMidiSynth*> synths_;  // every synthesiser opened, in group order
  uint64_t midi_plays_sent_ = 0;

  // Render side; the tables are sized for kMaxSynths when the first
  // synthesiser opens and never move again.
  CAudioPath* first_ = nullptr;
  int32_t render_master_volume_ = 0;
  float render_tempo_ = 1;
  int synth_count_ = 0;
  std::array<platform::CMidiSynth*, kMaxSynths> render_synths_{};
  std::vector<CAudioPath*> group_owner_;
  std::vector<uint8_t> group_lingering_;
  std::vector<uint64_t> group_used_at_;
  std::vector<std::array<float, kBlock>> group_buf_;  // left and right of each group
  uint64_t clock_ = 0;  // blocks rendered
  bool synth_busy_ = false;
  // Published by the render side.
  std::atomic<int> groups_owned_{0};
  std::atomic<uint64_t> midi_plays_applied_{0};
};
