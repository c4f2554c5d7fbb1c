#include "sound/sound_wave.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/audio_device.h"

namespace {

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

struct RWaveLayout {
  bool has_format = false;
  bool has_data = false;
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t bits = 0;
  uint64_t data_bytes = 0;
  size_t cut_chunk = 0;  // offset of a chunk header whose length runs past the end; 0 for none
};

// Walks the chunks after "WAVE". Every step moves forward by at least eight
// bytes, so the walk ends within size / 8 steps.
RWaveLayout ReadLayout(const uint8_t* data, size_t size) {
  RWaveLayout w;
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t* id = data + at;
    uint64_t len = Le(data + at + 4, 4);
    size_t left = size - at - 8;
    if (len > left) {
      w.cut_chunk = at;
      len = left;
    }
    if (memcmp(id, "fmt ", 4) == 0 && len >= 16 && !w.has_format) {
      w.has_format = true;
      w.channels = Le(data + at + 10, 2);
      w.rate = Le(data + at + 12, 4);
      w.bits = Le(data + at + 22, 2);
    } else if (memcmp(id, "data", 4) == 0 && !w.has_data) {
      w.has_data = true;
      w.data_bytes = len;
    }
    at += 8 + size_t(len);
    if ((len & 1) && at < size) ++at;  // chunks are padded to even lengths
  }
  return w;
}

// An upper bound of the float samples the decoder makes of the data: every
// sample takes at least `bits` bits, and resampling to the device rate
// multiplies the frames by device rate / file rate.
double DecodedSamplesAtMost(const RWaveLayout& w) {
  double samples = double(w.data_bytes) * 8.0 / double(std::max<uint32_t>(w.bits, 1));
  double frames = samples / double(w.channels);
  return frames * double(std::min<uint32_t>(w.channels, 2)) * double(platform::kAudioRate) / double(w.rate);
}

}  // namespace

bool DecodeWaveChecked(const uint8_t* data, size_t size, platform::RPcmSound& out) {
  out = platform::RPcmSound{};
  if (!data || size < 12 || size > size_t(INT32_MAX)) return false;
  if (memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) return false;
  RWaveLayout w = ReadLayout(data, size);
  if (!w.has_format || !w.has_data || w.channels == 0 || w.rate == 0 || w.rate > kMaxWaveRate) return false;
  if (DecodedSamplesAtMost(w) > kMaxDecodedWaveSamples) return false;
  bool riff_too_long = Le(data + 4, 4) > size - 8;
  if (!w.cut_chunk && !riff_too_long) return platform::DecodeWave(data, size, out);
  // A cut file: the decoder gets a copy whose lengths match the bytes there.
  std::vector<uint8_t> fixed(data, data + size);
  PutLe32(fixed.data() + 4, uint32_t(size - 8));
  if (w.cut_chunk) PutLe32(fixed.data() + w.cut_chunk + 4, uint32_t(size - w.cut_chunk - 8));
  return platform::DecodeWave(fixed.data(), fixed.size(), out);
}
