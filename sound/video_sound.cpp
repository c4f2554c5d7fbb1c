/*
 * Plays the video's track on a path of its own, held in g_sound.video_path; a new play removes any
 * path already held, and a stop removes the path from the mixer and drops it.
 */
#include "sound/video_sound.h"

#include <memory>
#include <utility>

#include "sound/sound_mixer.h"
#include "sound/sound_state.h"

void PlayVideoSound(platform::RPcmSound pcm) {
  // Runs first, so even a refused play leaves no old track sounding.
  StopVideoSound();
  if (!SoundEngineRunning() || pcm.Frames() == 0) return;
  auto segment = std::make_shared<RSegment>();
  segment->pcm = std::move(pcm);
  g_sound.video_path = g_sound.mixer.NewPath(false);
  g_sound.video_path->segment = std::move(segment);
  g_sound.mixer.Play(*g_sound.video_path, false, false);
}

void RestartVideoSound() {
  if (!g_sound.video_path) return;
  // Without this stop, the new play would sound alongside the old voice rather than replacing it.
  g_sound.mixer.Stop(*g_sound.video_path);
  g_sound.mixer.Play(*g_sound.video_path, false, false);
}

void StopVideoSound() {
  if (!g_sound.video_path) return;
  g_sound.mixer.Stop(*g_sound.video_path);
  g_sound.mixer.RemovePath(g_sound.video_path);
  g_sound.video_path.reset();
}
