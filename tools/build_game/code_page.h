// The game's text is single-byte Windows-1252, the code page its strings,
// fonts and string functions count in; the description and its script files
// are UTF-8, as the desktop's editors save them. Their text is converted as
// it is read, so the game sees "é" as the one character 233 the author
// typed, and a character the code page lacks is refused where it stands
// instead of reaching the game as the bytes of its UTF-8 form.
#pragma once

#include <string>

#include "tools/build_game/description.h"

// The JSON document with every text, names included, in the code page.
// Fails at the first character the code page lacks, naming the field and
// the character's line and column in the text.
RJson JsonInCodePage(const CDescriptionSource& source, const RJson& value, const std::string& path);

// A text file's bytes, UTF-8 with or without a byte-order mark, in the code
// page; false with why naming the line and column of the first character
// the code page lacks or the first bytes that are no UTF-8.
bool FileTextInCodePage(const std::string& bytes, std::string& out, std::string& why);
