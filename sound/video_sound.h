// The sound track of a video that shows: one voice of its own in the mixer,
// beside the game's samples, started with the picture and stopped with it.
#pragma once

#include "platform/audio/audio_device.h"

// Plays the decoded track from its start, replacing any video sound that
// plays; nothing without a running engine or for an empty track.
void PlayVideoSound(platform::RPcmSound pcm);
// Plays the track held from its start again (a looping video restarting).
void RestartVideoSound();
// Stops the track and lets it go.
void StopVideoSound();
