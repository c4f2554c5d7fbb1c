// The sound engine's process-wide state as one record, and its reset.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sound/sound_engine.h"
#include "sound/sound_mixer.h"

enum class ESoundEngine { Off, NoDevice, Device, Offline };

struct SoundState {
  ESoundEngine engine = ESoundEngine::Off;
  CSoundMixer mixer;
  std::vector<RSoundSample> samples;  // index = sample id
  std::string search_folder;
  std::string player_file;  // the file the multimedia player holds
  std::shared_ptr<CAudioPath> video_path;  // the sound of the video that shows
};

extern SoundState g_sound;

// Restores the start-up sound state: the engine off, every sample freed,
// the mixer emptied, no search folder and no file in the multimedia player.
void ResetSoundState();
