// The desktop clipboard, for text. Strings are the runner's single-byte
// Windows-1252 text; the desktop sees UTF-8. Without a desktop (no video
// driver can start) the text is kept inside the process so copy and paste
// still work within the runner.
#pragma once

#include <string>

bool ClipboardSetText(const std::string& text);
std::string ClipboardGetText();
bool ClipboardHasText();
