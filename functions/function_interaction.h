// The interaction family of built-in functions, in groups: the keyboard,
// mouse and joystick functions (function_interaction_input.cpp), the
// highscore table (function_interaction_highscore.cpp), and the popup menu
// and the colour, file and folder dialogs (function_interaction_dialogs.cpp).
// RegisterInteractionFunctions (function_interaction_register.cpp) registers
// the family's names in its fixed order.
#pragma once

#include <span>

#include "script/function_registry.h"

std::span<const RFunctionRow> InteractionInputRows();
std::span<const RFunctionRow> InteractionHighscoreRows();
std::span<const RFunctionRow> InteractionDialogRows();
std::span<const RFunctionRow> InteractionSplashRows();

// The game information page (function_interaction_info.cpp).
bool F_show_info(CInstance*, CInstance*, int, RValue*, RValue&);
bool F_load_info(CInstance*, CInstance*, int, RValue*, RValue&);
