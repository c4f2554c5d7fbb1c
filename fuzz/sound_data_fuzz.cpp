// Fuzzes the readers of sound bytes: the MIDI file parser (on the input as a
// whole file and as the body of one track behind a good header, so the fuzzer
// reaches the events without having to find the chunk layout), the wave
// decoder, and the engine's sample loading from memory followed by a short
// looped play through the offline mixer. The engine runs without a device and
// nothing here writes a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/stream.h"
#include "platform/audio/audio_device.h"
#include "sound/sound_engine.h"
#include "sound/sound_midi.h"
#include "sound/sound_wave.h"

namespace {

std::vector<uint8_t> AsTrack(const uint8_t* data, size_t size) {
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(size >> (8 * i)));
  b.insert(b.end(), data, data + size);
  return b;
}

void PlayBriefly(const std::vector<uint8_t>& bytes, int32_t kind, int32_t effects) {
  CStream stream(bytes);
  int32_t id = LoadSampleFromMemory(stream, kind);
  if (id < 0) return;
  if (effects) SetSampleEffects(id, effects);
  PlaySample(id, true);
  static float out[2 * 4096];
  RenderSound(out, 4096);
  FreeSample(id);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InitSoundEngineOffline();
  // The synthesiser (and its soundfont) opens with the first song and stays
  // open: open it here, so its load time does not count against one input.
  const uint8_t song[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4,
                          0, 0xFF, 0x2F, 0};
  PlayBriefly(std::vector<uint8_t>(song, song + sizeof(song)), kSampleNormal, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RMidiSong song;
  if (LooksLikeMidi(data, size)) ParseMidiFile(data, size, song);
  const std::vector<uint8_t> track = AsTrack(data, size);
  ParseMidiFile(track.data(), track.size(), song);

  platform::RPcmSound pcm;
  DecodeWaveChecked(data, size, pcm);

  // The last byte picks the sample kind (0-2) and the effect bits, so the
  // file bytes themselves stay as they are.
  const uint8_t pick = size ? data[size - 1] : 0;
  const std::vector<uint8_t> raw(data, data + size);
  PlayBriefly(raw, pick % 3, pick & 0x80 ? (pick & 0x7C) : 0);
  PlayBriefly(track, pick % 3, 0);
  return 0;
}
