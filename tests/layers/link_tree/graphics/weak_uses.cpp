// Reaches the game through weak symbols: references taken only when the game
// is linked in, and defaults that the game's strong definitions replace.
int GameWeakCall() __attribute__((weak));
extern int game_weak_counter __attribute__((weak));
__attribute__((weak)) int GameOverridable() { return 0; }
__attribute__((weak)) int game_overridable_flag = 0;
int HookWithWeakDefault();
int BaseWeakOnly();

int DrawWithWeakGame() {
  int total = GameOverridable() + game_overridable_flag + HookWithWeakDefault() + BaseWeakOnly();
  if (GameWeakCall) total += GameWeakCall();
  if (&game_weak_counter) total += game_weak_counter;
  return total;
}
