#include "sound/sound_mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio/midi_synth.h"

namespace {

constexpr int kRate = platform::kAudioRate;
constexpr double kSilence = 1e-5;           // -100 dB
constexpr int64_t kLongestTail = 60 * kRate;  // bound for effects that never die away

double MillibelsToGain(double mb) { return std::pow(10.0, mb / 2000.0); }

bool SetParams(CSoundEffect& e, const RChorusParams& p) { return e.SetChorus(p); }
bool SetParams(CSoundEffect& e, const REchoParams& p) { return e.SetEcho(p); }
bool SetParams(CSoundEffect& e, const RGargleParams& p) { return e.SetGargle(p); }
bool SetParams(CSoundEffect& e, const RWavesReverbParams& p) { return e.SetWavesReverb(p); }
bool SetParams(CSoundEffect& e, const RCompressorParams& p) { return e.SetCompressor(p); }
bool SetParams(CSoundEffect& e, const RParamEqParams& p) { return e.SetParamEq(p); }

// Adds `frames` frames of the sound from frame `first` to the bus; a mono
// sound goes to both sides.
void AddFrames(const platform::RPcmSound& pcm, size_t first, float* bus, int frames) {
  const float* f = pcm.samples.data() + first * size_t(pcm.channels);
  if (pcm.channels == 1) {
    for (int i = 0; i < frames; ++i) bus[2 * i] += f[i], bus[2 * i + 1] += f[i];
  } else {
    const int ch = pcm.channels;
    for (int i = 0; i < frames; ++i) bus[2 * i] += f[ch * i], bus[2 * i + 1] += f[ch * i + ch - 1];
  }
}

bool ApplyParams(CSoundEffect& e, const REffectParams& params) {
  return std::visit([&](const auto& p) { return SetParams(e, p); }, params);
}

}  // namespace

CAudioPath::~CAudioPath() { delete effects_; }

CSoundMixer::CSoundMixer() = default;

CSoundMixer::~CSoundMixer() { Reset(); }

// --- game side --------------------------------------------------------------

