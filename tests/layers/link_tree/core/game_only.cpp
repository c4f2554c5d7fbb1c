// Strong core definitions that graphics reaches through hand declarations or weak symbols.
int GameOnlyFunction() { return 7; }
int GameWeakCall() { return 1; }
int game_weak_counter = 3;
int GameOverridable() { return 4; }
int game_overridable_flag = 5;
int HookWithWeakDefault() { return 6; }
