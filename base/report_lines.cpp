/*
 * Breaks text at carriage returns and drops line feeds; empty text still gives one empty line.
 */
#include "base/report_lines.h"

std::vector<std::string> ReportLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\n') {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}
