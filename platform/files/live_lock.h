// Which run is alive, asked of the kernel: a run holds a lock on each file
// that marks its work underway (its journals, its partial files, what it
// keeps of a step's start) for as long as it has the file open, and the
// kernel lets the lock go when the process ends, however it ends. The locks
// are open-file-description locks: they belong to the opening, not to a
// process id, so they hold across pid namespaces, reused ids and copies of
// one game, and a process's own second opening conflicts with its first.
#pragma once

namespace platform {

// Marks the open file fd as held by a live run, waiting for a finisher that
// holds it a moment; false when the lock cannot be had. A writer that made
// the file a moment before checks afterwards that it still has a name
// (StillNamed): a finisher may have taken it for a leftover before the lock.
bool HoldWhileLive(int fd);
// True while the file fd refers to still has a name in its folder.
bool StillNamed(int fd);

// True while a run holds the file or folder fd refers to (another opening
// than fd: this process's own other openings count).
bool HeldByALiveRun(int fd);

// Opens name in the folder folder_fd for taking it away, when no live run
// holds it and it is a regular file of this user (never a link): the
// descriptor, locked so that no run can take it meanwhile, or -1.
int TakeLeftover(int folder_fd, const char* name);

}  // namespace platform
