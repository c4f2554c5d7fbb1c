#include "platform/files/ini_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"

namespace platform {

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

RIniLine ParseLine(const std::string& raw) {
  RIniLine line;
  line.raw = raw;
  std::string t = Trim(raw);
  if (!t.empty() && t[0] == '[') {
    size_t close = t.find(']');
    line.kind = RIniLine::Section;
    line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  // A key name holding "=" is written in quotes ("a=b"=value), so that it
  // reads back whole; other quotes stay part of the name.
  if (!t.empty() && t[0] == '"') {
    size_t quote = t.find('"', 1);
    size_t after = quote == std::string::npos ? quote : t.find_first_not_of(" \t", quote + 1);
    if (after != std::string::npos && t[after] == '=' && t.find('=', 1) < quote) {
      line.kind = RIniLine::Key;
      line.name = t.substr(1, quote - 1);
      line.value = Trim(t.substr(after + 1));
      return line;
    }
  }
  size_t eq = t.find('=');
  if (t.empty() || t[0] == ';' || eq == std::string::npos) return line;
  line.kind = RIniLine::Key;
  line.name = Trim(t.substr(0, eq));
  line.value = Trim(t.substr(eq + 1));
  return line;
}

std::vector<RIniLine> LoadLines(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  return ParseIniText(std::string(bytes.begin(), bytes.end()));
}

// The lines of a file to be replaced: none when it is missing, false when it
// is there but cannot be read (no rights, not a regular file), as replacing
// it would lose what it holds.
bool LoadLinesToChange(const std::string& path, std::vector<RIniLine>& lines) {
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(path, bytes)) {
    lines = ParseIniText(std::string(bytes.begin(), bytes.end()));
    return true;
  }
  struct stat st;
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Index of the first header of the section, or lines.size().
size_t FindSection(const std::vector<RIniLine>& lines, const std::string& section) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == RIniLine::Section && SameName(lines[i].name, section)) return i;
  return lines.size();
}

// The end of the section that starts at header: the next header or the end.
size_t SectionEnd(const std::vector<RIniLine>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != RIniLine::Section) ++i;
  return i;
}

// Index of the key's line inside the section, or lines.size().
size_t FindKey(const std::vector<RIniLine>& lines, const std::string& section, const std::string& key) {
  size_t header = FindSection(lines, section);
  if (header == lines.size()) return lines.size();
  size_t end = SectionEnd(lines, header);
  for (size_t i = header + 1; i < end; ++i)
    if (lines[i].kind == RIniLine::Key && SameName(lines[i].name, key)) return i;
  return lines.size();
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

RIniLine MakeLine(const std::string& raw) { return ParseLine(raw); }

// Edits the file's lines under the folder lock and replaces it whole; change
// returns false when there is nothing to write.
template <typename Change>
bool UpdateFile(const std::string& path, Change change) {
  FolderLock lock(FolderPart(path));
  if (lock.GaveUp()) return false;
  std::vector<RIniLine> lines;
  if (!LoadLinesToChange(path, lines)) return false;
  if (!change(lines)) return true;
  std::string text = FormatIniLines(lines);
  return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

std::vector<RIniLine> ParseIniText(const std::string& text) {
  std::vector<RIniLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(ParseLine(text.substr(pos, end - pos)));
    pos = end + 1;
  }
  return lines;
}

std::string FormatIniLines(const std::vector<RIniLine>& lines) {
  std::string text;
  for (const auto& line : lines) text += line.raw + "\n";
  return text;
}

bool IniReadValue(const std::string& path, const std::string& section, const std::string& key, std::string& value) {
  std::vector<RIniLine> lines = LoadLines(path);
  size_t i = FindKey(lines, section, key);
  if (i == lines.size()) return false;
  value = lines[i].value;
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  if (value.size() > kIniMaxValueLength) value.resize(kIniMaxValueLength);
  return true;
}

bool IniKeyExists(const std::string& path, const std::string& section, const std::string& key) {
  std::vector<RIniLine> lines = LoadLines(path);
  return FindKey(lines, section, key) != lines.size();
}

bool IniSectionHasKeys(const std::string& path, const std::string& section) {
  std::vector<RIniLine> lines = LoadLines(path);
  size_t header = FindSection(lines, section);
  if (header == lines.size()) return false;
  size_t end = SectionEnd(lines, header);
  for (size_t i = header + 1; i < end; ++i)
    if (lines[i].kind == RIniLine::Key) return true;
  return false;
}

bool IniWriteValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  // A line break would start a line of its own: a section or key the game
  // never wrote.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  return UpdateFile(path, [&](std::vector<RIniLine>& lines) {
    const std::string name = key.find('=') == std::string::npos ? key : "\"" + key + "\"";
    RIniLine entry = MakeLine(name + "=" + value + "\r");
    size_t i = FindKey(lines, section, key);
    if (i != lines.size()) {
      lines[i] = entry;
      return true;
    }
    size_t header = FindSection(lines, section);
    if (header == lines.size()) {
      lines.push_back(MakeLine("[" + section + "]\r"));
      lines.push_back(entry);
      return true;
    }
    // After the section's last key, so blank lines before the next header stay there.
    size_t at = header + 1;
    for (size_t j = header + 1; j < SectionEnd(lines, header); ++j)
      if (lines[j].kind == RIniLine::Key) at = j + 1;
    lines.insert(lines.begin() + long(at), entry);
    return true;
  });
}

bool IniDeleteKey(const std::string& path, const std::string& section, const std::string& key) {
  return UpdateFile(path, [&](std::vector<RIniLine>& lines) {
    size_t i = FindKey(lines, section, key);
    if (i == lines.size()) return false;
    lines.erase(lines.begin() + long(i));
    return true;
  });
}

bool IniDeleteSection(const std::string& path, const std::string& section) {
  return UpdateFile(path, [&](std::vector<RIniLine>& lines) {
    size_t header = FindSection(lines, section);
    if (header == lines.size()) return false;
    lines.erase(lines.begin() + long(header), lines.begin() + long(SectionEnd(lines, header)));
    return true;
  });
}

}  // namespace platform
