// The sound family of built-in functions: playing and shaping the sounds of
// the sound resources, and the audio CD with the media control commands.
#include "core/resources/sound.h"
#include "core/resources/sound_table.h"
#include "core/resources/sound_prepare.h"
#include "functions/function_families.h"
#include "functions/function_frame.h"
#include "platform/audio/cd_device.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "sound/sound_engine.h"
#include "sound/cd_audio.h"

namespace {

// Expands to the handler signature the registry takes, naming only the argument array and the
// result; the two instance pointers and the argument count go unnamed and unused in every handler
// here.
#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* args, RValue& result)

// The engine sample of the sound named by argument 0, preparing the sound when
// it has none (-1 when it cannot be prepared); false after reporting a sound
// that does not exist.
bool SoundSample(const RValue* args, int32_t& sample) {
  // A null sound is reported as a runtime error and sample is then left unset, so callers must
  // check the return before using it.
  CSound* sound = GetSound(ArgInt(args, 0));
  if (!sound) {
    ShowRuntimeError("Sound does not exist.", false);
    return false;
  }
  // A -1 from GetSoundSampleIndex is not rejected here; callers hand it to the engine as is.
  sample = GetSoundSampleIndex(*sound);
  return true;
}

// Each sample handler below has the same shape: look up the sample, act only when the lookup
// succeeded, and return true even after reporting a missing sound, leaving the result untouched.
HANDLER(F_sound_play) {
  (void)result;
  int32_t id;
  // The false flag plays the sample once; sound_loop makes the same call with true.
  if (SoundSample(args, id)) PlaySample(id, false);
  return true;
}

HANDLER(F_sound_loop) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id)) PlaySample(id, true);
  return true;
}

HANDLER(F_sound_stop) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id)) StopSample(id);
  return true;
}

bool F_sound_stop_all(CInstance*, CInstance*, int, RValue*, RValue&) {
  // Needs no sound index and does no lookup.
  StopAllSamples();
  return true;
}

HANDLER(F_sound_isplaying) {
  CSound* sound = GetSound(ArgInt(args, 0));
  // Unlike the other sample handlers, a missing sound reports no error and just gives false; the
  // && short-circuit keeps GetSoundSampleIndex from being called with a null sound.
  SetResultBool(result, sound && IsSamplePlaying(GetSoundSampleIndex(*sound)));
  return true;
}

HANDLER(F_sound_volume) {
  (void)result;
  int32_t id;
  // The 0 sits in the time slot that sound_fade fills from its third script argument, so
  // sound_volume sets the level with no fade time.
  if (SoundSample(args, id)) SetSampleVolume(id, 0, ArgReal(args, 1));
  return true;
}

HANDLER(F_sound_fade) {
  (void)result;
  int32_t id;
  // Script order is index, volume, time, but the engine call takes time before volume, so
  // arguments 2 and 1 swap places here.
  if (SoundSample(args, id)) SetSampleVolume(id, ArgInt(args, 2), ArgReal(args, 1));
  return true;
}

HANDLER(F_sound_pan) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id)) SetSamplePan(id, ArgReal(args, 1));
  return true;
}

HANDLER(F_sound_background_tempo) {
  (void)result;
  // Tempo and global volume act on the whole engine, not one sample, so no lookup or error report
  // happens.
  SetMasterTempo(ArgReal(args, 0));
  return true;
}

HANDLER(F_sound_global_volume) {
  (void)result;
  SetMasterVolume(ArgReal(args, 0));
  return true;
}

HANDLER(F_sound_set_search_directory) {
  (void)result;
  // This handler does no check of the directory text.
  SetSoundSearchFolder(ArgString(args, 0));
  return true;
}

HANDLER(F_sound_effect_set) {
  (void)result;
  int32_t id;
  // The effects value is read as an integer and passed through as is.
  if (SoundSample(args, id)) SetSampleEffects(id, ArgInt(args, 1));
  return true;
}

HANDLER(F_sound_effect_chorus) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id))
    SetSampleChorus(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), ArgReal(args, 4), ArgInt(args, 5),
                    ArgReal(args, 6), ArgInt(args, 7));
  return true;
}

HANDLER(F_sound_effect_compressor) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id))
    SetSampleCompressor(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), ArgReal(args, 4), ArgReal(args, 5),
                        ArgReal(args, 6));
  return true;
}

