#include "script/random.h"

#include <chrono>

namespace {

uint32_t ClockSeed() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(ticks);
}

uint32_t seed = ClockSeed();

void Advance() { seed = seed * 134775813u + 1u; }

}  // namespace

int32_t RandomBelowUnsigned(uint32_t k) {
  Advance();
  uint64_t product = static_cast<uint64_t>(seed) * k;
  return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

int32_t RandomBelow(int32_t n) { return RandomBelowUnsigned(static_cast<uint32_t>(n)); }

double RandomReal() {
  Advance();
  return static_cast<double>(seed) / 4294967296.0;
}

void SetRandomSeed(uint32_t value) { seed = value; }

uint32_t GetRandomSeed() { return seed; }

void RandomizeSeed() { seed = ClockSeed(); }
