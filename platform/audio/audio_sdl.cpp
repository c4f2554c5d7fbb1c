// Audio output through SDL2_mixer: it owns the device and streams the
// multimedia file; the sound engine's mix is added as its post-mix stage.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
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

// Runs an SDL audio stream over the whole input and collects what comes out.
bool ConvertToDeviceFormat(const SDL_AudioSpec& spec, const Uint8* buf, Uint32 len, RPcmSound& out) {
  int channels = spec.channels >= 2 ? 2 : 1;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, Uint8(channels), kAudioRate);
  if (!stream) return false;
  bool ok = SDL_AudioStreamPut(stream, buf, int(len)) == 0 && SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    int bytes = SDL_AudioStreamAvailable(stream);
    out.channels = channels;
    out.samples.assign(size_t(bytes) / sizeof(float), 0.0f);
    int got = bytes > 0 ? SDL_AudioStreamGet(stream, out.samples.data(), bytes) : 0;
    if (got < 0) ok = false;
    else out.samples.resize(size_t(got) / sizeof(float) / size_t(channels) * size_t(channels));
  }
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