HANDLER(F_sound_effect_echo) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id))
    SetSampleEcho(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), ArgReal(args, 4), ArgInt(args, 5));
  return true;
}

HANDLER(F_sound_effect_flanger) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id))
    SetSampleFlanger(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), ArgReal(args, 4), ArgInt(args, 5),
                     ArgReal(args, 6), ArgInt(args, 7));
  return true;
}

HANDLER(F_sound_effect_gargle) {
  (void)result;
  int32_t id;
  // Rate and wave are both read as integers.
  if (SoundSample(args, id)) SetSampleGargle(id, ArgInt(args, 1), ArgInt(args, 2));
  return true;
}

HANDLER(F_sound_effect_equalizer) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id)) SetSampleEqualizer(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3));
  return true;
}

HANDLER(F_sound_effect_reverb) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id))
    SetSampleReverb(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), ArgReal(args, 4));
  return true;
}

HANDLER(F_sound_3d_set_sound_position) {
  (void)result;
  int32_t id;
  // The 3D setters read x, y, z as reals from arguments 1 to 3 in registered order.
  if (SoundSample(args, id)) SetSample3DPosition(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3));
  return true;
}

HANDLER(F_sound_3d_set_sound_velocity) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id)) SetSample3DVelocity(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3));
  return true;
}

HANDLER(F_sound_3d_set_sound_distance) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id)) SetSample3DDistance(id, ArgReal(args, 1), ArgReal(args, 2));
  return true;
}

HANDLER(F_sound_3d_set_sound_cone) {
  (void)result;
  int32_t id;
  if (SoundSample(args, id))
    SetSample3DCone(id, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3), ArgInt(args, 4), ArgInt(args, 5),
                    ArgReal(args, 6));
  return true;
}

// --- CD audio and media control commands ----------------------------------

bool F_cd_init(CInstance*, CInstance*, int, RValue*, RValue&) {
  // The CD handlers do no argument checks of their own and forward straight to the CD audio layer.
  InitCdAudio();
  return true;
}

bool F_cd_present(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultBool(result, IsCdPresent());
  return true;
}

bool F_cd_number(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // Counts, lengths and positions from the CD layer are returned as reals.
  SetResultReal(result, GetCdTrackCount());
  return true;
}

bool F_cd_playing(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultBool(result, IsCdPlaying());
  return true;
}

bool F_cd_paused(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultBool(result, IsCdPaused());
  return true;
}

bool F_cd_track(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetCdTrack());
  return true;
}

bool F_cd_length(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetCdLength());
  return true;
}

HANDLER(F_cd_track_length) {
  SetResultReal(result, GetCdTrackLength(ArgInt(args, 0)));
  return true;
}

bool F_cd_position(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetCdPosition());
  return true;
}

bool F_cd_track_position(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetCdTrackPosition());
  return true;
}

