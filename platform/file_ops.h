// Plain file and folder operations on native paths (see path_translate.h for
// turning a game's file name into one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

bool PathExists(const std::string& path);     // anything, symlinks not followed
bool IsFolder(const std::string& path);       // a real folder, not a link to one
bool IsExecutableFile(const std::string& path);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
// Writes through a temporary file in the same folder and renames it into
// place, so a failed write never leaves a half-written file.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
// The first line of a text file, without its line end; false when unreadable.
bool ReadFirstLine(const std::string& path, std::string& line);
bool DeleteFileAt(const std::string& path);   // a file or a symlink, never a folder
bool RemoveEmptyFolder(const std::string& path);
// Makes the folder with all missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Makes exactly this folder, private to the user (mode 0700); false when it
// already exists or cannot be made.
bool MakePrivateFolder(const std::string& path);

struct RFolderEntry {
  std::string name;
  bool is_folder = false;  // false for symlinks, whatever they point at
};
// The entries of a folder without "." and "..".
bool ListFolder(const std::string& path, std::vector<RFolderEntry>& entries);

std::string CurrentFolder();
std::string GetEnvironment(const std::string& name);  // empty when unset

}  // namespace platform
