// The MIDI synthesiser over libfluidsynth with a General MIDI soundfont.
#include <fluidsynth.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/file_ops.h"
#include "platform/audio/midi_synth.h"

namespace platform {

// Owns the settings and synth that MidiSynthOpen creates; outputs fixes the channel count (16 per
// output) and the number of planar buffers rendered (2 per output).
class CMidiSynth {
 public:
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int outputs = 0;
};

namespace {

// A soundfont named by the environment wins if it exists, else the first existing standard path;
// an empty result makes MidiSynthOpen return null.
std::string FindSoundfont() {
  std::string chosen = GetEnvironment("VANTREL_SOUNDFONT");
  if (!chosen.empty() && PathExists(chosen)) return chosen;
  for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                           "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (PathExists(path)) return path;
  return "";
}

// A null function for each level keeps the library from printing anything.
void Quiet() {
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

CMidiSynth* MidiSynthOpen(int outputs, int rate) {
  if (outputs < 1) return nullptr;
  std::string font = FindSoundfont();
  if (font.empty()) return nullptr;
  Quiet();
  auto* s = new CMidiSynth;
  s->outputs = outputs;
  s->settings = new_fluid_settings();
  if (s->settings) {
    // For example, with 2 outputs there are 32 channels and two audio groups, so channel 5 sounds
    // on output 1.
    fluid_settings_setint(s->settings, "synth.midi-channels", 16 * outputs);
    fluid_settings_setint(s->settings, "synth.audio-groups", outputs);
    fluid_settings_setint(s->settings, "synth.audio-channels", outputs);
    // The engine applies its own effects per sound; the synth stays dry.
    fluid_settings_setint(s->settings, "synth.reverb.active", 0);
    fluid_settings_setint(s->settings, "synth.chorus.active", 0);
    fluid_settings_setint(s->settings, "synth.dynamic-sample-loading", 1);
    // With this off the library does no locking of its own, so only one thread at a time may call
    // into the synth.
    fluid_settings_setint(s->settings, "synth.threadsafe-api", 0);
    fluid_settings_setnum(s->settings, "synth.sample-rate", double(rate));
    s->synth = new_fluid_synth(s->settings);
  }
  // Failure at any stage frees only the parts already made, since MidiSynthClose skips null
  // members.
  if (!s->synth || fluid_synth_sfload(s->synth, font.c_str(), 1) == FLUID_FAILED) {
    MidiSynthClose(s);
    return nullptr;
  }
  return s;
}

void MidiSynthClose(CMidiSynth* s) {
  if (!s) return;
  if (s->synth) delete_fluid_synth(s->synth);
  if (s->settings) delete_fluid_settings(s->settings);
  delete s;
}

void MidiSynthSend(CMidiSynth* s, int channel, uint8_t status, uint8_t d1, uint8_t d2) {
  if (!s || channel < 0 || channel >= 16 * s->outputs) return;
  fluid_synth_t* fs = s->synth;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(fs, channel, d1 & 0x7F); break;
    case 0x90:
      // A note-on with velocity 0 counts as a note-off, as MIDI defines.
      if ((d2 & 0x7F) == 0) fluid_synth_noteoff(fs, channel, d1 & 0x7F);
      else fluid_synth_noteon(fs, channel, d1 & 0x7F, d2 & 0x7F);
      break;
    case 0xA0: fluid_synth_key_pressure(fs, channel, d1 & 0x7F, d2 & 0x7F); break;
    case 0xB0: fluid_synth_cc(fs, channel, d1 & 0x7F, d2 & 0x7F); break;
    case 0xC0: fluid_synth_program_change(fs, channel, d1 & 0x7F); break;
    case 0xD0: fluid_synth_channel_pressure(fs, channel, d1 & 0x7F); break;
    // The 14-bit bend takes d1 as its low 7 bits: d1 = 0, d2 = 0x40 gives 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(fs, channel, (d1 & 0x7F) | ((d2 & 0x7F) << 7)); break;
    default: break;
  }
}

void MidiSynthSetDrums(CMidiSynth* s, int channel, bool drums) {
  if (!s || channel < 0 || channel >= 16 * s->outputs) return;
  fluid_synth_set_channel_type(s->synth, channel, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
  // Bank 128 holds the soundfont's percussion presets.
  fluid_synth_bank_select(s->synth, channel, drums ? 128 : 0);
  fluid_synth_program_change(s->synth, channel, 0);
}

void MidiSynthRender(CMidiSynth* s, int frames, float** buffers) {
  if (!s || frames <= 0) return;
  // The buffers are cleared first because fluid_synth_process adds into them rather than
  // overwriting.
  for (int i = 0; i < 2 * s->outputs; ++i) memset(buffers[i], 0, sizeof(float) * size_t(frames));
  fluid_synth_process(s->synth, frames, 0, nullptr, 2 * s->outputs, buffers);
}

}  // namespace platform
