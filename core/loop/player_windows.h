// What the game loop and the game window's input handlers ask of the
// player's windows that can show inside the game window: the game
// information page and splashes. While either shows there, no game step
// runs and the handlers record no input; released keys and close requests
// go to the window that shows.
#pragma once

// The game information page.
void ShowGameInformation();
bool IsGameInformationInWindow();
void CloseGameInformationInWindow();

// Splashes.
bool IsSplashInWindow();
// Key 0 is a close request for the game window; 27 is Escape.
void HandleSplashKey(int key);
