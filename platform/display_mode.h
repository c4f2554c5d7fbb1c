// The display's size, depth, frequency and modes, and the mouse position on
// it. A mode set by the game is undone when the program ends.
#pragma once

#include <cstdint>

int32_t GetDisplayWidth();
int32_t GetDisplayHeight();
int32_t GetDisplayFrequency();
int32_t GetDisplayColorDepth();
bool TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool SetDisplaySize(int32_t width, int32_t height);
bool SetDisplayFrequency(int32_t frequency);
bool SetDisplayColorDepth(int32_t depth);
void ResetDisplayMode();
int32_t GetDisplayMouseX();
int32_t GetDisplayMouseY();
void SetDisplayMouse(int32_t x, int32_t y);
