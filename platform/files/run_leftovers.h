// Leftovers of killed runs, and how the runner's own partial files and run
// folders are named so that they can be told apart from anything else.
//
// WriteWholeFile (file_ops.h) writes into ".vt-part-<pid>-<six letters or
// digits>" in the target's folder and renames that into place; the step rule
// keeps what an INI file held as a step began as ".vt-undo-<pid>-<six
// letters or digits>" beside it (writes_underway.h). The first write
// into a folder in a run first removes the leftovers of dead runs there. A
// run's private folder is named <prefix><number>_<pid> (RunFolderName).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Only this program makes names of these forms, so one that no live run
// holds (live_lock.h), owned by this user and of the right kind (a plain
// file, a real folder, never a link) is provably a leftover; nothing else is
// ever removed.

int64_t CurrentProcessId();
// True while a process of that id exists (also one of another user).
bool ProcessIsRunning(int64_t pid);

// ".vt-part-" followed by the process id and "-".
std::string PartialFilePrefix(int64_t pid);
// The end of a unique name's template: mkstemp and its kin turn these six
// letters into letters or digits of their choosing.
inline constexpr const char kUniqueNameTemplate[] = "XXXXXX";
// The process id a partial file's name carries; -1 when the name is not one.
int64_t PartialFileOwner(const std::string& name);
// Deletes from folder the partial files and kept step starts that no live
// run holds (live_lock.h: the id in the name decides nothing, another pid
// namespace may run a process of that id), once the journals of ended runs
// are finished (they may put those files in place); the count.
int RemoveDeadPartialFiles(const std::string& folder);
// The same, done at most once per folder (as spelled) in a run.
void RemoveDeadPartialFilesOnce(const std::string& folder);

// prefix + number + "_" + this process's id.
std::string RunFolderName(const std::string& prefix, int32_t number);
// The process id in a run folder's name of that prefix; -1 when not one.
int64_t RunFolderOwner(const std::string& name, const std::string& prefix);
// Makes the run folder at path (private to the user) and holds it while this
// run lives (live_lock.h); false when it exists already or cannot be made.
bool MakeHeldRunFolder(const std::string& path);
// Deletes under base the run folders of that prefix that no live run holds
// and whose process id is gone (a run of an earlier version holds no lock),
// with everything in them (links are deleted, never followed); the count.
int RemoveDeadRunFolders(const std::string& base, const std::string& prefix);

}  // namespace platform
