// Text files as the desktop's editors save them: UTF-8, some with a
// byte-order mark before the first character.
#pragma once

#include <string_view>

// The text without the UTF-8 byte-order mark at its start, if it has one.
std::string_view WithoutByteOrderMark(std::string_view text);
