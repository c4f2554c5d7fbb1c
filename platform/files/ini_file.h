// INI files with the usual Windows profile semantics: "[section]" headers and
// "key=value" lines, section and key names compared without regard to ASCII
// case, blanks around names and values ignored, a value in matching quotes
// read without them, the first matching section and key winning. Lines that
// are neither (comments, text before the first section) are kept as they are.
//
// Every change reads the file, edits its lines and replaces it whole
// (temporary file + rename) under the folder's advisory lock: a writer killed
// half-way leaves the old or the new file, and two processes changing
// different keys at once both keep their change.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Values read are cut to this many characters.
constexpr size_t kIniMaxValueLength = 2047;

struct RIniLine {
  enum Kind { Other, Section, Key } kind = Other;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed, quotes kept
  std::string raw;    // the line as in the file, without its LF
};
std::vector<RIniLine> ParseIniText(const std::string& text);
std::string FormatIniLines(const std::vector<RIniLine>& lines);

// Readers of the file at a native path; a missing file has no sections.
bool IniReadValue(const std::string& path, const std::string& section, const std::string& key, std::string& value);
bool IniKeyExists(const std::string& path, const std::string& section, const std::string& key);
// True when the section exists and holds at least one key.
bool IniSectionHasKeys(const std::string& path, const std::string& section);

// Writers; false when the file cannot be written, or for IniWriteValue when
// the section, key or value holds a CR or LF. A key name holding "=" is
// written in double quotes ("a=b"=1) and read back whole.
bool IniWriteValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);
bool IniDeleteKey(const std::string& path, const std::string& section, const std::string& key);
bool IniDeleteSection(const std::string& path, const std::string& section);

}  // namespace platform
