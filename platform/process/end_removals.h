// The files and the folder the program removes when it ends (the included
// files marked for removal, the temporary folder), kept where an end that
// cuts the program short removes them without the owners' help: the forced
// end (the game's thread stopped wherever it was, termination.h) and the
// display lost (the game's thread in an error handler, in the middle of a
// step).
//
// The table is fixed storage that is never freed, and RemoveKeptPaths
// neither allocates nor takes a lock: it runs while the game's thread stands
// stopped anywhere (inside the allocator, inside the ordinary exit that frees
// the owners' own lists, ...). A path beyond the table's room is not kept; the
// ordinary exit still removes it, an end cut short leaves it (a run folder
// left so is removed by the next start).
#pragma once

#include <string>

namespace platform {

// An entry of the table; kNotKept for a path that is not kept.
using KeptRemoval = int;
constexpr KeptRemoval kNotKept = -1;

// A file to remove. A path already kept gives its entry again.
KeptRemoval KeepFileForRemoval(const std::string& path);
// A folder to remove with everything in it (links are removed, never
// followed).
KeptRemoval KeepFolderForRemoval(const std::string& path);
// The path was removed, or is no longer to be removed.
void ForgetRemoval(KeptRemoval removal);
// Forgets the file kept by that path, if any.
void ForgetFileRemoval(const std::string& path);

// What an end cut short does, from any thread: removes every kept path.
void RemoveKeptPaths();

}  // namespace platform
