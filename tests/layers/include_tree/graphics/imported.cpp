#import "core/game_state.h"