void CSoundMixer::Send(RCommand command) {
  CollectGarbage();
  while (!commands_.Push(command)) {
    if (separate_render_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else ApplyCommands();
    CollectGarbage();
  }
}

void CSoundMixer::Send(EOp op, CAudioPath* path, int32_t value, int32_t duration_ms) {
  RCommand c;
  c.op = op;
  c.path = path;
  c.value = value;
  c.duration_ms = duration_ms;
  Send(c);
}

void CSoundMixer::CollectGarbage() {
  while (const RGarbage* g = garbage_.Front()) {
    switch (g->kind) {
      case EGarbage::Path: {
        auto it = std::find_if(paths_.begin(), paths_.end(),
                               [&](const std::shared_ptr<CAudioPath>& p) { return p.get() == g->object; });
        if (it != paths_.end()) paths_.erase(it);
        break;
      }
      case EGarbage::Chain: delete static_cast<CAudioPath::REffects*>(g->object); break;
      case EGarbage::Effect: delete static_cast<CSoundEffect*>(g->object); break;
    }
    garbage_.Pop();
  }
}

void CSoundMixer::ApplyCommands() {
  while (const RCommand* c = commands_.Front()) {
    if (!Apply(*c)) break;
    commands_.Pop();
  }
}

std::shared_ptr<CAudioPath> CSoundMixer::NewPath(bool three_d) {
  auto path = std::make_shared<CAudioPath>(three_d);
  paths_.push_back(path);
  Send(EOp::AddPath, path.get());
  return path;
}

void CSoundMixer::RemovePath(const std::shared_ptr<CAudioPath>& path) {
  if (!path) return;
  if (primary_ == path.get()) primary_ = nullptr;
  Send(EOp::RemovePath, path.get());
}

void CSoundMixer::Reset() {
  ApplyCommands();
  CollectGarbage();
  while (first_) {
    CAudioPath& path = *first_;
    StopVoices(path);
    FreeLingering(path);
    Unlink(path);
  }
  paths_.clear();
  primary_ = nullptr;
  for (platform::CMidiSynth* synth : synths_) platform::MidiSynthClose(synth);
  synths_.clear();
  render_synths_.fill(nullptr);
  synth_count_ = 0;
  group_owner_.clear();
  group_lingering_.clear();
  group_used_at_.clear();
  group_buf_.clear();
  synth_busy_ = false;
  groups_owned_ = 0;
  midi_plays_sent_ = 0;
  midi_plays_applied_ = 0;
  master_volume_ = render_master_volume_ = 0;
  tempo_ = render_tempo_ = 1;
}

void CSoundMixer::SendPlayState(CAudioPath& path, EOp op, bool loop) {
  path.sent_play_ = op == EOp::Play;
  RCommand c;
  c.op = op;
  c.path = &path;
  c.seq = ++path.sent_seq_;
  c.loop = loop;
  Send(c);
}

void CSoundMixer::Play(CAudioPath& path, bool loop, bool primary) {
  if (!path.segment) return;
  if (path.segment->midi) {
    if (!EnsureSynth()) return;
    if (WantsAnotherSynth()) OpenSynth();
    ++midi_plays_sent_;
  }
  if (primary) {
    if (primary_ && primary_ != &path) Stop(*primary_);
    Stop(path);
    primary_ = &path;
  }
  SendPlayState(path, EOp::Play, loop);
}

void CSoundMixer::Stop(CAudioPath& path) { SendPlayState(path, EOp::Stop, false); }

bool CSoundMixer::IsPlaying(const CAudioPath& path) {
  CollectGarbage();
  if (path.applied_seq_.load(std::memory_order_acquire) < path.sent_seq_) return path.sent_play_;
  return path.playing_.load(std::memory_order_relaxed) > 0;
}

void CSoundMixer::SetVolume(CAudioPath& path, int32_t millibels, int32_t duration_ms) {
  path.volume = millibels;
  Send(EOp::Volume, &path, millibels, duration_ms);
}

void CSoundMixer::SetPan(CAudioPath& path, int32_t pan) {
  path.pan = pan;
  Send(EOp::Pan, &path, pan);
}

void CSoundMixer::Send3D(CAudioPath& path) {
  RCommand c;
  c.op = EOp::Place3D;
  c.path = &path;
  c.buffer3d = path.buffer3d;
  Send(c);
}

void CSoundMixer::SetChain(CAudioPath& path, const std::vector<EEffectClass>& kinds) {
  path.chain = kinds;
  CAudioPath::REffects* effects = nullptr;
  if (!kinds.empty()) {
    effects = new CAudioPath::REffects;
    for (EEffectClass kind : kinds) effects->push_back(MakeSoundEffect(kind, kRate));
  }
  RCommand c;
  c.op = EOp::Chain;
  c.path = &path;
  c.object = effects;
  Send(c);
}

void CSoundMixer::SetEffectParams(CAudioPath& path, EEffectClass kind, const REffectParams& params) {
  auto at = std::find(path.chain.begin(), path.chain.end(), kind);
  if (at == path.chain.end()) return;
  RCommand c;
  c.path = &path;
  c.value = int32_t(at - path.chain.begin());
  if (EffectClearsOnSet(kind)) {
    // Built here, where allocating is allowed, and swapped in whole.
    std::unique_ptr<CSoundEffect> fresh = MakeSoundEffect(kind, kRate);
    if (!ApplyParams(*fresh, params)) return;  // refused: the old values stay
    c.op = EOp::Replace;
    c.object = fresh.release();
  } else {
    c.op = EOp::Params;
    c.params = params;
  }
  Send(c);
}

void CSoundMixer::SetMasterVolume(int32_t millibels) {
  master_volume_ = millibels;
  Send(EOp::MasterVolume, nullptr, millibels);
}

void CSoundMixer::SetMasterTempo(float factor) {
  tempo_ = factor;
  RCommand c;
  c.op = EOp::MasterTempo;
  c.tempo = factor;
  Send(c);
}

bool CSoundMixer::EnsureSynth() { return !synths_.empty() || OpenSynth(); }

// Opens one more synthesiser with kGroups free outputs and hands it to the
// render side. The group tables are sized for every synthesiser there may be
// before the first one is handed over, so the render side never sees them
// move.
bool CSoundMixer::OpenSynth() {
  if (int(synths_.size()) >= kMaxSynths) return false;
  platform::CMidiSynth* synth = platform::MidiSynthOpen(kGroups, kRate);
  if (!synth) return false;
  if (synths_.empty()) {
    const size_t groups = size_t(kMaxSynths) * kGroups;
    group_owner_.assign(groups, nullptr);
    group_lingering_.assign(groups, 0);
    group_used_at_.assign(groups, 0);
    group_buf_.assign(2 * groups, std::array<float, kBlock>{});
  }
  synths_.push_back(synth);
  RCommand c;
  c.op = EOp::AddSynth;
  c.object = synth;
  Send(c);
  return true;
}

// Every output has a song, or will have once the songs on their way start.
bool CSoundMixer::WantsAnotherSynth() const {
  const uint64_t on_the_way = midi_plays_sent_ - midi_plays_applied_.load(std::memory_order_acquire);
  return uint64_t(groups_owned_.load(std::memory_order_acquire)) + on_the_way >= synths_.size() * kGroups;
}

// --- render side: commands ---------------------------------------------------

void CSoundMixer::Link(CAudioPath& path) {
  if (path.listed_) return;
  path.prev_ = nullptr;
  path.next_ = first_;
  if (first_) first_->prev_ = &path;
  first_ = &path;
  path.listed_ = true;
}

void CSoundMixer::Unlink(CAudioPath& path) {
  if (!path.listed_) return;
  (path.prev_ ? path.prev_->next_ : first_) = path.next_;
  if (path.next_) path.next_->prev_ = path.prev_;
  path.prev_ = path.next_ = nullptr;
  path.listed_ = false;
}

bool CSoundMixer::Apply(const RCommand& c) {
  // A command that lets go of an object waits while there is no room to
  // hand it back (the game side empties that ring before every command).
  const bool lets_go = c.op == EOp::RemovePath || c.op == EOp::Chain || c.op == EOp::Replace;
  if (lets_go && garbage_.FreeSlots() == 0) return false;
  CAudioPath* path = c.path;
  switch (c.op) {
    case EOp::AddPath: Link(*path); break;
    case EOp::RemovePath:
      StopVoices(*path);
      FreeLingering(*path);
      Unlink(*path);
      Throw(EGarbage::Path, path);
      break;
    case EOp::Play:
    case EOp::Stop:
      if (c.op == EOp::Play) StartVoice(*path, c.loop);
      else StopVoices(*path);
      path->playing_.store(path->voice_count_, std::memory_order_relaxed);
      path->applied_seq_.store(c.seq, std::memory_order_release);
      break;
    case EOp::Volume: FadeTo(*path, c.value, c.duration_ms); break;
    case EOp::Pan: path->render_pan_ = c.value; break;
    case EOp::Place3D: path->render_3d_ = c.buffer3d; break;
    case EOp::Chain:
      if (path->effects_) Throw(EGarbage::Chain, path->effects_);
      path->effects_ = static_cast<CAudioPath::REffects*>(c.object);
      break;
    case EOp::Params:
      if (path->effects_ && size_t(c.value) < path->effects_->size()) ApplyParams(*(*path->effects_)[size_t(c.value)], c.params);
      break;
    case EOp::Replace: {
      CSoundEffect* fresh = static_cast<CSoundEffect*>(c.object);
      if (path->effects_ && size_t(c.value) < path->effects_->size()) {
        std::unique_ptr<CSoundEffect>& slot = (*path->effects_)[size_t(c.value)];
        Throw(EGarbage::Effect, slot.release());
        slot.reset(fresh);
      } else {
        Throw(EGarbage::Effect, fresh);
      }
      break;
    }
    case EOp::MasterVolume: render_master_volume_ = c.value; break;
    case EOp::MasterTempo: render_tempo_ = c.tempo; break;
    case EOp::AddSynth: render_synths_[size_t(synth_count_++)] = static_cast<platform::CMidiSynth*>(c.object); break;
  }
  return true;
}

void CSoundMixer::StartVoice(CAudioPath& path, bool loop) {
  const RSegment* segment = path.segment.get();
  if (segment->midi) midi_plays_applied_.fetch_add(1, std::memory_order_release);
  if (segment->midi && synth_count_ == 0) return;
  if (path.voice_count_ == CAudioPath::kMaxVoices) RemoveVoice(path, 0);  // the oldest makes room
  RVoice voice;
  voice.segment = segment;
  voice.loop = loop;
  if (segment->midi) {
    voice.group = TakeGroup();
    group_owner_[size_t(voice.group)] = &path;
  }
  path.voices_[size_t(path.voice_count_++)] = voice;
  path.tail_ = false;
}

void CSoundMixer::RemoveVoice(CAudioPath& path, int index) {
  ReleaseGroup(path, path.voices_[size_t(index)]);
  --path.voice_count_;
  for (int i = index; i < path.voice_count_; ++i) path.voices_[size_t(i)] = path.voices_[size_t(i) + 1];
}

void CSoundMixer::StopVoices(CAudioPath& path) {
  for (int i = 0; i < path.voice_count_; ++i) ReleaseGroup(path, path.voices_[size_t(i)]);
  path.voice_count_ = 0;
}

void CSoundMixer::FadeTo(CAudioPath& path, int32_t millibels, int32_t duration_ms) {
  path.target_volume_ = millibels;
  double target = MillibelsToGain(millibels);
  int64_t frames = duration_ms > 0 ? int64_t(duration_ms) * kRate / 1000 : 0;
  if (frames <= 0) {
    path.gain_ = target;
    path.fade_left_ = 0;
  } else {
    path.gain_step_ = std::pow(target / path.gain_, 1.0 / double(frames));
    path.fade_left_ = frames;
  }
}

// --- render side: song voices and their synth outputs -----------------------

void CSoundMixer::SendToGroup(int group, int m, uint8_t status, uint8_t data1, uint8_t data2) {
  platform::MidiSynthSend(render_synths_[size_t(group / kGroups)], m * kGroups + group % kGroups, status, data1,
                          data2);
}

void CSoundMixer::SilenceGroup(int g) {
  if (g < 0 || g >= GroupCount()) return;
  for (int m = 0; m < 16; ++m) {
    SendToGroup(g, m, 0xB0, 120, 0);  // all sound off
    SendToGroup(g, m, 0xB0, 121, 0);  // reset controllers
  }
}

int CSoundMixer::TakeGroup() {
  // A free output first, then the one whose notes have been releasing the
  // longest, and only when every output plays a song the oldest one. The
  // game side opens a new synthesiser before the outputs run out.
  int best = -1;
  for (int g = 0; g < GroupCount(); ++g)
    if (!group_owner_[size_t(g)] && (best < 0 || group_used_at_[size_t(g)] < group_used_at_[size_t(best)])) best = g;
  if (best < 0) {
    for (int g = 0; g < GroupCount(); ++g)
      if (group_lingering_[size_t(g)] && (best < 0 || group_used_at_[size_t(g)] < group_used_at_[size_t(best)]))
        best = g;
    if (best >= 0) {
      --group_owner_[size_t(best)]->lingering_;
      group_lingering_[size_t(best)] = 0;
    }
  }
  if (best < 0) {
    for (int g = 0; g < GroupCount(); ++g)
      if (best < 0 || group_used_at_[size_t(g)] < group_used_at_[size_t(best)]) best = g;
    CAudioPath& owner = *group_owner_[size_t(best)];
    for (int i = 0; i < owner.voice_count_; ++i)
      if (owner.voices_[size_t(i)].group == best) {
        owner.voices_[size_t(i)].group = -1;
        RemoveVoice(owner, i);
        break;
      }
  }
  SilenceGroup(best);
  for (int m = 0; m < 16; ++m)
    platform::MidiSynthSetDrums(render_synths_[size_t(best / kGroups)], m * kGroups + best % kGroups, m == 9);
  group_used_at_[size_t(best)] = clock_;
  return best;
}

void CSoundMixer::ReleaseGroup(CAudioPath& path, RVoice& voice) {
  if (voice.group < 0) return;
  for (int m = 0; m < 16; ++m) SendToGroup(voice.group, m, 0xB0, 123, 0);
  group_lingering_[size_t(voice.group)] = 1;
  ++path.lingering_;
  group_used_at_[size_t(voice.group)] = clock_;
  voice.group = -1;
}

// The path's releasing outputs become free (silenced first when the path
// goes away with notes still sounding).
void CSoundMixer::FreeLingering(CAudioPath& path) {
  if (path.lingering_ == 0) return;
  for (int g = 0; g < GroupCount(); ++g)
    if (group_owner_[size_t(g)] == &path) {
      SilenceGroup(g);
      group_owner_[size_t(g)] = nullptr;
      group_lingering_[size_t(g)] = 0;
    }
  path.lingering_ = 0;
}

void CSoundMixer::RunSongs(int frames) {
  if (synth_count_ == 0) return;
  const double step = double(frames) / kRate * render_tempo_;
  bool busy = false;
  for (CAudioPath* path = first_; path; path = path->next_) {
    for (int i = 0; i < path->voice_count_;) {
      RVoice& v = path->voices_[size_t(i)];
      if (!v.segment->midi) {
        ++i;
        continue;
      }
      const RMidiSong& song = v.segment->song;
      double end = v.time + step;
      bool ended = false;
      for (;;) {
        while (v.next_event < song.events.size() && song.events[v.next_event].time < end) {
          const RMidiEvent& e = song.events[v.next_event++];
          SendToGroup(v.group, e.status & 0x0F, e.status & 0xF0, e.data1, e.data2);
        }
        if (end < song.length) break;
        if (!v.loop || song.length <= 0) {
          ended = true;
          break;
        }
        for (int m = 0; m < 16; ++m) SendToGroup(v.group, m, 0xB0, 123, 0);
        end -= song.length;
        // Whole repetitions inside one block sound no different from one: skip
        // them, so a song of a few microseconds cannot stall the mix.
        if (end >= song.length) end = std::fmod(end, song.length);
        v.next_event = 0;
      }
      v.time = end;
      if (ended) {
        RemoveVoice(*path, i);
      } else {
        busy = true;
        ++i;
      }
    }
    if (path->lingering_ > 0) busy = true;
  }
  synth_busy_ = busy;
  if (busy) {
    for (int k = 0; k < synth_count_; ++k) {
      float* buffers[2 * kGroups];
      for (int i = 0; i < 2 * kGroups; ++i) buffers[i] = group_buf_[size_t(k) * 2 * kGroups + size_t(i)].data();
      platform::MidiSynthRender(render_synths_[size_t(k)], frames, buffers);
    }
  }
}

// --- render side: paths ------------------------------------------------------

void CSoundMixer::MixVoices(CAudioPath& path, float* bus, int frames) {
  for (int k = 0; k < path.voice_count_;) {
    RVoice& v = path.voices_[size_t(k)];
    if (v.segment->midi) {
      const float* left = group_buf_[2 * size_t(v.group)].data();
      const float* right = group_buf_[2 * size_t(v.group) + 1].data();
      for (int i = 0; i < frames; ++i) {
        bus[2 * i] += left[i];
        bus[2 * i + 1] += right[i];
      }
      ++k;
      continue;
    }
    const platform::RPcmSound& pcm = v.segment->pcm;
    const int64_t length = int64_t(pcm.Frames());
    bool ended = length == 0;
    // In runs up to the sound's end, where it loops or stops.
    for (int i = 0; i < frames && !ended;) {
      const int run = int(std::min<int64_t>(frames - i, length - v.frame));
      AddFrames(pcm, size_t(v.frame), bus + 2 * i, run);
      i += run;
      v.frame += run;
      if (v.frame >= length) {
        if (v.loop) v.frame = 0;
        else ended = true;
      }
    }
    if (ended) RemoveVoice(path, k);
    else ++k;
  }
  if (path.lingering_ == 0) return;
  for (int g = 0; g < GroupCount(); ++g) {
    if (group_owner_[size_t(g)] != &path || !group_lingering_[size_t(g)]) continue;
    const float* left = group_buf_[2 * size_t(g)].data();
    const float* right = group_buf_[2 * size_t(g) + 1].data();
    for (int i = 0; i < frames; ++i) {
      bus[2 * i] += left[i];
      bus[2 * i + 1] += right[i];
    }
  }
}

void CSoundMixer::ApplyVolume(CAudioPath& path, float* bus, int frames) {
  if (path.fade_left_ == 0) {
    const double gain = path.gain_;
    if (gain == 1) return;  // full volume leaves every sample as it is
    for (int i = 0; i < 2 * frames; ++i) bus[i] = float(bus[i] * gain);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    if (path.fade_left_ > 0) {
      path.gain_ *= path.gain_step_;
      if (--path.fade_left_ == 0) path.gain_ = MillibelsToGain(path.target_volume_);  // the end point exactly
    }
    bus[2 * i] = float(bus[2 * i] * path.gain_);
    bus[2 * i + 1] = float(bus[2 * i + 1] * path.gain_);
  }
}

// The tail: runs on until it has been silent for longer than any gap the
// chain can leave between a sound and its echo.
void CSoundMixer::RunTail(CAudioPath& path, const float* bus, int frames) {
  if (!path.tail_) {
    path.tail_ = true;
    path.silent_frames_ = 0;
    path.tail_frames_ = 0;
  }
  float peak = 0;
  for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(bus[i]));
  path.silent_frames_ = peak < kSilence ? path.silent_frames_ + frames : 0;
  path.tail_frames_ += frames;
  int64_t gap = 0;
  if (path.effects_)
    for (auto& effect : *path.effects_) gap = std::max<int64_t>(gap, effect->LongestGap());
  if (path.silent_frames_ > gap + kBlock || path.tail_frames_ > kLongestTail) {
    path.tail_ = false;
    if (path.lingering_ > 0) {
      for (int g = 0; g < GroupCount(); ++g)
        if (group_owner_[size_t(g)] == &path) group_owner_[size_t(g)] = nullptr, group_lingering_[size_t(g)] = 0;
      path.lingering_ = 0;
    }
  }
}

