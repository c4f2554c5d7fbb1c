// The files being written, kept where an end that cuts the program short
// finds them without the writer's help: the forced end (the game's thread
// stopped wherever it was, platform/process/termination.h) and the display
// lost (the game's thread in an error handler, in the middle of a step).
//
// Such an end leaves each file as it stood at its writer's last whole point
// (MarkWriteWhole), or as before the writer opened it when it has none:
// - a replacement (atomic_file.h) takes its target's place cut back to its
//   length at that point; with no whole point its partial file is removed
//   and the target keeps its old contents;
// - a file appended to in place is cut back to its length at that point, or
//   to its length when it was opened, and removed when the opening made it.
// The game's text files mark a whole point at the end of every step and
// every close, so no file is ever left with half a step's writes.
//
// The table has fixed-size entries and nothing is allocated while it is
// read: the end reads it while the writer's thread stands wherever it was
// stopped. A writer beyond the table's size (or with a longer path) is not
// kept, and its file is left as the end finds it: a partial file that the
// next run removes, or an append with its tail.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An entry of the table; kUntracked for a writer that is not kept.
using TrackedWrite = int;
constexpr TrackedWrite kUntracked = -1;
// A length that marks no whole point (the file as before it was opened).
constexpr int64_t kNoWholeLength = -1;

// A partial file that is to take target's place (durable: flush the data and
// the folder to disk when the end puts it there).
TrackedWrite TrackReplacement(const std::string& partial, const std::string& target, bool durable);
// A file appended to in place through fd, length_before bytes long when it
// was opened; made_by_open when the opening created it.
TrackedWrite TrackAppend(int fd, const std::string& path, int64_t length_before, bool made_by_open);
// The file's first length bytes are whole (kNoWholeLength: none are).
void MarkWriteWhole(TrackedWrite write, int64_t length);
// The writer has put its file in place or dropped it; for an append, call it
// before the descriptor is closed.
void UntrackWrite(TrackedWrite write);

// What an end cut short does, from any thread: every kept file as it stood
// at its last whole point (see above).
void LeaveWritesWhole();

}  // namespace platform
