// The lines of an error report, shared by the reporter (log and standard
// error) and the error window, so both break a report the same way.
#pragma once

#include <string>
#include <vector>

// A carriage return ends a line and line feeds are dropped (a code error's
// source line begins with the line feed of its CR LF).
std::vector<std::string> ReportLines(const std::string& text);