void CSoundMixer::PlaceAndAdd(const CAudioPath& path, const float* bus, float* out, int frames) {
  double left = 1, right = 1;
  if (path.three_d) {
    const R3DBuffer& b = path.render_3d_;
    const double* p = b.position;
    double distance = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    double gain = 1;
    // Inverse distance beyond the minimum, no further fall beyond the maximum.
    double reach = std::min(distance, std::max(b.max_distance, b.min_distance));
    if (reach > b.min_distance && reach > 0) gain = b.min_distance / reach;
    // The cone: full level inside, the outside volume beyond the outer angle.
    const double* o = b.cone_orientation;
    double olen = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
    if (distance > 0 && olen > 0 && b.cone_outside_volume != 0) {
      double cosine = -(o[0] * p[0] + o[1] * p[1] + o[2] * p[2]) / (olen * distance);
      double angle = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / 3.14159265358979323846;
      double inner = b.cone_inside / 2.0, outer = std::max(b.cone_outside / 2.0, inner);
      double mb = 0;
      if (angle >= outer) mb = b.cone_outside_volume;
      else if (angle > inner) mb = b.cone_outside_volume * (angle - inner) / (outer - inner);
      gain *= MillibelsToGain(mb);
    }
    // Equal-power placement by the side the source is on, full level ahead.
    double side = distance > 0 ? p[0] / distance : 0;
    double theta = (side + 1) * 3.14159265358979323846 / 4;
    left = gain * std::min(1.0, std::sqrt(2.0) * std::cos(theta));
    right = gain * std::min(1.0, std::sqrt(2.0) * std::sin(theta));
  } else if (path.render_pan_ > 0) {
    left = MillibelsToGain(-path.render_pan_);
  } else if (path.render_pan_ < 0) {
    right = MillibelsToGain(path.render_pan_);
  }
  // The start level (1000 hundredths) plays samples unscaled.
  double master = MillibelsToGain(render_master_volume_ - 1000);
  left *= master;
  right *= master;
  for (int i = 0; i < frames; ++i) {
    if (path.three_d) {
      float mono = 0.5f * (bus[2 * i] + bus[2 * i + 1]);
      out[2 * i] += float(mono * left);
      out[2 * i + 1] += float(mono * right);
    } else {
      out[2 * i] += float(bus[2 * i] * left);
      out[2 * i + 1] += float(bus[2 * i + 1] * right);
    }
  }
}

