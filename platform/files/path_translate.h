// Maps the Windows-form file names that games use onto this file system.
#pragma once

#include <string>

namespace platform {

// "\" becomes "/", a drive prefix "X:\" becomes "/", and when the exact name
// does not exist each component is matched without regard to case (the first
// match in directory order wins). Components that match nothing are kept as
// given, so a file about to be created keeps its name.
std::string NativePath(const std::string& game_path);

// Only the separators and the drive prefix, without touching the disk.
std::string NativeSeparators(const std::string& game_path);

// Whether the file the game's name will open (through NativePath) is an
// entry of the current folder itself: after the translation the name is a
// plain name (no separator, no drive prefix, not "." or ".."), it holds no
// control character (NUL included), and when that entry is a symbolic link
// its target resolves inside the current folder (a dangling one does not).
// However the name is spelled, a false answer is the only one a name that
// reaches outside the folder can get.
bool NameStaysInCurrentFolder(const std::string& game_name);

}  // namespace platform
