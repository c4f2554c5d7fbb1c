// The scheduler's state letter of a process or thread, read from its stat
// file under /proc ('R' running, 'S' sleeping, 'T' stopped, 'Z' a zombie
// not reaped yet).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The letter after the command name (the name may hold parentheses, so the
// last one ends it); 0 when the file cannot be read: the process is gone.
inline char ProcessState(const std::string& stat_path) {
  std::ifstream in(stat_path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t paren = text.rfind(')');
  if (!in || paren == std::string::npos || paren + 2 >= text.size()) return 0;
  return text[paren + 2];
}
