// Plain blocking message boxes for start-up and load failures. Titles and
// texts are the program's Windows-1252 text; the boxes and standard error
// are given them in UTF-8, as the desktop and its terminals read.
#pragma once

#include <string>

namespace platform {

// Writes "title: text" to standard error and, with a display (and without
// VANTREL_MESSAGES=stderr in the environment), shows the text with one OK
// button and waits for it.
void ShowPlainMessage(const std::string& title, const std::string& text);

// Whether VANTREL_MESSAGES=stderr asks for every message on standard error
// instead of in a window.
bool MessagesOnStandardError();

// Writes "title: text" (the default title when empty) as one line to
// standard error; the text's own line ends become LF.
void WriteMessageToStandardError(const std::string& title, const std::string& text);

// The title used for messages given without one (the application's name).
void SetDefaultMessageTitle(const std::string& title);

// A Yes/No question; without a display the answer is No.
bool AskYesNo(const std::string& title, const std::string& text);

}  // namespace platform

// The application's plain blocking message, under the default title: every
// layer's way to tell the player something before or outside the game.
void ShowMessage(const std::string& text);
// Redirects ShowMessage (nullptr restores the message box): in-process
// readers of game data collect messages instead of showing them.
using TMessageSink = void (*)(const std::string& text);
void SetMessageSink(TMessageSink sink);
