// Base-layer function returning 1, which graphics adds in its hand-declared call.
int BaseHelper() { return 1; }
