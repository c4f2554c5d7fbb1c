// Numbers of a description written as source text of the game's language.
// The language reads a number literal digit by digit, with no exponent
// notation, so the shortest decimal form of a double ("1e+15", "1e-07") does
// not reach the game as the same value.
#pragma once

#include <string>

// Source text that the game's compiler reads back as exactly value (a finite
// double): a plain decimal number when the language's number reader gives
// the value back, else a quotient or product of whole numbers that the
// language computes exactly, such as "(1 / 10000000)".
std::string ExactNumberText(double value);
