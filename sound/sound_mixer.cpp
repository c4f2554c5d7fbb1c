#include "sound/sound_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/midi_synth.h"

namespace {

constexpr int kRate = platform::kAudioRate;
constexpr double kSilence = 1e-5;           // -100 dB
constexpr int64_t kLongestTail = 60 * kRate;  // bound for effects that never die away

double MillibelsToGain(double mb) { return std::pow(10.0, mb / 2000.0); }

}  // namespace

CSoundMixer::CSoundMixer() = default;

CSoundMixer::~CSoundMixer() { Reset(); }

std::shared_ptr<CAudioPath> CSoundMixer::NewPath(bool three_d) {
  auto path = std::make_shared<CAudioPath>(three_d);
  paths_.push_back(path);
  return path;
}

void CSoundMixer::RemovePath(const std::shared_ptr<CAudioPath>& path) {
  if (!path) return;
  Stop(*path);
  for (int g : path->lingering_groups) {
    SilenceGroup(g);
    group_owner_[g] = nullptr;
  }
  path->lingering_groups.clear();
  if (primary_ == path.get()) primary_ = nullptr;
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

void CSoundMixer::Reset() {
  while (!paths_.empty()) RemovePath(paths_.back());
  primary_ = nullptr;
  for (platform::CMidiSynth* synth : synths_) platform::MidiSynthClose(synth);
  synths_.clear();
  group_owner_.clear();
  group_used_at_.clear();
  group_buf_.clear();
  synth_busy_ = false;
  master_volume_ = 0;
  tempo_ = 1;
}

bool CSoundMixer::EnsureSynth() { return !synths_.empty() || AddSynth(); }

// Opens one more synthesiser with kGroups free outputs. Runs on the game
// thread under the lock, so the render never sees the tables grow.
bool CSoundMixer::AddSynth() {
  if (int(synths_.size()) >= kMaxSynths) return false;
  platform::CMidiSynth* synth = platform::MidiSynthOpen(kGroups, kRate);
  if (!synth) return false;
  synths_.push_back(synth);
  group_owner_.resize(synths_.size() * kGroups, nullptr);
  group_used_at_.resize(synths_.size() * kGroups, 0);
  group_buf_.resize(synths_.size() * kGroups * 2, std::array<float, kBlock>{});
  return true;
}

void CSoundMixer::SendToGroup(int group, int m, uint8_t status, uint8_t data1, uint8_t data2) {
  platform::MidiSynthSend(synths_[size_t(group / kGroups)], m * kGroups + group % kGroups, status, data1, data2);
}

// --- song voices and their synth outputs ---------------------------------

void CSoundMixer::SilenceGroup(int g) {
  if (g < 0 || g >= GroupCount()) return;
  for (int m = 0; m < 16; ++m) {
    SendToGroup(g, m, 0xB0, 120, 0);  // all sound off
    SendToGroup(g, m, 0xB0, 121, 0);  // reset controllers
  }
}

int CSoundMixer::TakeGroup() {
  // A free output first, then a new synthesiser's, then the one whose notes
  // have been releasing the longest, and only at the bound the oldest
  // playing song.
  int best = -1;
  for (int g = 0; g < GroupCount(); ++g)
    if (!group_owner_[g] && (best < 0 || group_used_at_[g] < group_used_at_[best])) best = g;
  if (best < 0 && AddSynth()) best = GroupCount() - kGroups;
  if (best < 0) {
    for (int g = 0; g < GroupCount(); ++g) {
      auto& lingering = group_owner_[g]->lingering_groups;
      if (std::find(lingering.begin(), lingering.end(), g) != lingering.end() &&
          (best < 0 || group_used_at_[g] < group_used_at_[best]))
        best = g;
    }
    if (best >= 0) {
      auto& lingering = group_owner_[best]->lingering_groups;
      lingering.erase(std::remove(lingering.begin(), lingering.end(), best), lingering.end());
    }
  }
  if (best < 0) {
    for (int g = 0; g < GroupCount(); ++g)
      if (best < 0 || group_used_at_[g] < group_used_at_[best]) best = g;
    auto& voices = group_owner_[best]->voices;
    voices.erase(std::remove_if(voices.begin(), voices.end(), [&](const RVoice& v) { return v.group == best; }),
                 voices.end());
  }
  SilenceGroup(best);
  for (int m = 0; m < 16; ++m)
    platform::MidiSynthSetDrums(synths_[size_t(best / kGroups)], m * kGroups + best % kGroups, m == 9);
  group_used_at_[best] = clock_;
  return best;
}

void CSoundMixer::ReleaseGroup(CAudioPath& path, RVoice& voice) {
  if (voice.group < 0) return;
  for (int m = 0; m < 16; ++m) SendToGroup(voice.group, m, 0xB0, 123, 0);
  path.lingering_groups.push_back(voice.group);
  group_used_at_[voice.group] = clock_;
  voice.group = -1;
}

void CSoundMixer::RunSongs(int frames) {
  if (synths_.empty()) return;
  const double step = double(frames) / kRate * tempo_;
  bool busy = false;
  for (auto& path : paths_) {
    auto& voices = path->voices;
    for (auto it = voices.begin(); it != voices.end();) {
      RVoice& v = *it;
      if (!v.segment->midi) {
        ++it;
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
        ReleaseGroup(*path, v);
        it = voices.erase(it);
      } else {
        busy = true;
        ++it;
      }
    }
    if (!path->lingering_groups.empty()) busy = true;
  }
  synth_busy_ = busy;
  if (busy) {
    for (size_t k = 0; k < synths_.size(); ++k) {
      float* buffers[2 * kGroups];
      for (int i = 0; i < 2 * kGroups; ++i) buffers[i] = group_buf_[k * 2 * kGroups + size_t(i)].data();
      platform::MidiSynthRender(synths_[k], frames, buffers);
    }
  }
}

// --- paths ----------------------------------------------------------------

void CSoundMixer::Play(CAudioPath& path, std::shared_ptr<const RSegment> segment, bool loop, bool primary) {
  if (!segment) return;
  if (primary) {
    if (primary_) Stop(*primary_);
    Stop(path);
    primary_ = &path;
  }
  RVoice voice;
  voice.segment = std::move(segment);
  voice.loop = loop;
  if (voice.segment->midi) {
    if (!EnsureSynth()) return;
    voice.group = TakeGroup();
    group_owner_[voice.group] = &path;
  }
  path.voices.push_back(std::move(voice));
  path.tail = false;
}

void CSoundMixer::Stop(CAudioPath& path) {
  for (auto& v : path.voices) ReleaseGroup(path, v);
  path.voices.clear();
}

bool CSoundMixer::IsPlaying(const CAudioPath& path) const { return !path.voices.empty(); }

void CSoundMixer::SetVolume(CAudioPath& path, int32_t millibels, int32_t duration_ms) {
  path.volume = millibels;
  double target = MillibelsToGain(millibels);
  int64_t frames = duration_ms > 0 ? int64_t(duration_ms) * kRate / 1000 : 0;
  if (frames <= 0) {
    path.gain = target;
    path.fade_left = 0;
  } else {
    path.gain_step = std::pow(target / path.gain, 1.0 / double(frames));
    path.fade_left = frames;
  }
}

bool CSoundMixer::MixVoices(CAudioPath& path, float* bus, int frames) {
  bool any = false;
  for (auto it = path.voices.begin(); it != path.voices.end();) {
    RVoice& v = *it;
    if (v.segment->midi) {
      for (int i = 0; i < frames; ++i) {
        bus[2 * i] += group_buf_[2 * v.group][i];
        bus[2 * i + 1] += group_buf_[2 * v.group + 1][i];
      }
      any = true;
      ++it;
      continue;
    }
    const platform::RPcmSound& pcm = v.segment->pcm;
    const int64_t length = int64_t(pcm.Frames());
    const int ch = pcm.channels;
    bool ended = length == 0;
    for (int i = 0; i < frames && !ended; ++i) {
      const float* f = &pcm.samples[size_t(v.frame) * size_t(ch)];
      bus[2 * i] += f[0];
      bus[2 * i + 1] += f[ch - 1];
      if (++v.frame >= length) {
        if (v.loop) v.frame = 0;
        else ended = true;
      }
    }
    any = true;
    if (ended) it = path.voices.erase(it);
    else ++it;
  }
  for (int g : path.lingering_groups) {
    for (int i = 0; i < frames; ++i) {
      bus[2 * i] += group_buf_[2 * g][i];
      bus[2 * i + 1] += group_buf_[2 * g + 1][i];
    }
    any = true;
  }
  return any;
}

void CSoundMixer::ApplyVolume(CAudioPath& path, float* bus, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (path.fade_left > 0) {
      path.gain *= path.gain_step;
      if (--path.fade_left == 0) path.gain = MillibelsToGain(path.volume);  // the end point exactly
    }
    bus[2 * i] = float(bus[2 * i] * path.gain);
    bus[2 * i + 1] = float(bus[2 * i + 1] * path.gain);
  }
}

