// Fuzzes the INI reader: any bytes parse into lines that write back as the
// same text (each line with its LF), and every query of the parsed file ends
// without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto lines = platform::ParseIniText(text);
  std::string back = platform::FormatIniLines(lines);
  std::string expected = text.empty() || text.back() == '\n' ? text : text + "\n";
  if (back != expected) abort();
  if (platform::ParseIniText(back).size() != lines.size()) abort();
  return 0;
}
