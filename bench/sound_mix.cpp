// Mixing cost: 64 looping voices, each on its own path, rendered dry and with
// the full effect chain. Prints the share of one core that one second of
// 44.1 kHz output takes, and the chain's cost against the dry mix. The two
// alternate round by round; each keeps its best, and the median and spread
// of the rounds are shown beside it. Prints figures; never fails.
#include <algorithm>
#include <ctime>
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

// Seconds of processor time for `seconds` of output (the offline render
// runs on this thread alone).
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
  // Processor time, not wall time: on a loaded machine the wall clock also
  // counts the time other processes had the core.
  const std::clock_t start = std::clock();
  for (int b = 0; b < blocks; ++b) RenderSound(out.data(), 1024);
  const double spent = double(std::clock() - start) / CLOCKS_PER_SEC;
  ShutdownSoundEngine();
  return spent * (seconds / (double(blocks) * 1024 / kRate));
}

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

}  // namespace

int main() {
  const double seconds = 2;
  const int rounds = 7;
  std::printf("load average at start: %.2f\n", LoadAverage());
  std::vector<double> dry, chain;
  for (int r = 0; r < rounds; ++r) {
    dry.push_back(MixCost(0, seconds));
    chain.push_back(MixCost(511, seconds));  // every effect, both equalizers
  }
  const double best_dry = *std::min_element(dry.begin(), dry.end());
  const auto [low, high] = std::minmax_element(chain.begin(), chain.end());
  std::vector<double> sorted = chain;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::vector<double> ratio;
  for (int r = 0; r < rounds; ++r) ratio.push_back(dry[size_t(r)] > 0 ? chain[size_t(r)] / dry[size_t(r)] : 0.0);
  const auto [low_ratio, high_ratio] = std::minmax_element(ratio.begin(), ratio.end());
  std::printf("sound_mix: %d voices, %.0f s of 44.1 kHz stereo, best of %d alternating rounds\n", kVoices, seconds,
              rounds);
  std::printf("  dry mix:      %6.2f %% of one core\n", 100 * best_dry / seconds);
  std::printf("  full chain:   %6.2f %% of one core (target 12 or less; median %.2f, rounds %.2f .. %.2f)\n",
              100 * *low / seconds, 100 * median / seconds, 100 * *low / seconds, 100 * *high / seconds);
  std::printf("  chain / dry:  %6.2f x (best against best; rounds %.2f .. %.2f)\n", best_dry > 0 ? *low / best_dry : 0.0,
              *low_ratio, *high_ratio);
  std::printf("load average at end: %.2f\n", LoadAverage());
  return 0;
}
