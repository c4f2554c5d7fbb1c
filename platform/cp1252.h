// Conversions between the runner's single-byte strings (Windows-1252) and the
// Unicode text of fonts and of the desktop (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of one Windows-1252 byte; the five unassigned bytes
// map to themselves, as the system's converter does.
char32_t Cp1252ToUnicode(unsigned char byte);
std::string Cp1252ToUtf8(std::string_view text);
// Characters that Windows-1252 cannot hold become '?', as the system's
// converter makes them, so that each typed character stays one character;
// malformed UTF-8 (overlong forms included) is dropped. Typed text of every
// window, the game's and the toolkit's, goes through here.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace platform
