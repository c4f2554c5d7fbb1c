// Standard MIDI files: the parser and the song it makes, a list of channel
// messages on one time line in seconds at the song's own tempo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RMidiEvent {
  double time = 0;  // seconds from the start at tempo factor 1
  uint8_t status = 0;  // 0x80 .. 0xE0 with the channel in the low nibble
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

struct RMidiSong {
  std::vector<RMidiEvent> events;  // in time order
  double length = 0;               // seconds: the last event or end of track
};

// Reads a standard MIDI file (formats 0, 1 and 2); false when the bytes are
// not one or are damaged. Every length is checked against the bytes left.
bool ParseMidiFile(const uint8_t* data, size_t size, RMidiSong& song);

// True when the bytes start like a standard MIDI file (possibly in a RIFF
// "RMID" wrapper).
bool LooksLikeMidi(const uint8_t* data, size_t size);
