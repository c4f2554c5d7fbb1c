// The texts the debugger shows: value texts, value lines and the contents of
// its information views (global variables, the variables of one instance,
// the list of instances), read from the running game.
#pragma once

#include <cstdint>
#include <string>

class CInstance;
struct RValue;

// A string as itself; a real that is a whole number in decimal; any other
// real in fixed point with 2, 4, 6 or 8 decimals, the fewest that show it
// exactly, else 10 (at most 10 significant digits): 3, 0.50, 0.1250,
// 0.3333333333.
std::string FormatDebugValue(const RValue& value);

// Appends name + ":" padded with blanks to 20 characters, the value text
// and CR LF; zero characters are left out.
void AppendValueLine(std::string& text, const std::string& name, const RValue& value);
// The same for a built-in variable read through its getter for the instance
// (index 0); real 0 when no built-in variable has the name.
void AppendBuiltinVariableLine(std::string& text, CInstance* instance, const std::string& name);

// The view of the most important global variables, then the user's globals.
std::string GlobalVariablesText();

// The view of one instance's variables, or "NO SUCH INSTANCE EXISTS".
std::string LocalVariablesText(int32_t id, const std::string& name);

// The table of the current room's live instances: id, object and sprite.
std::string InstancesText();

// The id of the last live instance of the current room whose precise shape
// holds the room mouse position; -1 when none.
int32_t InstanceUnderMouse();
