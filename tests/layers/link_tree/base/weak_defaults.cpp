// A hook whose weak default here the game replaces: the game defines it, not
// this layer. A weak function nothing else defines is this layer's own.
__attribute__((weak)) int HookWithWeakDefault() { return 0; }
__attribute__((weak)) int BaseWeakOnly() { return 2; }
