#inc\
lude "core/game_state.h"
