// A General MIDI synthesiser with several stereo outputs. Channel c sounds on
// output c % outputs, so a player that owns the channels o, o + outputs,
// o + 2 * outputs, ... hears only itself on output o.
#pragma once

#include <cstdint>

namespace platform {

class CMidiSynth;

// Null when no synthesiser or General MIDI soundfont is available.
CMidiSynth* MidiSynthOpen(int outputs, int rate);
void MidiSynthClose(CMidiSynth* synth);
// One channel message; status is the message type in the high nibble
// (0x80 .. 0xE0), the channel is the synth's own (0 .. 16 * outputs - 1).
void MidiSynthSend(CMidiSynth* synth, int channel, uint8_t status, uint8_t data1, uint8_t data2);
// Makes a channel a percussion channel (General MIDI channel 10) or a melodic
// one, with program 0 selected.
void MidiSynthSetDrums(CMidiSynth* synth, int channel, bool drums);
// Renders `frames` frames into 2 * outputs planar buffers (left, right of
// output 0, then of output 1, ...), overwriting them.
void MidiSynthRender(CMidiSynth* synth, int frames, float** buffers);

}  // namespace platform