bool CSoundMixer::Sounding(const CAudioPath& path) {
  return path.voice_count_ > 0 || path.tail_ || path.lingering_ > 0;
}

// One block of a path: its voices, volume, chain and tail, placed into `out`.
void CSoundMixer::RenderPath(CAudioPath& path, float* out, int frames) {
  float bus[2 * kSpan];
  std::fill(bus, bus + 2 * frames, 0.0f);
  MixVoices(path, bus, frames);
  ApplyVolume(path, bus, frames);
  if (path.effects_)
    for (auto& effect : *path.effects_) effect->Process(bus, frames);
  if (path.voice_count_ == 0) RunTail(path, bus, frames);
  PlaceAndAdd(path, bus, out, frames);
}

void CSoundMixer::RenderBlock(float* out, int frames) {
  ++clock_;
  RunSongs(frames);
  for (CAudioPath* path = first_; path; path = path->next_)
    if (Sounding(*path)) RenderPath(*path, out, frames);
}

// Every voice of the path is a wave that sounds on through the next
// `frames` frames.
bool CSoundMixer::WavesLast(const CAudioPath& path, int frames) {
  for (int k = 0; k < path.voice_count_; ++k) {
    const RVoice& v = path.voices_[size_t(k)];
    const int64_t length = int64_t(v.segment->pcm.Frames());
    if (v.segment->midi || length == 0 || (!v.loop && v.frame + frames >= length)) return false;
  }
  return path.voice_count_ > 0 && path.lingering_ == 0;
}