void CSoundMixer::PlaceAndAdd(const CAudioPath& path, const float* bus, float* out, int frames) {
  double left = 1, right = 1;
  if (path.three_d) {
    const R3DBuffer& b = path.buffer3d;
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
  } else if (path.pan > 0) {
    left = MillibelsToGain(-path.pan);
  } else if (path.pan < 0) {
    right = MillibelsToGain(path.pan);
  }
  // The start level (1000 hundredths) plays samples unscaled.
  double master = MillibelsToGain(master_volume_ - 1000);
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

void CSoundMixer::RenderBlock(float* out, int frames) {
  ++clock_;
  RunSongs(frames);
  float bus[2 * kBlock];
  for (auto& holder : paths_) {
    CAudioPath& path = *holder;
    if (path.voices.empty() && !path.tail && path.lingering_groups.empty()) continue;
    std::fill(bus, bus + 2 * frames, 0.0f);
    MixVoices(path, bus, frames);
    ApplyVolume(path, bus, frames);
    for (auto& effect : path.effects) effect->Process(bus, frames);
    if (path.voices.empty()) {
      // The tail: runs on until it has been silent for longer than any gap the
      // chain can leave between a sound and its echo.
      if (!path.tail) {
        path.tail = true;
        path.silent_frames = 0;
        path.tail_frames = 0;
      }
      float peak = 0;
      for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(bus[i]));
      path.silent_frames = peak < kSilence ? path.silent_frames + frames : 0;
      path.tail_frames += frames;
      int64_t gap = 0;
      for (auto& effect : path.effects) gap = std::max<int64_t>(gap, effect->LongestGap());
      if (path.silent_frames > gap + kBlock || path.tail_frames > kLongestTail) {
        path.tail = false;
        for (int g : path.lingering_groups) group_owner_[g] = nullptr;
        path.lingering_groups.clear();
      }
    }
    PlaceAndAdd(path, bus, out, frames);
  }
}

void CSoundMixer::Render(float* out, int frames) {
  std::lock_guard<std::mutex> lock(mutex);
  while (frames > 0) {
    int n = std::min(frames, kBlock);
    RenderBlock(out, n);
    out += 2 * n;
    frames -= n;
  }
}
