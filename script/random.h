// The one random generator of the runner, shared by the game's built-ins,
// particles, actions and the temporary folder's random names.
#pragma once

#include <cstdint>

// Advances the seed (seed * 134775813 + 1 modulo 2^32) and gives the high 32
// bits of seed * k read as a signed integer: 0 to k - 1, and 0 for k 0 or 1.
int32_t RandomBelowUnsigned(uint32_t k);
// The same for a signed count: 0 to n - 1 for n >= 1, 0 for n = 0.
int32_t RandomBelow(int32_t n);
// Advances the seed and gives seed / 2^32, so 0 <= r < 1.
double RandomReal();
void SetRandomSeed(uint32_t seed);
uint32_t GetRandomSeed();
// Reseeds from the clock (start-up, each game start, randomize).
void RandomizeSeed();
