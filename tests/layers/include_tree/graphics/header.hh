#pragma once
#include "core/game_state.h"
