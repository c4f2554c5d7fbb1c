// Mixing cost: 64 looping voices, each on its own path, rendered dry and with
// the full effect chain. Prints the share of one core that one second of
// 44.1 kHz output takes, and the chain's cost against the dry mix.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/stream.h"
#include "sound/sound_engine.h"

namespace {

constexpr int kRate = 44100;
constexpr int kVoices = 64;

std::vector<uint8_t> SineWave(double hz, int frames) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[size_t(i)] = float(0.2 * std::sin(2 * 3.14159265358979 * hz * i / kRate));
  std::vector<uint8_t> b;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  uint32_t bytes = uint32_t(s.size() * 4);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(36 + bytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16), put16(3), put16(1), put32(kRate), put32(kRate * 4), put16(4), put16(32);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(bytes);
  size_t at = b.size();
  b.resize(at + bytes);
  memcpy(b.data() + at, s.data(), bytes);
  return b;
}

// Seconds of processor time for `seconds` of output.
double MixCost(int32_t effect_bits, double seconds) {
  InitSoundEngineOffline();
  SetMasterVolume(1);
  for (int v = 0; v < kVoices; ++v) {
    CStream stream(SineWave(200 + 15 * v, kRate));
    int32_t id = LoadSampleFromMemory(stream, v % 3 == 2 ? 2 : 0);
    if (effect_bits) SetSampleEffects(id, effect_bits);
    PlaySample(id, true);
  }
  std::vector<float> out(2 * 1024);
  int blocks = int(seconds * kRate / 1024);
  RenderSound(out.data(), 1024);  // warm up
  auto start = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) RenderSound(out.data(), 1024);
  double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ShutdownSoundEngine();
  return spent * (seconds / (double(blocks) * 1024 / kRate));
}

}  // namespace

int main() {
  const double seconds = 5;
  double dry = MixCost(0, seconds);
  double chain = MixCost(511, seconds);  // every effect, both equalizers
  std::printf("sound_mix: %d voices, %.0f s of 44.1 kHz stereo\n", kVoices, seconds);
  std::printf("  dry mix:      %6.2f %% of one core\n", 100 * dry / seconds);
  std::printf("  full chain:   %6.2f %% of one core\n", 100 * chain / seconds);
  std::printf("  chain / dry:  %6.2f x\n", dry > 0 ? chain / dry : 0.0);
  return 0;
}
