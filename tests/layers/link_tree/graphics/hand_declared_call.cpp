// Reaches a function of the game without including any header of it.
int BaseHelper();
int GameOnlyFunction();
int DrawWithGame() { return BaseHelper() + GameOnlyFunction(); }
