// Starting programs and opening documents, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a Windows-style argument string into words: blanks separate words,
// double quotes group blanks into one word, \" is a literal quote.
std::vector<std::string> SplitArguments(const std::string& arguments);

// Starts program (a native path) with its argv in folder (empty: the current
// one). With wait, calls pump every 50 ms until the child ends. False when
// the process cannot be started.
bool SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, bool wait, void (*pump)() = nullptr);

// Opens a document or URL with the desktop's handler (xdg-open) without
// waiting; false when the handler cannot be started. A target starting with
// "-" is a file name and goes by its absolute path, never as an option.
bool OpenWithDesktop(const std::string& target, const std::string& folder);

// Best-effort scheduling boost: 1 a little above normal, 2 higher; never
// real-time. Failures (no permission) are ignored.
void RaiseProcessPriority(int level);

}  // namespace platform
