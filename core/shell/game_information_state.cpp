// The game information page inside the game window: it cannot show yet.
#include "core/shell/player_windows.h"

void ShowGameInformation() {}
bool IsGameInformationInWindow() { return false; }
void CloseGameInformationInWindow() {}
