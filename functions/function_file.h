// The file family of built-in functions, in three groups: binary and text
// files (function_file_text.cpp), the file system, included files and
// programs (function_file_system.cpp), the registry and INI files
// (function_file_registry.cpp). RegisterFileFunctions (function_file.cpp)
// registers their rows in the family's order.
#pragma once

#include <span>
#include <string>

#include "script/function_registry.h"

// The rows of each group, in registration order. The disk-space pair comes
// last in the family, after the registry and INI rows.
std::span<const RFunctionRow> FileTextRows();
std::span<const RFunctionRow> FileSystemRows();
std::span<const RFunctionRow> FileRegistryRows();
std::span<const RFunctionRow> FileDiskRows();

// The family's process-wide state as at start-up: every binary and text file
// (the legacy one included) closed, no file search, the registry root back to
// the current user, no INI file. Registration does it once; test fixtures
// call it between tests.
void ResetFileTables();
// The parts of it, one per group. CloseAllFiles writes out what is pending
// and puts every text file written as a replacement in place; false when a
// file could not be written or closed.
bool CloseAllFiles();
void ResetFileSearch();
void ResetRegistryAndIni();

// Closes the files the game left open when it ends, whatever ended it (the
// game's end, a restart, the window closed, an abort after an error),
// reporting a file that could not be written; the file family installs it
// as the loop's game-end hook, and once more for the process's exit.
void CloseFilesLeftOpen();

// Marks what every file the game writes holds as whole: an end that cuts
// the game short, or the next start after a kill, leaves the files as they
// were then. The file family installs it as the loop's between-steps hook.
// It costs nothing for a file not written to since the last time, and one
// system call for a text file or the INI file that was; a binary file that
// was is put in its place whole. The parts, one per group:
void MarkWrittenFilesWhole();
void MarkTextAndBinaryFilesWhole();
void MarkIniWhole();

// The text of a real as the text-file writers write it; exposed so tests can
// check it on its own.
std::string FormatTextReal(double x);
