// Audio output through SDL2_mixer: it owns the device and streams the
// multimedia file; the sound engine's mix is added as its post-mix stage.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/audio/alsa_messages.h"
#include "platform/audio/audio_device.h"

namespace platform {

namespace {

// The output's state: whether the device is open, the mix callback the open
// installed (read on the audio thread; set before the post-mix stage is
// installed and cleared after the device closed) and the multimedia file the
// player holds. The sound engine opens and closes the device (its reset
// closes it), and closing clears the record, so it needs no reset of its own.
struct AudioState {
  bool open = false;
  AudioMixFn mix = nullptr;
  void* mix_user = nullptr;
  Mix_Music* music = nullptr;
};
AudioState g_audio;

void PostMix(void*, Uint8* stream, int len) {
  if (g_audio.mix) g_audio.mix(g_audio.mix_user, reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

// The device frames that `frames` source frames at `rate` last: up to the
// first device frame at or after their end.
size_t DeviceFrames(size_t frames, int rate) {
  return size_t((uint64_t(frames) * kAudioRate + uint64_t(rate) - 1) / uint64_t(rate));
}

// How much context a sound gets on each side for its rate conversion, in
// frames at the slower of the two rates: twice what SDL's stream keeps back
// (512 such frames), and far more than its filter reaches.
constexpr double kContextTime = 1024;

size_t ContextFrames(int rate) { return size_t(std::ceil(kContextTime * std::max(rate, kAudioRate) / kAudioRate)); }

// Copies `count` frames of the sound, repeated without end, from frame `at`.
void CopyRepeated(const Uint8* sound, size_t frames, size_t frame_bytes, size_t at, size_t count, Uint8* to) {
  while (count > 0) {
    const size_t run = std::min(count, frames - at);
    memcpy(to, sound + at * frame_bytes, run * frame_bytes);
    to += run * frame_bytes;
    count -= run;
    at = 0;
  }
}

// The sound with `context` frames before and after it that continue it as
// if it looped: its end before its start and its start after its end. The
// filter then blends a looped sound's end into its start as it would the
// middle of a longer sound, so a loop neither gaps nor dips at its seam;
// played once, the sound stops on its own last samples, as one at the
// device's rate does.
std::vector<Uint8> InLoopContext(const Uint8* sound, size_t frames, size_t frame_bytes, size_t context) {
  std::vector<Uint8> out((frames + 2 * context) * frame_bytes);
  CopyRepeated(sound, frames, frame_bytes, (frames - context % frames) % frames, context, out.data());
  memcpy(out.data() + context * frame_bytes, sound, frames * frame_bytes);
  CopyRepeated(sound, frames, frame_bytes, 0, context, out.data() + (context + frames) * frame_bytes);
  return out;
}

// Takes up to `bytes` from the stream into `to`; false on an error.
bool TakeFromStream(SDL_AudioStream* stream, void* to, size_t bytes, size_t& got) {
  const int n = bytes > 0 ? SDL_AudioStreamGet(stream, to, int(bytes)) : 0;
  got = n > 0 ? size_t(n) : 0;
  return n >= 0;
}

// Converts the sound to float at the device rate: as many device frames as
// the sound lasts, the first at its start (or less than a device frame
// after it), whatever its rate.
//
// SDL's stream keeps back the end of its input (512 frames at the slower
// rate) for its filter to read ahead, and its flush gives that out
// only while some input still waits in the stream's staging buffer: a sound
// that went in as one piece longer than that buffer lost its end. So a sound
// to be resampled goes in with context on both sides, longer than what the
// stream keeps back, and its own frames are taken out by count.
bool ConvertToDeviceFormat(const SDL_AudioSpec& spec, const Uint8* buf, Uint32 len, RPcmSound& out) {
  const int channels = spec.channels >= 2 ? 2 : 1;
  const size_t frame_bytes = size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  const size_t frames = len / frame_bytes;
  const size_t context = spec.freq == kAudioRate || frames == 0 ? 0 : ContextFrames(spec.freq);
  const size_t input_bytes = (frames + 2 * context) * frame_bytes;
  if (input_bytes > size_t(INT_MAX)) return false;
  std::vector<Uint8> with_context;
  if (context > 0) with_context = InLoopContext(buf, frames, frame_bytes, context);
  SDL_AudioStream* stream =
      SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, Uint8(channels), kAudioRate);
  if (!stream) return false;
  const Uint8* input = context > 0 ? with_context.data() : buf;
  bool ok = SDL_AudioStreamPut(stream, input, int(input_bytes)) == 0 && SDL_AudioStreamFlush(stream) == 0;
  std::vector<float> before(DeviceFrames(context, spec.freq) * size_t(channels));
  size_t got = 0;
  ok = ok && TakeFromStream(stream, before.data(), before.size() * sizeof(float), got);
  out.channels = channels;
  out.samples.assign(DeviceFrames(frames, spec.freq) * size_t(channels), 0.0f);
  ok = ok && TakeFromStream(stream, out.samples.data(), out.samples.size() * sizeof(float), got);
  out.samples.resize(got / sizeof(float) / size_t(channels) * size_t(channels));
  SDL_FreeAudioStream(stream);
  return ok;
}

}  // namespace

bool OpenAudioOutput(AudioMixFn mix, void* user) {
  if (g_audio.open) CloseAudioOutput();
  SilenceAlsaMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_MID | MIX_INIT_FLAC);
  // The format is fixed; SDL converts to whatever the hardware takes.
  if (Mix_OpenAudioDevice(kAudioRate, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  g_audio.mix = mix;
  g_audio.mix_user = user;
  Mix_SetPostMix(PostMix, nullptr);
  g_audio.open = true;
  return true;
}

static void MusicClose();

void CloseAudioOutput() {
  if (!g_audio.open) return;
  MusicClose();
  Mix_SetPostMix(nullptr, nullptr);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_audio.mix = nullptr;
  g_audio.mix_user = nullptr;
  g_audio.open = false;
}

bool DecodeWave(const uint8_t* data, size_t size, RPcmSound& out) {
  out = RPcmSound{};
  if (!data || size < 12 || size > size_t(INT32_MAX)) return false;
  if (memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  if (!rw) return false;
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) return false;
  bool ok = spec.channels >= 1 && spec.freq > 0 && ConvertToDeviceFormat(spec, buf, len, out);
  SDL_FreeWAV(buf);
  if (!ok) out = RPcmSound{};
  return ok;
}

bool MusicOpen(const std::string& path) {
  MusicClose();
  if (!g_audio.open) return false;
  g_audio.music = Mix_LoadMUS(path.c_str());
  return g_audio.music != nullptr;
}

bool MusicPlay(bool loop) {
  if (!g_audio.music) return false;
  return Mix_PlayMusic(g_audio.music, loop ? -1 : 0) == 0;
}

void MusicStop() {
  if (g_audio.open) Mix_HaltMusic();
}

bool MusicIsPlaying() { return g_audio.open && g_audio.music && Mix_PlayingMusic() && !Mix_PausedMusic(); }

static void MusicClose() {
  if (!g_audio.music) return;
  Mix_HaltMusic();
  Mix_FreeMusic(g_audio.music);
  g_audio.music = nullptr;
}

}  // namespace platform
