// The audio output device, sound-file decoding and the multimedia-file player.
// The device plays interleaved stereo 32-bit float at kAudioRate; the sound
// engine's mixer adds its frames through the mix callback on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kAudioRate = 44100;

// Called on the audio thread: adds `frames` stereo frames into `out`, which
// already holds the multimedia player's output.
using AudioMixFn = void (*)(void* user, float* out, int frames);

// Opens the default output device; false when there is none.
bool OpenAudioOutput(AudioMixFn mix, void* user);
// Stops the callback and closes the device (and the player with it).
void CloseAudioOutput();

// Decoded sound: interleaved float frames at kAudioRate, 1 or 2 channels.
struct RPcmSound {
  std::vector<float> samples;
  int channels = 0;
  size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};
// Decodes a RIFF WAVE file held in memory (PCM, float, ADPCM, ...), converted
// to the device's rate: as many frames as the sound lasts at that rate, so
// it plays to its end and loops without a gap. False for anything else or
// damaged data.
bool DecodeWave(const uint8_t* data, size_t size, RPcmSound& out);

// The multimedia-file player: one file at a time, streamed from disk (MP3,
// OGG, WAV, MIDI, ...). Needs the output device; every call fails quietly
// without it.
bool MusicOpen(const std::string& path);
// Plays the open file from its start, once or repeating without end.
bool MusicPlay(bool loop);
void MusicStop();
bool MusicIsPlaying();

}  // namespace platform
