// The mix on the audio thread must never wait on the memory allocator: this
// executable replaces the global allocation functions with counting ones, and
// a render of many voices through the full effect chain (voices ending,
// fades, pan and 3D placement under way, tails dying away) must make no
// allocation and free nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sound/sound_engine.h"
#include "tests/support/fixtures/sound_fixtures.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_frees{0};

void* Allocate(std::size_t n, std::size_t align) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t)) p = std::malloc(n);
  else if (posix_memalign(&p, align, n) != 0) p = nullptr;
  return p;
}

void Release(void* p) {
  if (p && g_counting.load(std::memory_order_relaxed)) g_frees.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Allocate(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = Allocate(n, std::size_t(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = Allocate(n, std::size_t(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

using namespace soundtest;

namespace {

class RenderAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitSoundEngineOffline());
    SetMasterVolume(1);
  }
  void TearDown() override { ShutdownSoundEngine(); }

  int32_t Load(const std::vector<float>& samples, int32_t kind) {
    CStream stream = StreamOf(FloatWave(samples));
    return LoadSampleFromMemory(stream, kind);
  }

  // Allocations and frees made while rendering `frames` in device-sized calls.
  std::pair<long, long> CountedRender(int frames) {
    std::vector<float> out(2 * 1024);
    g_allocations = 0;
    g_frees = 0;
    g_counting = true;
    for (int done = 0; done < frames; done += 1024) RenderSound(out.data(), 1024);
    g_counting = false;
    return {g_allocations.load(), g_frees.load()};
  }
};

TEST_F(RenderAllocation, FullChainOnManyVoicesAllocatesNothing) {
  constexpr int kVoices = 64;
  for (int v = 0; v < kVoices; ++v) {
    // Every fourth voice is short and not looped, so voices end and their
    // paths run their effect tails during the counted render.
    const bool short_once = v % 4 == 3;
    const int32_t id = Load(Sine(150 + 13 * v, short_once ? 2000 : 22050, 0.1), v % 3 == 2 ? kSample3D : kSampleNormal);
    ASSERT_GE(id, 0);
    SetSampleEffects(id, 511);
    SetSamplePan(id, (v % 5 - 2) / 2.0);
    SetSample3DPosition(id, v - 32.0, 1, 4);
    PlaySample(id, !short_once);
    if (v % 2 == 0) SetSampleVolume(id, 300, 0.5);  // a fade runs through the render
  }
  // Warm-up: the first blocks are no different, but a lazily grown buffer
  // would show here rather than in the steady state.
  const auto [first_allocations, first_frees] = CountedRender(1024);
  EXPECT_EQ(first_allocations, 0);
  EXPECT_EQ(first_frees, 0);
  const auto [allocations, frees] = CountedRender(44100);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(frees, 0);

  // Changes of every kind waiting for the next render: taking them in
  // allocates and frees nothing either (a replaced chain or effect is freed
  // later, by the game side).
  for (int32_t id = 0; id < kVoices; id += 3) {
    StopSample(id);
    PlaySample(id, true);
    SetSampleVolume(id, 50, 0.8);
    SetSamplePan(id, -0.5);
    SetSample3DPosition(id, 2, 0, 1);
    SetSampleChorus(id, 80, 20, 10, 2, 0, 10, 1);
    SetSampleCompressor(id, 3, 5, 100, -30, 4, 1);
    SetSampleEcho(id, 40, 30, 120, 80, 1);  // echo memory is sized anew: a new echo is swapped in
    SetSampleReverb(id, -3, -6, 800, 0.3);
  }
  SetSampleEffects(1, 2 | 16);  // a new chain
  SetSampleEffects(4, 0);       // no chain
  SetMasterVolume(0.9);
  const auto [command_allocations, command_frees] = CountedRender(1024);
  EXPECT_EQ(command_allocations, 0);
  EXPECT_EQ(command_frees, 0);
}

// The counter itself works: without this the test above could pass on a
// hook that is never called.
std::vector<int>* volatile g_kept = nullptr;  // keeps the allocation below from being optimised away

TEST_F(RenderAllocation, TheCounterSeesAllocations) {
  g_allocations = 0;
  g_counting = true;
  g_kept = new std::vector<int>(100);
  g_counting = false;
  delete g_kept;
  EXPECT_GE(g_allocations.load(), 2);
}

}  // namespace
