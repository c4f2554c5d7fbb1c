/*
 * Splits an exported script file into named scripts in one pass over its lines: each "#define"
 * line opens a script, and every other line goes to the newest script's source, or to the text
 * before any script. A missing or repeated name stops the split with a message giving the line
 * number.
 */
#include "tools/common/define_file.h"

#include <cctype>
#include <set>

namespace {

bool IsBlank(const std::string& s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// True when the line is a define line; name is then the word after
// "#define" (empty when none follows).
bool DefineName(const std::string& line, std::string& name) {
  static const std::string kDefine = "#define";
  if (line.compare(0, kDefine.size(), kDefine) != 0) return false;
  size_t p = kDefine.size();
  // A character other than a space right after "#define" makes an ordinary line, so "#defines"
  // starts no script.
  if (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p]))) return false;
  while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
  size_t end = p;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  name = line.substr(p, end - p);
  return true;
}

}  // namespace

bool SplitDefineFile(const std::string& text, std::vector<RScriptText>& scripts, std::string& why) {
  scripts.clear();
  std::set<std::string> names;
  std::string before;
  size_t line_number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    // Each line keeps its own '\n', so a script's source keeps its line ends.
    std::string line = text.substr(start, next - start);
    ++line_number;
    std::string name;
    if (DefineName(line, name)) {
      if (name.empty()) return why = "line " + std::to_string(line_number) + ": #define without a name", false;
      if (!names.insert(name).second)
        return why = "line " + std::to_string(line_number) + ": script " + name + " defined twice", false;
      scripts.push_back({name, "", int32_t(line_number) + 1});
    } else if (scripts.empty()) {
      before += line;
    } else {
      scripts.back().source += line;
    }
    start = next;
  }
  if (!IsBlank(before)) return why = "text before the first #define line", false;
  return true;
}
