// The files being written, kept where an end that cuts the program short
// finds them without the writer's help, and recorded in a journal that the
// next start finishes when nothing at all could run at the end (SIGKILL, a
// crash).
//
// Such an end leaves each file as it stood at its writer's last whole point
// (MarkWriteWhole), or as before the writer opened it when it has none:
// - a replacement (atomic_file.h) takes its target's place cut back to its
//   length at that point; with no whole point its partial file is removed
//   and the target keeps its old contents;
// - a file appended to in place is cut back to its length at that point, or
//   to its length when it was opened, and removed when the opening made it;
// - a file written in place at any position (a binary file) gets back the
//   old bytes of every range the step overwrote and its size at the step's
//   start: before a range is first overwritten in a step its old bytes go to
//   the journal (KeepOldBytes), as a database's rollback journal keeps them,
//   and the whole point resets the journal;
// - a file replaced whole in the middle of a step (the INI file) gets back
//   what it held when the step began (KeepStepStart), or is removed when it
//   was not there then.
// A whole point may carry a tail: bytes that belong to the file at that
// point but that the writer still holds (the line ends text files write
// with their next write); the end writes them after the length.
//
// Nothing newer is undone: each journal records the file's identity (device
// and inode) and its state after the run's last write (NoteWrite: the time
// of that write; NoteReplaced: size and time as the file system gives
// them). An end finds the file as the run left it, or leaves it alone: a
// file another program changed, replaced or removed since keeps what that
// program made of it. A journal touches only the file of that identity, and
// a replacement's partial file or a kept step start only under the names
// this program gives them, beside their file.
//
// Which run is alive is the kernel's to say (live_lock.h): a run holds a
// lock on each of its journals while it lives, and a start finishes only
// journals whose lock it can take.
//
// Two places hold what an end needs. A table in memory, of fixed-size
// entries, read without allocating: a forced end reads it from another
// thread while the writer's thread stands wherever it was stopped
// (LeaveWritesWhole). And a journal file per entry in
// $XDG_STATE_HOME/vantrel/journal/ (~/.local/state/vantrel/journal/): its
// head (what is written where) is written once; its whole points and last
// writes live in a page mapped into memory, so marking them costs no system
// call and a kill leaves them in the file; the old bytes of an in-place
// file follow. The next start of the program (of any game) finishes the
// journals of runs that are gone (FinishWritesOfEndedRuns). An untracked
// write (a closed or committed file) has no journal left.
//
// A writer beyond the table's size (or with a longer path), or whose journal
// cannot be made, is kept in memory only or not at all: its file is left as
// the end finds it (a partial file that a later run removes, an append with
// its tail, an in-place file with the step's writes). Journals are not
// flushed to disk: after a power cut the rule of the whole step holds as far
// as the file system kept them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// An entry of the table; kUntracked for a writer that is not kept.
using TrackedWrite = int;
constexpr TrackedWrite kUntracked = -1;
// A length that marks no whole point (the file as before it was opened).
constexpr int64_t kNoWholeLength = -1;
// The longest tail a whole point carries; a writer holding more writes it
// out first.
constexpr size_t kMaxWholeTail = 1024;

// A partial file that is to take target's place (durable: flush the data and
// the folder to disk when the end puts it there). Its journal is made at its
// first whole point: before that an end keeps the target as it was. The
// target's state now is what the end expects to replace.
TrackedWrite TrackReplacement(const std::string& partial, const std::string& target, bool durable);
// A file appended to in place through fd, length_before bytes long when it
// was opened; made_by_open when the opening created it. Its journal is
// written before this returns, so before the first append.
TrackedWrite TrackAppend(int fd, const std::string& path, int64_t length_before, bool made_by_open);
// A regular file written in place at any position through fd, which must be
// open for reading too; its journal is made before this returns (kUntracked
// when it cannot be: the writes then go in place without a step rule). Two
// trackings of one file in a run share one entry: the step's old bytes are
// kept once, whichever handle overwrites them.
TrackedWrite TrackInPlace(int fd, const std::string& path);
// Before bytes [offset, offset + length) of an in-place file are overwritten:
// their old bytes, as the step began, go to the journal unless they already
// went in this step. false when they could not be kept (the write must then
// not be made).
bool KeepOldBytes(TrackedWrite write, int64_t offset, int64_t length);
// The same before the file is cut to (or extended to) size bytes.
bool KeepCutBytes(TrackedWrite write, int64_t size);
// Around each write to the file of an append, an in-place file or a step
// undo: before it, that a write is underway (an end then knows the file by
// its identity only); after it, the run's last write (its time, or for a
// step undo, whose file is replaced, the file's state now). Memory only for
// an append or an in-place file; a step undo asks the file system.
// written: the write went through whole.
void NoteWriteUnderway(TrackedWrite write);
void NoteWrite(TrackedWrite write, bool written = true);
// The file's first length bytes, then tail, are whole (kNoWholeLength: none
// are). For an in-place file: the step's end, whatever length says; its
// size now starts the next step. No system call for a writer whose journal
// is made (the first whole point of a replacement makes it).
void MarkWriteWhole(TrackedWrite write, int64_t length, std::string_view tail = {});
// The writer has put its file in place or dropped it: the entry and its
// journal go (for one of several trackings of an in-place file: a whole
// point of the file). For an append or an in-place file, call it before the
// descriptor is closed.
void UntrackWrite(TrackedWrite write);

// A file at path that is replaced whole, by other writers (atomic_file.h),
// possibly several times in a step.
TrackedWrite TrackStepUndo(const std::string& path);
// Keeps what the file holds now (a hard link to it, held while this run
// lives) or that it is absent, for an end before DropStepStart: call it
// before the step's first change. false when that could not be kept (the
// change is then not undone).
bool KeepStepStart(TrackedWrite write);
// The step's changes are whole: what KeepStepStart kept goes (one call).
void DropStepStart(TrackedWrite write);

// What an end cut short does, from any thread: every kept file as it stood
// at its last whole point (see above); their journals go.
void LeaveWritesWhole();

// What the next start does, before the game opens any file or a partial file
// is removed: finishes the journals no live run holds. The count finished.
int FinishWritesOfEndedRuns();

// The folder of the journals as the environment names it now.
std::string WriteJournalFolder();

}  // namespace platform
