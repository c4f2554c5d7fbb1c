// Script files in the form the authoring tool exports them: each script
// starts with a line "#define name" and runs up to the next such line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RScriptText {
  std::string name;
  std::string source;
  int32_t first_line = 1;  // the file's line number of the source's first line
};

// Splits the text into its scripts, in file order. Blank text before the
// first "#define" is allowed; anything else there, a "#define" without a
// name, or a name given twice, is an error: false with why set.
bool SplitDefineFile(const std::string& text, std::vector<RScriptText>& scripts, std::string& why);
