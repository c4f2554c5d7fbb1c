// A picture shown over the whole game window, above the drawn frame, by
// every present until it is taken away: how the player's windows that show
// inside the game window (the game information page, splashes) reach the
// screen, since the game window draws with OpenGL.
#pragma once

#include <cstdint>
#include <vector>

// Pixels R, G, B, A row by row from the top; the picture is stretched over
// the client area. False (and nothing shown) without a draw device or for a
// picture whose size does not match its pixels.
bool ShowOverGameWindow(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);
void RemoveGameWindowOverlay();
bool GameWindowOverlayShown();
