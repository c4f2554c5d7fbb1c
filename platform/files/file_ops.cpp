/*
 * Wraps POSIX calls for the platform layer. Path tests differ in whether they follow symbolic
 * links (lstat for PathExists and IsFolder, stat elsewhere). Whole-file reads are guarded against
 * FIFOs and sizes past physical memory, and replacements go through AtomicFileWriter. FileHandle
 * keeps either an append length or its own position (pread/pwrite) beside its descriptor, reports
 * each write and cut to the tracking of writes_underway.h, and Close resets both to -1. FolderLock
 * takes an flock on a folder descriptor, polling until a process-wide wait runs out.
 */
#include "platform/files/file_ops.h"
#include "platform/files/atomic_file.h"
#include "platform/files/writes_underway.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

namespace platform {

// lstat, so a dangling symlink counts as existing.
bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Unlike IsFolder this follows symlinks, so a link to a folder gives true.
bool LeadsToFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Opens a regular file for reading, without blocking: a FIFO in the file's
// place would block open() until a writer came. -1 for anything else.
static int OpenRegularFile(const std::string& path, struct stat& st) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  close(fd);
  return -1;
}

// Whether size bytes could be held in memory at all: a sparse file of
// terabytes is refused up front instead of ending the program when its
// buffer cannot be made.
static bool FitsInMemory(uint64_t size) {
  const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
  // When sysconf cannot tell (0 or -1) the size is let through; otherwise anything above physical
  // memory is refused, e.g. with 2^20 pages of 4096 bytes, anything over 4 GiB.
  return pages <= 0 || page_size <= 0 || size <= uint64_t(pages) * uint64_t(page_size);
}

// Reads up to out.size() bytes; false on a read error, so that a caller
// never takes the part read for the whole file. The file may have shrunk
// meanwhile: out then holds what was there.
static bool ReadAll(int fd, std::vector<uint8_t>& out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += size_t(n);
  }
  // Shrinks out to what was read when the file ended early; bytes added after the fstat are not
  // read.
  out.resize(done);
  return true;
}

