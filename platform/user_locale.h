// The user's locale, read without changing the process's own (C) locale.
#pragma once

#include <string>

namespace platform {

// The decimal separator of the user's numeric locale (from the environment:
// LC_ALL, LC_NUMERIC, LANG); "." when the locale cannot be opened.
std::string UserDecimalSeparator();
// Puts another separator in place of the locale's ("" reads the locale
// again); tests use it to stand in for a user's settings.
void SetUserDecimalSeparator(const std::string& separator);

}  // namespace platform
