// Inputs the sound-data fuzzer found, kept as bytes: each must now be read
// cleanly (trimmed to the bytes there, or refused) instead of asking for
// gigabytes or stalling the mix.
#include <gtest/gtest.h>

#include <vector>

#include "base/stream.h"
#include "platform/audio/audio_device.h"
#include "sound/sound_engine.h"
#include "sound/sound_midi.h"
#include "sound/sound_wave.h"
#include "tests/support/fixtures/sound_fixtures.h"

using namespace soundtest;

// Under AddressSanitizer, an allocation of more than 1 GiB fails (returns
// null) instead of quietly reserving address space, so a reader that asks
// for gigabytes fails these tests.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=1024:allocator_may_return_null=1";
}

namespace {

// A wave file with a 16-byte format chunk and the given data chunk length
// field, followed by `data`.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data_len,
                          const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  Put32(b, uint32_t(36 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, uint16_t(channels * bits / 8));
  Put16(b, bits);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, data_len);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(SoundDataRegression, WaveChunkLengthsPastTheEndAreTrimmed) {
  // Found by the fuzzer: a data chunk declaring 0xFF000010 bytes made the
  // decoder allocate 4 GiB for a 61-byte file.
  // (61 bytes: a float mono format chunk, then 17 bytes of data.)
  const std::vector<uint8_t> bytes = {
      0x52, 0x49, 0x46, 0x46, 0x34, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20,
      0x10, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0xb1, 0x02, 0x00,
      0x04, 0x00, 0x20, 0x00, 0x64, 0x61, 0x74, 0x61, 0x10, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74, 0x00, 0x00, 0xc0};
  platform::RPcmSound pcm;
  ASSERT_TRUE(DecodeWaveChecked(bytes.data(), bytes.size(), pcm));
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_EQ(pcm.Frames(), 4u);  // the whole frames that are there

  // The same trimming for a 16-bit file whose RIFF and data lengths both lie.
  auto cut = Wave(1, 1, kRate, 16, 0xFFFFFFFFu, {0, 0, 0, 0x40, 0, 0xC0});
  cut[4] = cut[5] = cut[6] = cut[7] = 0xFF;
  ASSERT_TRUE(DecodeWaveChecked(cut.data(), cut.size(), pcm));
  EXPECT_EQ(pcm.Frames(), 3u);
}

TEST(SoundDataRegression, WavesThatCannotBeDecodedSafelyAreRefused) {
  std::vector<uint8_t> no_format = {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0};
  // A first chunk claiming all of memory hides everything after it.
  std::vector<uint8_t> huge_first = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T',
                                     0xFF, 0xFF, 0xFF, 0xFF};
  auto tail = Wave(1, 1, kRate, 8, 4, {1, 2, 3, 4});
  huge_first.insert(huge_first.end(), tail.begin() + 12, tail.end());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // 4000 8-bit samples at 1 Hz would resample to 176 million floats.
      {"rate 1 Hz", Wave(1, 1, 1, 8, 4000, std::vector<uint8_t>(4000, 0x80))},
      // Found by the fuzzer: the resampler computes a negative buffer size.
      {"rate 4.2 MHz", Wave(1, 2, 4205329, 8, 8, {0x80, 0x80, 0xC8, 0x3C, 0xFF, 0x00, 0x80, 0x80})},
      {"rate 0", Wave(1, 1, 0, 8, 4, {1, 2, 3, 4})},
      {"no channels", Wave(1, 0, kRate, 8, 4, {1, 2, 3, 4})},
      {"no format chunk", no_format},
      {"chunk hiding the rest", huge_first},
      {"cut inside the header", std::vector<uint8_t>(tail.begin(), tail.begin() + 20)},
  };
  for (const auto& c : cases) {
    platform::RPcmSound pcm;
    EXPECT_FALSE(DecodeWaveChecked(c.bytes.data(), c.bytes.size(), pcm)) << c.what;
    EXPECT_TRUE(pcm.samples.empty()) << c.what;
  }
}

// Found by the fuzzer: a looped song a few picoseconds long (tempo 1 us per
// quarter at 32767 ticks per quarter, one tick of notes) made the mixer replay
// it tens of millions of times per block, stalling the mix for good.
TEST(SoundDataRegression, LoopedSongOfAFewPicosecondsKeepsTheMixRunning) {
  const std::vector<uint8_t> song_file = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x7F, 0xFF, 'M', 'T', 'r', 'k', 0, 0, 0, 19,
      0x00, 0xFF, 0x51, 3, 0, 0, 1, 0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  RMidiSong song;
  ASSERT_TRUE(ParseMidiFile(song_file.data(), song_file.size(), song));
  EXPECT_GT(song.length, 0.0);
  EXPECT_LT(song.length, 1e-9);

  ASSERT_TRUE(InitSoundEngineOffline());
  CStream stream(song_file);
  int32_t id = LoadSampleFromMemory(stream, kSampleNormal);
  if (id < 0) {
    ShutdownSoundEngine();
    GTEST_SKIP() << "no MIDI synthesiser or soundfont";
  }
  PlaySample(id, true);
  std::vector<float> out(2 * 4096);
  RenderSound(out.data(), 4096);
  EXPECT_TRUE(IsSamplePlaying(id));
  ShutdownSoundEngine();
}

}  // namespace
