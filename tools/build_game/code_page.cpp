/*
 * Converts UTF-8 text from the game description and its files into Windows-1252, refusing at the
 * first character that cannot be converted. JsonInCodePage walks a JSON value recursively,
 * converts every string and object key, and builds a field path for its messages.
 * FileTextInCodePage does the same for one file's bytes after removing any byte-order mark. Both
 * word their failure through PlaceAndCharacter, giving the line and column.
 */
#include "tools/build_game/code_page.h"

#include "platform/text/cp1252.h"
#include "tools/common/text_file.h"

namespace {

// UTF-8 continuation bytes have the pattern 10xxxxxx and are not counted as columns, so a two-byte
// "é" moves the column on by one.
bool IsContinuationByte(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

// Where the byte at offset stands, counted in characters from 1, and what
// stands there, for a message.
std::string PlaceAndCharacter(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if (!IsContinuationByte(text[i])) {
      ++column;
    }
  }
  // Takes the lead byte plus at most three continuation bytes, the longest a UTF-8 character can
  // be.
  size_t end = offset + 1;
  while (end < text.size() && end - offset < 4 && IsContinuationByte(text[end])) ++end;
  const std::string_view character = text.substr(offset, end - offset);
  // Bytes that are no UTF-8 convert to nothing at all.
  const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
  if (platform::Utf8ToCp1252(character).empty())
    return where + "the bytes there are no UTF-8 text (save the file as UTF-8)";
  return where + "the character \"" + std::string(character) +
         "\" is not in the game's code page, Windows-1252 (its letters are those of Western European languages)";
}

// The text in the code page; fails at path naming the character's place.
std::string TextInCodePage(const CDescriptionSource& source, const std::string& path, const std::string& text) {
  std::string out;
  size_t bad = 0;
  // FailAsWritten throws, so out is returned only when the whole text converted; the path is
  // passed as it is because it is built from the UTF-8 keys.
  if (!platform::Utf8ToCp1252Exactly(text, out, bad)) source.FailAsWritten(path, PlaceAndCharacter(text, bad));
  return out;
}

std::string Joined(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

}  // namespace

RJson JsonInCodePage(const CDescriptionSource& source, const RJson& value, const std::string& path) {
  if (value.is_string()) return TextInCodePage(source, path, value.get<std::string>());
  if (value.is_array()) {
    RJson out = RJson::array();
    for (size_t i = 0; i < value.size(); ++i)
      out.push_back(JsonInCodePage(source, value[i], path + "[" + std::to_string(i + 1) + "]"));
    return out;
  }
  // Numbers, booleans and null are returned unchanged.
  if (!value.is_object()) return value;
  RJson out = RJson::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string at = Joined(path, it.key());
    // The key itself is converted for the output object, while the path keeps the key's UTF-8 form
    // for messages.
    out[TextInCodePage(source, at, it.key())] = JsonInCodePage(source, it.value(), at);
  }
  return out;
}

bool FileTextInCodePage(const std::string& bytes, std::string& out, std::string& why) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  size_t bad = 0;
  if (platform::Utf8ToCp1252Exactly(text, out, bad)) return true;
  why = PlaceAndCharacter(text, bad);
  return false;
}
