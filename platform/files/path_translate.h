// Maps the Windows-form file names that games use onto this file system.
// A game's names are Windows-1252 text, as all its text is; the disk's names
// are UTF-8. The translation converts them both ways, so a game that writes
// "caf\xE9.txt" makes the file café.txt and finds it again by that name.
#pragma once

#include <string>

namespace platform {

// "\" becomes "/", a drive prefix "X:\" becomes "/", and the name becomes
// UTF-8. When that name does not exist, the name as given is taken if it
// does (a folder the system named, or a file named in an older single-byte
// encoding); else each component is found in turn: as UTF-8, as given, or
// by its game name (GameFileName) without regard to case, letters of
// Windows-1252 included (the first match in directory order wins).
// Components that match nothing become UTF-8, so a file about to be created
// gets the name the desktop shows as the game wrote it.
std::string NativePath(const std::string& game_path);

// The game's form of a path the disk or the system gives (a listed entry,
// the current folder, the program's folder): each component in Windows-1252
// when it is UTF-8 of characters the code page holds; a component that is
// not (malformed UTF-8, or a character such as a CJK one) keeps its bytes,
// so the game can still reach it through NativePath, though it shows as
// other characters. "/" stays the separator.
std::string GameFileName(const std::string& disk_path);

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
