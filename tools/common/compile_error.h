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

// The message, with what it is about added when the source shows it at the
// error's place: the name of the function or script a wrong argument count
// was about, the symbol an unexpected symbol is (or the end of the code).
// Source is compiled again, as a program or an expression, to tell the end
// apart; the pending code error is kept.
std::string MessageWithItsSubject(const std::string& source, bool expression, const RCompileErrorPlace& place);

// The place of a 1-based position in source, the way an error there would be
// placed, with the message.
RCompileErrorPlace PlaceOfPosition(const std::string& source, bool expression, int32_t position,
                                   const std::string& message);

// Code the language takes although it almost surely holds a mistake: a
// string never closed (refused by the tools, where it opens) and a comment
// never closed (warned about).
constexpr const char* kUnclosedStringMessage =
    "The string that starts here is not closed: it runs to the end of the code.";
constexpr const char* kUnclosedCommentMessage =
    "The comment that starts here is not closed: the rest of the code is part of it.";
