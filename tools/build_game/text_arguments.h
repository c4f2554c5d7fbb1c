// Text arguments written without their quotes. An action's text argument is
// compiled as code unless its kind says otherwise, so "Welcome to the game"
// compiles to names the game reads at run time; a name that nothing in the
// game has stops the game with "Unknown variable". build_game refuses it
// before it packs, with the hint to quote the text.
#pragma once

#include "tools/build_game/section_readers.h"

// Checks every noted text argument (RReadContext::named_text_arguments)
// against the names the game has: its variables (every name its code uses),
// constants, resources, scripts and the built-in variables and functions.
// Fails at the first argument holding a name that is none of them, with
// the hint its type needs (quotes for a text, digits for a number). A colour
// argument fails too when it is a quoted text.
void CheckNamedTextArguments(RReadContext& c);
// The forms a colour argument takes, for messages.
const char* ColourForms();
