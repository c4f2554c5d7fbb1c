// Secure mode: the preference of the authoring tool on this machine that makes
// the runner refuse built-ins writing outside the game's folder.
#pragma once

#include <string>

// Sets secure_mode from "\Software\Vantrel\Version 8\Preferences" of the
// current user: the boolean "Warning" when present, then false when the
// boolean "VantrelRunning" is present and false. Runs once at start-up.
// A value that is there but cannot be read as a number, or lines of the key
// that cannot be read where "Warning" should be, are said on standard error.
// A settings file that is there but cannot be read turns secure mode on, and
// says so on standard error.
void ReadSecureMode();

// Makes the game's folder (the executable's) the current folder, where the
// game's plain file names land; false when it cannot. Start-up calls it in
// secure mode, so the names that mode lets through stay in the game's folder
// whatever folder the runner was started from.
bool EnterGameFolder();

// The one test every built-in that writes, deletes, copies, renames or makes
// a file or folder applies to each name it is given: true when secure mode is
// on and the name, as it will be opened (drive letters, "\", "..", case and
// symbolic links resolved), is not an entry of the game's folder itself.
// Names with a separator of either kind are refused whatever they resolve
// to, and so are names holding control characters.
bool SecureRefusesName(const std::string& name);

// The test of a writer that changes an existing file in place (appends,
// binary files): SecureRefusesName, and in secure mode also a regular file
// with other hard links, whose other names may lie outside the folder.
bool SecureRefusesInPlaceWrite(const std::string& name);
