// Plain file and folder operations on native paths (see path_translate.h for
// turning a game's file name into one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool PathExists(const std::string& path);     // anything, symlinks not followed
bool IsFolder(const std::string& path);       // a real folder, not a link to one
// A folder or a link that leads to one (a dangling link leads nowhere).
bool LeadsToFolder(const std::string& path);
bool IsExecutableFile(const std::string& path);
// The folder part of a path as given ("." for a bare name, "/" for the root).
std::string FolderPart(const std::string& path);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
// Writes through a temporary file in the same folder and renames it into
// place, so a failed write never leaves a half-written file; without flushes
// to disk, for scratch files. Files the player keeps are written with
// WriteFileAtomically (atomic_file.h).
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
// The first line of a text file, without its line end; false when unreadable.
bool ReadFirstLine(const std::string& path, std::string& line);
bool DeleteFileAt(const std::string& path);   // a file or a symlink, never a folder
bool RemoveEmptyFolder(const std::string& path);
// Makes the folder with all missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

struct RFolderEntry {
  std::string name;
  bool is_folder = false;  // false for symlinks, whatever they point at
  bool leads_to_folder = false;  // a folder or a link to one
};
// The entries of a folder without "." and "..".
bool ListFolder(const std::string& path, std::vector<RFolderEntry>& entries);

std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);
std::string GetEnvironment(const std::string& name);  // empty when unset

}  // namespace platform

namespace platform {

// One open file of bytes, unbuffered, on a native path. Every call reports
// success; a failed call leaves the handle open so the caller decides.
class FileHandle {
 public:
  enum class Access { Read, Write, ReadWrite };
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  // create: make the file when missing; truncate: empty it; append: every
  // write goes to the end. Folders are never opened.
  bool Open(const std::string& path, Access access, bool create, bool truncate, bool append);
  // Opens for appending a file the runner writes for itself beside the game
  // (made when missing): a symbolic link is followed only when its target
  // lies in the same folder, and a file that is not a regular one or has
  // other hard links is refused, so the write never reaches a file outside.
  // truncate empties it, only once those checks have passed.
  bool OpenOwnFile(const std::string& path, bool truncate);
  // Opens for appending (made when missing), kept for an end that cuts the
  // program short (writes_underway.h): that end cuts the file back to its
  // length at the last MarkWhole, or to its length now, and removes it when
  // this opening made it. Its length is counted from then on, not asked of
  // the system at every write.
  bool OpenToAppend(const std::string& path);
  // Opens a file (made when missing) for writing in place at any position,
  // as a binary file is written, kept for an end that cuts the program short
  // (writes_underway.h): before a step first overwrites or cuts bytes of it,
  // their old bytes go to its journal, and that end puts them back with the
  // file's size as the step began. readable: reads are allowed too. The
  // position is kept here, so a seek costs no system call and a write one
  // (where its bytes were kept already this step). A device or pipe
  // (/dev/null) is opened as it is, with no step rule.
  bool OpenInPlace(const std::string& path, bool readable);
  // An in-place file opened without reads allows them from now on; false
  // when its opening cannot read (it is then to be opened again).
  bool AllowReads();
  // An append: its length now, as written through this handle, is whole, and
  // tail with it (bytes the caller still holds), with no system call. An
  // in-place file: the step's end (one fstat).
  void MarkWhole(std::string_view tail = {});
  // An appended file's length as counted; -1 for other openings.
  int64_t AppendedLength() const { return appended_length_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Reads up to size bytes; the count read (0 at the end), -1 on failure.
  long Read(void* data, size_t size);
  bool Write(const void* data, size_t size);
  bool Seek(int64_t position);
  bool Position(int64_t& position) const;
  bool Size(int64_t& size) const;
  bool Resize(int64_t size);  // cuts or extends the file; the position stays
  bool Close();     // true also when nothing was open

 private:
  int fd_ = -1;
  int tracked_ = -1;  // its entry in writes_underway.h
  int64_t appended_length_ = -1;
  int64_t position_ = -1;  // an in-place file's position; -1 for other openings
  bool reads_refused_ = false;
};

// Whether a regular file (not a folder) exists at the path, links followed.
bool IsRegularFile(const std::string& path);
// Whether the file the path leads to (links followed) is a regular file with
// more than one hard link: written in place, it would change what the other
// names show, which may lie outside the folder.
bool HasOtherHardLinks(const std::string& path);
// Copies a regular file over target (replaced atomically and flushed to
// disk); false on failure.
bool CopyFileTo(const std::string& source, const std::string& target);
// Renames without replacing: false when target exists or the move fails.
bool RenameNoReplace(const std::string& source, const std::string& target);

// What the game sees of a folder entry's attributes, as Windows bits:
// 1 read-only, 2 hidden (a leading "."), 16 folder, 32 archive (files).
bool FileAttributeBits(const std::string& path, int32_t& bits);

// Bytes free to this user and in total on the file system holding path.
bool DiskSpace(const std::string& path, int64_t& free_bytes, int64_t& total_bytes);

// Holds an advisory exclusive lock on a folder while it lives, so writers of
// files in it that read, change and replace a file take turns across
// processes. Readers need none: they see the old or the new file whole.
// Another process may hold the lock for ever (a program stopped with Ctrl+Z
// in the middle of a write): the wait is bounded, said on standard error
// once it lasts, and GaveUp() tells that it ran out with the lock still held
// elsewhere.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  bool GaveUp() const { return gave_up_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  bool gave_up_ = false;
};
// How long a FolderLock waits for another holder, in milliseconds (at
// start 10,000); tests shorten it.
void SetFolderLockWait(int milliseconds);

}  // namespace platform
