// Audio CD playback through command strings sent to the "cdaudio" device.
// Keeps no state: every operation opens the device by name and asks it.
// Times are milliseconds, tracks count from 1; the device's time format is
// left at "tmsf" after every operation.
#pragma once

#include <cstdint>
#include <string>

// The decimal digits of the reply, in order, as one number; 0 without digits.
int32_t ParseMciNumber(const std::string& reply);

void InitCdAudio();
bool IsCdPresent();
int32_t GetCdTrackCount();
bool IsCdPlaying();
bool IsCdPaused();
int32_t GetCdTrack();
int32_t GetCdLength();
int32_t GetCdTrackLength(int32_t track);
int32_t GetCdPosition();
int32_t GetCdTrackPosition();
void PlayCd(int32_t first, int32_t last);
void StopCd();
void PauseCd();
void ResumeCd();
void SetCdPosition(int32_t ms);
void SetCdTrackPosition(int32_t ms);
void OpenCdDoor();
void CloseCdDoor();
