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

}  // namespace platform