HANDLER(F_cd_play) {
  (void)result;
  // Plays from track argument 0 to track argument 1, matching the registered names first and last.
  PlayCd(ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

bool F_cd_stop(CInstance*, CInstance*, int, RValue*, RValue&) {
  StopCd();
  return true;
}

bool F_cd_pause(CInstance*, CInstance*, int, RValue*, RValue&) {
  PauseCd();
  return true;
}

bool F_cd_resume(CInstance*, CInstance*, int, RValue*, RValue&) {
  ResumeCd();
  return true;
}

HANDLER(F_cd_set_position) {
  (void)result;
  SetCdPosition(ArgInt(args, 0));
  return true;
}

HANDLER(F_cd_set_track_position) {
  (void)result;
  SetCdTrackPosition(ArgInt(args, 0));
  return true;
}

bool F_cd_open_door(CInstance*, CInstance*, int, RValue*, RValue&) {
  OpenCdDoor();
  return true;
}

bool F_cd_close_door(CInstance*, CInstance*, int, RValue*, RValue&) {
  CloseCdDoor();
  return true;
}

HANDLER(F_MCI_command) {
  // A reply buffer of 256 bytes, 255 of them for the reply's text.
  SetResultString(result, platform::MciSendString(ArgString(args, 0), 256));
  return true;
}

#undef HANDLER

}  // namespace

// Each entry gives the script name, handler, argument count and argument names; each count is one
// more than the highest argument index its handler reads, so a handler that reads a new argument
// needs its count raised too.
void RegisterSoundFunctions() {
  RegisterFunction("sound_play", F_sound_play, 1, "index");
  RegisterFunction("sound_loop", F_sound_loop, 1, "index");
  RegisterFunction("sound_stop", F_sound_stop, 1, "index");
  RegisterFunction("sound_stop_all", F_sound_stop_all, 0, "");
  RegisterFunction("sound_isplaying", F_sound_isplaying, 1, "index");
  RegisterFunction("sound_volume", F_sound_volume, 2, "index, volume");
  RegisterFunction("sound_fade", F_sound_fade, 3, "index, volume, time");
  RegisterFunction("sound_pan", F_sound_pan, 2, "index, pan");
  RegisterFunction("sound_background_tempo", F_sound_background_tempo, 1, "factor");
  RegisterFunction("sound_global_volume", F_sound_global_volume, 1, "volume");
  RegisterFunction("sound_set_search_directory", F_sound_set_search_directory, 1, "directory");
  RegisterFunction("sound_effect_set", F_sound_effect_set, 2, "index, effects");
  RegisterFunction("sound_effect_chorus", F_sound_effect_chorus, 8, "index, wetdry, depth, feedback, frequency, wave, delay, phase");
  RegisterFunction("sound_effect_compressor", F_sound_effect_compressor, 7, "index, gain, attack, release, threshold, ratio, delay");
  RegisterFunction("sound_effect_echo", F_sound_effect_echo, 6, "index, wetdry, feedback, leftdelay, rightdelay, pandelay");
  RegisterFunction("sound_effect_flanger", F_sound_effect_flanger, 8, "index, wetdry, depth, feedback, frequency, wave, delay, phase");
  RegisterFunction("sound_effect_gargle", F_sound_effect_gargle, 3, "index, rate, wave");
  RegisterFunction("sound_effect_equalizer", F_sound_effect_equalizer, 4, "index, center, bandwidth, gain");
  RegisterFunction("sound_effect_reverb", F_sound_effect_reverb, 5, "index, gain, mix, time, ratio");
  RegisterFunction("sound_3d_set_sound_position", F_sound_3d_set_sound_position, 4, "index, x, y, z");
  RegisterFunction("sound_3d_set_sound_velocity", F_sound_3d_set_sound_velocity, 4, "index, x, y, z");
  RegisterFunction("sound_3d_set_sound_distance", F_sound_3d_set_sound_distance, 3, "index, mindist, maxdist");
  RegisterFunction("sound_3d_set_sound_cone", F_sound_3d_set_sound_cone, 7, "index, x, y, z, anglein, angleout, voloutside");

  // The CD and media control names follow the sound names in the same registration call.
  RegisterFunction("cd_init", F_cd_init, 0, "");
  RegisterFunction("cd_present", F_cd_present, 0, "");
  RegisterFunction("cd_number", F_cd_number, 0, "");
  RegisterFunction("cd_playing", F_cd_playing, 0, "");
  RegisterFunction("cd_paused", F_cd_paused, 0, "");
  RegisterFunction("cd_track", F_cd_track, 0, "");
  RegisterFunction("cd_length", F_cd_length, 0, "");
  RegisterFunction("cd_track_length", F_cd_track_length, 1, "track");
  RegisterFunction("cd_position", F_cd_position, 0, "");
  RegisterFunction("cd_track_position", F_cd_track_position, 0, "");
  RegisterFunction("cd_play", F_cd_play, 2, "first, last");
  RegisterFunction("cd_stop", F_cd_stop, 0, "");
  RegisterFunction("cd_pause", F_cd_pause, 0, "");
  RegisterFunction("cd_resume", F_cd_resume, 0, "");
  RegisterFunction("cd_set_position", F_cd_set_position, 1, "position");
  RegisterFunction("cd_set_track_position", F_cd_set_track_position, 1, "position");
  RegisterFunction("cd_open_door", F_cd_open_door, 0, "");
  RegisterFunction("cd_close_door", F_cd_close_door, 0, "");
  RegisterFunction("MCI_command", F_MCI_command, 1, "command");
}