// "a/b" gives "a", "/x" gives "/", and "x" gives ".".
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  struct stat st;
  const int fd = OpenRegularFile(path, st);
  if (fd < 0) return false;
  bool ok = FitsInMemory(uint64_t(st.st_size));
  if (ok) {
    try {
      out.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ok = ok && ReadAll(fd, out);
  close(fd);
  if (!ok) out.clear();
  return ok;
}

// At the descriptor's position, or at `at` when it is not negative.
static bool WriteAll(int fd, const uint8_t* data, size_t size, int64_t at = -1) {
  size_t done = 0;
  while (done < size) {
    // pwrite at at + done leaves the descriptor's offset alone, so a handle keeping its own
    // position never moves it.
    ssize_t n = at < 0 ? write(fd, data + done, size - done) : pwrite(fd, data + done, size - done, off_t(at) + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  return WriteScratchFileAtomically(path, data, size);
}

bool ReadFirstLine(const std::string& path, std::string& line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  line.clear();
  std::getline(in, line);
  // Binary mode keeps a "\r" before "\n", so one trailing "\r" is dropped; an empty file only sets
  // failbit, giving true with an empty line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return !in.bad();
}

bool DeleteFileAt(const std::string& path) {
  // IsFolder uses lstat, so a symlink to a folder is unlinked as a link.
  if (path.empty() || IsFolder(path)) return false;
  return unlink(path.c_str()) == 0;
}

bool RemoveEmptyFolder(const std::string& path) { return !path.empty() && rmdir(path.c_str()) == 0; }

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string cur;
  size_t i = 0;
  // Each prefix ending before a '/' is made in turn: "a/b/c" makes "a", "a/b", then "a/b/c"; a
  // leading '/' gives an empty prefix that is skipped.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    cur = path.substr(0, j);
    if (!cur.empty()) {
      struct stat st;
      if (stat(cur.c_str(), &st) != 0) {
        // EEXIST is accepted because another process may make the folder between the stat and the
        // mkdir.
        if (mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
      } else if (!S_ISDIR(st.st_mode)) {
        return false;
      }
    }
    i = j + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}


bool ListFolder(const std::string& path, std::vector<RFolderEntry>& entries) {
  entries.clear();
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = path + "/" + name;
    const bool folder = IsFolder(full);
    entries.push_back({name, folder, folder || LeadsToFolder(full)});
  }
  closedir(d);
  return true;
}

std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool SetCurrentFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string GetEnvironment(const std::string& name) {
  const char* v = getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

}  // namespace platform

#include <sys/file.h>
#include <sys/statvfs.h>

namespace platform {

namespace {

// What a symbolic link at path leads to, when that lies inside the link's own
// folder; false for a dangling link or one that leads out.
bool LinkTargetInItsFolder(const std::string& path, std::string& target) {
  char folder[PATH_MAX], resolved[PATH_MAX];
  // realpath resolves every link in the chain, so the check below sees the final file.
  if (!realpath(FolderPart(path).c_str(), folder) || !realpath(path.c_str(), resolved)) return false;
  const std::string base = folder, to = resolved;
  // The trailing '/' keeps "/a/bc/x" from passing for folder "/a/b"; a target in a subfolder
  // passes, the folder itself fails.
  const std::string prefix = base == "/" ? base : base + "/";
  if (to.size() <= prefix.size() || to.compare(0, prefix.size(), prefix) != 0) return false;
  target = to;
  return true;
}

}  // namespace

bool FileHandle::OpenOwnFile(const std::string& path, bool truncate) {
  Close();
  if (path.empty()) return false;
  // O_NOFOLLOW refuses a symlink with ELOOP, and O_NONBLOCK keeps a FIFO from blocking the open
  // before fstat rejects it.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(path.c_str(), flags, 0666);
  std::string target;
  if (fd < 0 && errno == ELOOP && LinkTargetInItsFolder(path, target)) fd = open(target.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st;
  // Truncating with ftruncate after the checks, not O_TRUNC, means a refused file (not regular, or
  // with other hard links) is never emptied.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 || (truncate && ftruncate(fd, 0) != 0)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool FileHandle::Open(const std::string& path, Access access, bool create, bool truncate, bool append) {
  Close();
  if (path.empty() || IsFolder(path)) return false;
  int flags = O_CLOEXEC | (access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR);
  if (create) flags |= O_CREAT;
  if (truncate) flags |= O_TRUNC;
  if (append) flags |= O_APPEND;
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool FileHandle::OpenToAppend(const std::string& path) {
  const bool existed = PathExists(path);
  int64_t length = 0;
  // existed is read before Open may make the file; a Size failure closes the handle again through
  // the comma operator.
  if (!Open(path, Access::Write, true, false, true) || !Size(length)) return Close(), false;
  appended_length_ = length;
  tracked_ = TrackAppend(fd_, path, length, !existed);
  return true;
}

bool FileHandle::OpenInPlace(const std::string& path, bool readable) {
  Close();
  struct stat st;
  // A device or pipe (/dev/null) is written as it is, with no step rule.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Open(path, readable ? Access::ReadWrite : Access::Write, false, false, false);
  // Falls back to write-only only when reads were not asked for and errno is EACCES; that handle
  // keeps position_ at -1 and no tracking, so it writes at the descriptor's offset.
  if (!Open(path, Access::ReadWrite, true, false, false)) {
    // A file the user may write but not read: written untracked.
    return !readable && errno == EACCES && Open(path, Access::Write, true, false, false);
  }
  tracked_ = TrackInPlace(fd_, path);
  position_ = 0;
  reads_refused_ = !readable;
  return true;
}

bool FileHandle::AllowReads() {
  // Only a tracked in-place handle (position_ >= 0) opened O_RDWR can have reads turned on.
  if (fd_ < 0 || position_ < 0) return false;
  const int mode = fcntl(fd_, F_GETFL);
  if (mode < 0 || (mode & O_ACCMODE) != O_RDWR) return false;
  reads_refused_ = false;
  return true;
}

void FileHandle::MarkWhole(std::string_view tail) {
  if (tracked_ == kUntracked) return;
  // An append handle marks the length written so far plus tail; an in-place one passes 0 instead.
  if (appended_length_ >= 0) MarkWriteWhole(tracked_, appended_length_, tail);
  if (position_ >= 0) MarkWriteWhole(tracked_, 0);
}

long FileHandle::Read(void* data, size_t size) {
  if (fd_ < 0 || reads_refused_) return -1;
  while (true) {
    // Returns read's result as is: 0 at the end, -1 on any error but EINTR.
    ssize_t n = position_ >= 0 ? pread(fd_, data, size, off_t(position_)) : read(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && position_ >= 0) position_ += n;
    return long(n);
  }
}

bool FileHandle::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  // An in-place file's old bytes are kept before they are overwritten.
  if (position_ >= 0 && !KeepOldBytes(tracked_, position_, int64_t(size))) return false;
  // NoteWrite is told whether the write succeeded; lengths and position move only after success.
  NoteWriteUnderway(tracked_);
  const bool written = WriteAll(fd_, static_cast<const uint8_t*>(data), size, position_);
  NoteWrite(tracked_, written);
  if (!written) return false;
  if (appended_length_ >= 0) appended_length_ += int64_t(size);
  if (position_ >= 0) position_ += int64_t(size);
  return true;
}

bool FileHandle::Seek(int64_t position) {
  if (fd_ < 0 || position < 0) return false;
  // An in-place handle only moves its own position, which may pass the end; others move the
  // descriptor's offset.
  if (position_ >= 0) return position_ = position, true;
  return lseek(fd_, off_t(position), SEEK_SET) == off_t(position);
}

bool FileHandle::Position(int64_t& position) const {
  if (fd_ < 0) return false;
  off_t p = position_ >= 0 ? off_t(position_) : lseek(fd_, 0, SEEK_CUR);
  position = int64_t(p);
  return p >= 0;
}

bool FileHandle::Size(int64_t& size) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  size = int64_t(st.st_size);
  return true;
}

bool FileHandle::Resize(int64_t size) {
  // An in-place handle keeps the bytes a cut would drop before cutting and refuses the cut when
  // that fails; position_ stays where it was.
  if (fd_ < 0 || size < 0 || (position_ >= 0 && !KeepCutBytes(tracked_, size))) return false;
  NoteWriteUnderway(tracked_);
  const bool cut = ftruncate(fd_, off_t(size)) == 0;
  NoteWrite(tracked_, cut);
  if (!cut) return false;
  if (appended_length_ >= 0) appended_length_ = size;
  return true;
}

bool FileHandle::Close() {
  // Tracking and modes are reset even with no descriptor open, so Close can run before any Open.
  UntrackWrite(tracked_);
  tracked_ = kUntracked;
  appended_length_ = -1;
  position_ = -1;
  reads_refused_ = false;
  if (fd_ < 0) return true;
  int rc = close(fd_);
  fd_ = -1;
  return rc == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasOtherHardLinks(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool CopyFileTo(const std::string& source, const std::string& target) {
  // Piece by piece, so a file larger than memory copies too; the target is
  // replaced only once the whole source has been read and written.
  struct stat st;
  const int fd = OpenRegularFile(source, st);
  if (fd < 0) return false;
  AtomicFileWriter out;
  // If Begin fails the loop is skipped; on any failure the writer's destructor drops the partial
  // file, leaving the target as it was.
  bool ok = out.Begin(target);
  // 64 KiB pieces; EINTR retries, 0 ends the copy as success, a read error ends it as failure.
  std::vector<uint8_t> piece(size_t(1) << 16);
  while (ok) {
    const ssize_t n = read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = out.Write(piece.data(), size_t(n));
  }
  close(fd);
  return ok && out.Commit();
}

bool RenameNoReplace(const std::string& source, const std::string& target) {
  // PathExists uses lstat, so a dangling link at the target counts as taken.
  if (source.empty() || target.empty() || PathExists(target) || !PathExists(source)) return false;
  // link + unlink would refuse an existing target atomically, but not for
  // folders; the check above is what the callers need.
  return rename(source.c_str(), target.c_str()) == 0;
}

bool FileAttributeBits(const std::string& path, int32_t& bits) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  bits = 0;
  // Bit 1 when no write permission bit is set or the process cannot write; bit 2 for a name
  // starting with '.' other than "." and ".."; then 16 for a folder, 32 otherwise.
  if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) bits |= 1;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 1 && name[0] == '.' && name != "..") bits |= 2;
  bits |= S_ISDIR(st.st_mode) ? 16 : 32;
  return true;
}

bool DiskSpace(const std::string& path, int64_t& free_bytes, int64_t& total_bytes) {
  struct statvfs vfs;
  if (path.empty() || statvfs(path.c_str(), &vfs) != 0) return false;
  // f_bavail counts blocks available to unprivileged users; both counts are in f_frsize units.
  free_bytes = int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
  total_bytes = int64_t(vfs.f_blocks) * int64_t(vfs.f_frsize);
  return true;
}

namespace {

// In milliseconds, for every FolderLock in the process; SetFolderLockWait clamps it at 0.
int g_folder_lock_wait_ms = 10000;

// The lock taken at once, or after polls until the wait runs out; gave_up
// tells that another holder kept it all that time.
bool TakeLockWithin(int fd, const std::string& folder, int wait_ms, bool& gave_up) {
  constexpr int kPollMs = 10;
  constexpr int kSayAfterMs = 1000;
  // waited counts only the sleeps, not time in flock; a wait of 0 makes one try and gives up.
  for (int waited = 0;; waited += kPollMs) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // EINTR is handled like a busy lock; other errors fail without setting gave_up.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= wait_ms) {
      gave_up = true;
      std::fprintf(stderr, "Another process still holds the lock on %s; the write there is given up.\n",
                   folder.c_str());
      return false;
    }
    // Says so once, when waited reaches min(1000, wait_ms / 2): at 990 ms for the default 10000,
    // at 40 ms for a wait of 100.
    if (waited < std::min(kSayAfterMs, wait_ms / 2) && waited + kPollMs >= std::min(kSayAfterMs, wait_ms / 2))
      std::fprintf(stderr, "Waiting for another process to release the lock on %s...\n", folder.c_str());
    usleep(kPollMs * 1000);
  }
}

}  // namespace

void SetFolderLockWait(int milliseconds) { g_folder_lock_wait_ms = std::max(0, milliseconds); }

FolderLock::FolderLock(const std::string& folder) {
  const std::string name = folder.empty() ? std::string(".") : folder;
  fd_ = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  held_ = TakeLockWithin(fd_, name, g_folder_lock_wait_ms, gave_up_);
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  // Unlocks only a lock this object took; closing the last descriptor also drops an flock.
  if (held_) flock(fd_, LOCK_UN);
  close(fd_);
}

}  // namespace platform
