// Small sound files built in memory, and measurements of rendered audio.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/stream.h"

namespace soundtest {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// A 32-bit float WAVE file at 44.1 kHz, so the mixer sees the exact values.
inline std::vector<uint8_t> FloatWave(const std::vector<float>& samples, int channels = 1) {
  std::vector<uint8_t> b;
  uint32_t data_bytes = uint32_t(samples.size() * 4);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Put32(b, 36 + data_bytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 3);  // IEEE float
  Put16(b, uint16_t(channels));
  Put32(b, kRate);
  Put32(b, uint32_t(kRate * 4 * channels));
  Put16(b, uint16_t(4 * channels));
  Put16(b, 32);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, data_bytes);
  size_t at = b.size();
  b.resize(at + data_bytes);
  memcpy(b.data() + at, samples.data(), data_bytes);
  return b;
}

inline std::vector<float> Sine(double hz, int frames, double amplitude = 0.5) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[size_t(i)] = float(amplitude * std::sin(2 * kPi * hz * i / kRate));
  return s;
}

inline std::vector<float> Constant(float value, int frames) { return std::vector<float>(size_t(frames), value); }

inline CStream StreamOf(const std::vector<uint8_t>& bytes) { return CStream(bytes); }

// A format-0 MIDI file at 480 ticks per quarter and 120 beats per minute
// holding one note of the given length in ticks.
inline std::vector<uint8_t> OneNoteMidi(int note = 60, int ticks = 480, int program = 0) {
  std::vector<uint8_t> track = {0x00, uint8_t(0xC0), uint8_t(program), 0x00, 0x90, uint8_t(note), 100};
  // delta as a variable-length quantity
  std::vector<uint8_t> vlq;
  uint32_t v = uint32_t(ticks);
  vlq.push_back(uint8_t(v & 0x7F));
  while (v >>= 7) vlq.insert(vlq.begin(), uint8_t(0x80 | (v & 0x7F)));
  track.insert(track.end(), vlq.begin(), vlq.end());
  track.insert(track.end(), {0x80, uint8_t(note), 0x40, 0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  uint32_t n = uint32_t(track.size());
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(n >> (8 * i)));
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

// Root mean square of one side (0 left, 1 right) over frames [first, first + count).
inline double Rms(const std::vector<float>& lr, int side, size_t first, size_t count) {
  double sum = 0;
  for (size_t i = first; i < first + count; ++i) sum += double(lr[2 * i + size_t(side)]) * lr[2 * i + size_t(side)];
  return std::sqrt(sum / double(count));
}

inline double Peak(const std::vector<float>& lr, size_t first, size_t count) {
  double peak = 0;
  for (size_t i = 2 * first; i < 2 * (first + count); ++i) peak = std::max(peak, double(std::fabs(lr[i])));
  return peak;
}

inline double Db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace soundtest
