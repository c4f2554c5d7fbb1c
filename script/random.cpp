#include "script/random.h"

#include <chrono>

#include "script/script_state.h"

namespace {

uint32_t ClockSeed() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(ticks);
}

// The seed lives in g_script (constant-initialised to 0); it is drawn from
// the clock before the program entry, as ResetScriptState draws it again.
[[maybe_unused]] const bool seeded_at_start_up = (RandomizeSeed(), true);

void Advance() { g_script.random_seed = g_script.random_seed * 134775813u + 1u; }

}  // namespace

int32_t RandomBelowUnsigned(uint32_t k) {
  Advance();
  uint64_t product = static_cast<uint64_t>(g_script.random_seed) * k;
  return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

int32_t RandomBelow(int32_t n) { return RandomBelowUnsigned(static_cast<uint32_t>(n)); }

double RandomReal() {
  Advance();
  return static_cast<double>(g_script.random_seed) / 4294967296.0;
}

void SetRandomSeed(uint32_t value) { g_script.random_seed = value; }

uint32_t GetRandomSeed() { return g_script.random_seed; }

void RandomizeSeed() { g_script.random_seed = ClockSeed(); }
