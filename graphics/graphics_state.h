// The drawing state a game changes as it runs, as one reset.
#pragma once

// Restores the start-up drawing state: colour black, alpha 1, circle
// precision 24, no primitive under way, the default font with left and top
// alignment, 3D mode off, no drawing surfaces (drawing goes to the screen)
// and the device's render switches at their start values. The device itself
// and the game window keep their state: it stands for live platform
// objects, which CreateDevice, ReleaseDevice and AttachWindow manage, and
// the default font is kept to the end of the program.
void ResetGraphicsState();
