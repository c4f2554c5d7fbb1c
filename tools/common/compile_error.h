// The place and message of a compile error, read back from the text the
// engine records for it ("Error in code at line L: ... at position C: msg"
// for programs, "Error in expression: ... position C: msg" for expressions).
#pragma once

#include <cstdint>
#include <string>

struct RCompileErrorPlace {
  int32_t line = 1;
  int32_t column = 0;
  std::string message;
};

// The column counts the characters of the error's line from 1, whatever the
// source's line ends (an error on the end of the code's last line end is at
// column 1 of the line after it) (the engine's own text counts the LF of a CR LF as the
// next line's first column).
RCompileErrorPlace ParseCodeErrorText(const std::string& text, bool expression, const std::string& source);

// The message, with the name of the function or script a wrong argument
// count was about added when the source shows it at the error's place.
std::string MessageWithCallName(const std::string& source, const RCompileErrorPlace& place);
