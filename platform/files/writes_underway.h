// The files being written, kept where an end that cuts the program short
// finds them without the writer's help, and recorded in a journal that the
// next start finishes when nothing at all could run at the end (SIGKILL, a
// crash, the machine stopped).
//
// Such an end leaves each file as it stood at its writer's last whole point
// (MarkWriteWhole), or as before the writer opened it when it has none:
// - a replacement (atomic_file.h) takes its target's place cut back to its
//   length at that point; with no whole point its partial file is removed
//   and the target keeps its old contents;
// - a file appended to in place is cut back to its length at that point, or
//   to its length when it was opened, and removed when the opening made it;
// - a file replaced whole in the middle of a step (the INI file) gets back
//   what it held when the step began (KeepStepStart), or is removed when it
//   was not there then.
// A whole point may carry a tail: bytes that belong to the file at that
// point but that the writer still holds (the line ends text files write
// with their next write); the end writes them after the length.
// The game's files mark a whole point at the end of every step and at every
// close, so no file is ever left with half a step's writes.
//
// Two places hold what an end needs. A table in memory, of fixed-size
// entries and read without allocating: a forced end reads it from another
// thread while the writer's thread stands wherever it was stopped
// (LeaveWritesWhole). And a journal file per entry in
// $XDG_STATE_HOME/vantrel/journal/ (~/.local/state/vantrel/journal/): its
// head (what is written where) is written before the file is first changed,
// and each whole point goes into one of two checked slots in turn, so a
// record cut short leaves the other one; a whole point costs one write to
// the journal and nothing else. The next start of the program (of any game)
// finishes the journals of processes that are gone
// (FinishWritesOfEndedRuns): their files as at their last whole point. An
// untracked write (a closed or committed file) has no journal left.
//
// A writer beyond the table's size (or with a longer path), or whose journal
// cannot be made, is kept in memory only or not at all: its file is left as
// the end finds it (a partial file that a later run removes, an append with
// its tail). A power cut keeps a journal's slots whole; what it keeps of an
// appended file's last writes is the file system's: those are not flushed
// at every step.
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
// first whole point: before that an end keeps the target as it was.
TrackedWrite TrackReplacement(const std::string& partial, const std::string& target, bool durable);
// A file appended to in place through fd, length_before bytes long when it
// was opened; made_by_open when the opening created it. Its journal is
// written before this returns, so before the first append.
TrackedWrite TrackAppend(int fd, const std::string& path, int64_t length_before, bool made_by_open);
// The file's first length bytes, then tail, are whole (kNoWholeLength: none
// are). One write to the journal, none for a writer without one.
void MarkWriteWhole(TrackedWrite write, int64_t length, std::string_view tail = {});
// The writer has put its file in place or dropped it: the entry and its
// journal go. For an append, call it before the descriptor is closed.
void UntrackWrite(TrackedWrite write);

// A file at path that is replaced whole, by other writers (atomic_file.h),
// possibly several times in a step.
TrackedWrite TrackStepUndo(const std::string& path);
// Keeps what the file holds now (a hard link to it, or a copy where the
// file system has none) or that it is absent, for an end before
// DropStepStart: call it before the step's first change. false when that
// could not be kept (the change is then not undone).
bool KeepStepStart(TrackedWrite write);
// The step's changes are whole: what KeepStepStart kept goes (one call).
void DropStepStart(TrackedWrite write);

// What an end cut short does, from any thread: every kept file as it stood
// at its last whole point (see above); their journals go.
void LeaveWritesWhole();

// What the next start does, before the game opens any file: finishes the
// journals of processes that are gone (this one's id counts as gone: it is
// a run that ended before this one reused it). The count finished.
int FinishWritesOfEndedRuns();

// The folder of the journals as the environment names it now.
std::string WriteJournalFolder();

}  // namespace platform
