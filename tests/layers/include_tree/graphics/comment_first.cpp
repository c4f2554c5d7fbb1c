/* A comment before the directive. */ #include "core/game_state.h"
