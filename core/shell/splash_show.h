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
