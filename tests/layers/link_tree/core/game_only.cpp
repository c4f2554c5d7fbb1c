int GameOnlyFunction() { return 7; }
