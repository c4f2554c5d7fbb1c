// The error window: shows the accumulated error messages with Abort, Ignore,
// Copy and Clear. Closing the window counts as Abort.
#pragma once

#include <string>

// Appends the text to the window's list and shows it modally; true when the
// player chose to abort. Without ignore allowed only Abort is offered.
bool ShowErrorForm(const std::string& text, bool allow_ignore);
