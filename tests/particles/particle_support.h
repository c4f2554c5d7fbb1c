// What the particle tests share: a fresh engine per test, and a copy of the
// runner's random generator written from its definition (seed = seed *
// 134775813 + 1 modulo 2^32; an integer below n is the high half of seed * n,
// a real is seed / 2^32), so expected values are worked out beside the engine.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/particles/particles.h"
#include "script/random.h"
#include "runner/process_reset.h"

namespace parttest {

struct RRef {
  uint32_t seed;
  void Next() { seed = seed * 134775813u + 1u; }
  int32_t Below(uint32_t n) {
    Next();
    return int32_t((uint64_t(seed) * n) >> 32);
  }
  double Real() {
    Next();
    return seed / 4294967296.0;
  }
  // A uniform value of a range; no draw for an empty one.
  double Range(double lo, double hi) { return hi > lo ? lo + Real() * (hi - lo) : lo; }
};

// The wiggle wave: -1 at k = 0 rising to +1 at half the period.
inline double Wave(int64_t k, int32_t period) {
  double w = double(k % period) / (period / 4.0);
  if (w > 2) w = 4 - w;
  return w - 1;
}

// The record of a type the test made, read from the table.
inline const RParticleType* TypeRecord(int32_t ind) { return &g_particles.types.at(size_t(ind)); }

inline double Cos(double degrees) { return std::cos(degrees * std::numbers::pi / 180); }
inline double Sin(double degrees) { return std::sin(degrees * std::numbers::pi / 180); }

class ParticleTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSeed = 12345;
  void SetUp() override {
    ResetProcessState();
    SetRandomSeed(kSeed);
  }
  void TearDown() override { ResetParticleState(); }
  const std::vector<RParticle>& Parts(int32_t ps) { return GetParticleSystem(ps)->particles; }
};

}  // namespace parttest
