// Plain blocking message boxes for start-up and load failures.
#pragma once

#include <string>

namespace platform {

// Shows text with one OK button and waits for it. Without a display (or with
// VANTREL_MESSAGES=stderr in the environment) the text goes to standard error
// as "title: text" instead.
void ShowPlainMessage(const std::string& title, const std::string& text);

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
