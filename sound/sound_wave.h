// Wave files from the game data, checked before the decoder sees them: the
// decoder trusts each chunk's declared length and allocates it whole, and it
// resamples to the device rate, so a few bytes could otherwise ask for
// gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
struct RPcmSound;
}

// The most decoded float samples a wave may give (256 MiB, about 12 minutes
// of stereo at the device rate). A longer sound plays from a file instead,
// streamed by the multimedia player.
constexpr double kMaxDecodedWaveSamples = double(1 << 26);
// The highest sample rate taken, above any recording rate in use; the
// resampler cannot take much higher ratios.
constexpr uint32_t kMaxWaveRate = 1000000;

// Decodes a RIFF WAVE file held in memory. A chunk whose declared length runs
// past the end of the bytes (a cut file) is read as the bytes that are there;
// a file whose decoded size would pass kMaxDecodedWaveSamples, with a rate
// above kMaxWaveRate, or without a format or data chunk, is refused. False
// (and `out` empty) for anything that is not a wave file or cannot be decoded.
bool DecodeWaveChecked(const uint8_t* data, size_t size, platform::RPcmSound& out);
