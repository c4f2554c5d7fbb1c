// Conversions between the runner's single-byte strings (Windows-1252, or
// another code page of a formatted page) and the Unicode text of fonts and of
// the desktop (UTF-8).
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
// The text in Windows-1252 when every character of it has a byte there;
// false otherwise, with bad the offset of the first character that has none
// or of the first bytes that are no UTF-8 (out is then incomplete). The
// game builder's text, which must come through unchanged, goes through here.
bool Utf8ToCp1252Exactly(std::string_view text, std::string& out, size_t& bad);
// The same when only the whole text matters: names read from the disk go
// through here, so a name the game is given leads back to the same file.
bool Utf8ToCp1252Exactly(std::string_view text, std::string& out);
// The upper case of a Windows-1252 letter (ASCII, the accented letters, and
// š, œ, ž, ÿ); any other byte unchanged. ß has no one-byte upper case.
unsigned char Cp1252Upper(unsigned char byte);

// Converts bytes of the named code page ("CP1251", "MACINTOSH", ...) with the
// system's converter. A byte the code page does not know is skipped, and a
// sequence cut off at the end is dropped. False when the system has no
// converter for the code page.
bool ConvertCodePageToUtf8(std::string_view bytes, const std::string& code_page, std::string& out);

}  // namespace platform
