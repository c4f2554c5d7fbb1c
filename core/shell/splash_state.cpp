// Splashes inside the game window: none can show yet.
#include "core/shell/player_windows.h"

bool IsSplashInWindow() { return false; }
void HandleSplashKey(int) {}
