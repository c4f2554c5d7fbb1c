// Showing splashes with the process's splash settings: each call lays the
// splash window out, shows the content and returns when the splash has ended
// (or at once for a splash beside the running game). The first three answer
// false when there was nothing to show; their callers report it.
#pragma once

#include <cstdint>
#include <string>

bool ShowSplashVideo(const std::string& file, bool loop);
bool ShowSplashImage(const std::string& file, int32_t delay_ms);
bool ShowSplashText(const std::string& file, int32_t delay_ms);
// Opens the address in the desktop's browser and ends at once; secure mode
// refuses it. Always true.
bool ShowSplashWeb(const std::string& address, int32_t delay_ms);

// The messages of refused shows.
inline constexpr const char* kSplashVideoMissing = "Video file not found (or name too long).";
inline constexpr const char* kSplashImageMissing = "Image file not found.";
inline constexpr const char* kSplashTextMissing = "Text file not found.";
// How every show call ends: a refused show reports its message (not
// fatal), then the input spent meanwhile is dropped.
void FinishSplashCall(bool shown, const char* message);
// Full screen, or (not full) inside the game window, for this and later
// splashes.
void ChooseSplashFullScreen(bool full);