// Up to kSpan frames in one go, without songs. A path whose waves all sound
// on through the span runs its chain over the whole span at once: every
// effect gives the same samples whatever blocks it is handed, and nothing in
// the path changes at a block's end. A path where a wave ends or a tail runs
// goes block by block, as its tail may end at any block.
void CSoundMixer::RenderSpan(float* out, int frames) {
  const int blocks = (frames + kBlock - 1) / kBlock;
  clock_ += uint64_t(blocks);
  for (CAudioPath* path = first_; path; path = path->next_) {
    if (WavesLast(*path, frames)) {
      RenderPath(*path, out, frames);
      continue;
    }
    for (int at = 0; at < frames; at += kBlock)
      if (Sounding(*path)) RenderPath(*path, out + 2 * at, std::min(kBlock, frames - at));
  }
}

void CSoundMixer::Publish() {
  int owned = 0;
  for (int g = 0; g < GroupCount(); ++g) owned += group_owner_[size_t(g)] != nullptr;
  groups_owned_.store(owned, std::memory_order_release);
  for (CAudioPath* path = first_; path; path = path->next_)
    path->playing_.store(path->voice_count_, std::memory_order_relaxed);
}

void CSoundMixer::Render(float* out, int frames) {
  ApplyCommands();
  while (frames > 0) {
    // Songs advance block by block; without a synthesiser the span is the
    // same mix in fewer, longer steps.
    int n = std::min(frames, synth_count_ > 0 ? kBlock : kSpan);
    if (n > kBlock) RenderSpan(out, n);
    else RenderBlock(out, n);
    out += 2 * n;
    frames -= n;
  }
  Publish();
}
