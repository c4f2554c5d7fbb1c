/*
 * Wraps POSIX calls for file and folder work: tests of existence and kind, whole-file reads and
 * writes, creating and listing folders, a file handle over a descriptor, and an exclusive folder
 * lock. Tests built on lstat see a symbolic link itself, those built on stat see what it leads to,
 * and the names tell them apart (IsFolder against LeadsToFolder). Whole-file writes and copies go
 * through the writers of platform/atomic_file.h. Failures come back as false, or -1 from
 * FileHandle::Read, and most functions fail at once on an empty path.
 */
#include "platform/file_ops.h"
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace platform {

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat, so a symbolic link counts as existing even when what it points to is gone.
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  // A symbolic link to a folder is not a folder here; LeadsToFolder follows it.
  return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LeadsToFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // Needs a regular file, after following links, that this process may execute, so a searchable
  // folder gives false.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  // Without blocking: a FIFO in the file's place would block open() until
  // a writer came. Only a regular file is read.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // Sized from fstat, then cut to what read returned: a file that shrank meanwhile gives the
  // shorter content, one that grew stops at the old size, and a read that fails ends the loop with
  // the bytes read so far and true.
  out.resize(size_t(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  out.resize(done);
  return true;
}

static bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure so the loop cannot spin.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  // Whole-file writes use the scratch-file writer, while CopyFileTo uses WriteFileAtomically.
  return WriteScratchFileAtomically(path, data, size);
}

bool ReadFirstLine(const std::string& path, std::string& line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  line.clear();
  // Only the first line is read and a CRLF ending loses its '\r'; an empty file gives an empty
  // line and true, since only a hard stream error fails.
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return !in.bad();
}

bool DeleteFileAt(const std::string& path) {
  // Refuses a folder, though not a link to one, so unlink is never asked to remove a folder.
  if (path.empty() || IsFolder(path)) return false;
  return unlink(path.c_str()) == 0;
}

bool RemoveEmptyFolder(const std::string& path) { return !path.empty() && rmdir(path.c_str()) == 0; }

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string cur;
  size_t i = 0;
  // Creates each prefix that ends before a '/', then the whole path: for "a/b/c" it tries "a",
  // "a/b" and "a/b/c". A leading '/' gives an empty prefix, which is skipped.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    cur = path.substr(0, j);
    if (!cur.empty()) {
      struct stat st;
      if (stat(cur.c_str(), &st) != 0) {
        // EEXIST is accepted, since another process may make the folder between the stat and the
        // mkdir.
        if (mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
      } else if (!S_ISDIR(st.st_mode)) {
        // A prefix that exists but is not a folder, after following links, stops the walk.
        return false;
      }
    }
    i = j + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes only the last component, mode 0700 before the umask, and fails when it already exists, so
// true means this call made it.
bool MakePrivateFolder(const std::string& path) { return !path.empty() && mkdir(path.c_str(), 0700) == 0; }

bool ListFolder(const std::string& path, std::vector<RFolderEntry>& entries) {
  entries.clear();
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = path + "/" + name;
    const bool folder = IsFolder(full);
    // A link to a folder is listed as no folder that leads to one; entries keep readdir's order.
    entries.push_back({name, folder, folder || LeadsToFolder(full)});
  }
  closedir(d);
  return true;
}

std::string CurrentFolder() {
  char buf[4096];
  // A path longer than the buffer, or a current folder that was removed, gives "." rather than an
  // error.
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

bool FileHandle::Open(const std::string& path, Access access, bool create, bool truncate, bool append) {
  // Any file already open is closed first, so a failed Open leaves the handle closed.
  Close();
  if (path.empty() || IsFolder(path)) return false;
  int flags = O_CLOEXEC | (access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR);
  if (create) flags |= O_CREAT;
  if (truncate) flags |= O_TRUNC;
  if (append) flags |= O_APPEND;
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st;
  // Opening a folder read-only succeeds in open, so the kind is checked again on the descriptor.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

long FileHandle::Read(void* data, size_t size) {
  if (fd_ < 0) return -1;
  while (true) {
    // The byte count, 0 at end of file, -1 on error or when nothing is open; a signal interrupting
    // the read retries it.
    ssize_t n = read(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    return long(n);
  }
}

bool FileHandle::Write(const void* data, size_t size) {
  return fd_ >= 0 && WriteAll(fd_, static_cast<const uint8_t*>(data), size);
}

bool FileHandle::Seek(int64_t position) {
  // True only when lseek lands exactly on the position asked for.
  return fd_ >= 0 && position >= 0 && lseek(fd_, off_t(position), SEEK_SET) == off_t(position);
}

bool FileHandle::Position(int64_t& position) const {
  if (fd_ < 0) return false;
  off_t p = lseek(fd_, 0, SEEK_CUR);
  position = int64_t(p);
  return p >= 0;
}

bool FileHandle::Size(int64_t& size) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  size = int64_t(st.st_size);
  return true;
}

bool FileHandle::Resize(int64_t size) { return fd_ >= 0 && size >= 0 && ftruncate(fd_, off_t(size)) == 0; }

bool FileHandle::Close() {
  if (fd_ < 0) return true;
  int rc = close(fd_);
  fd_ = -1;
  return rc == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CopyFileTo(const std::string& source, const std::string& target) {
  if (!IsRegularFile(source)) return false;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(source, bytes)) return false;
  return WriteFileAtomically(target, bytes.data(), bytes.size());
}

bool RenameNoReplace(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty() || PathExists(target) || !PathExists(source)) return false;
  // link + unlink would refuse an existing target atomically, but not for
  // folders; the check above is what the callers need.
  return rename(source.c_str(), target.c_str()) == 0;
}

bool FileAttributeBits(const std::string& path, int32_t& bits) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  bits = 0;
  // Bit 1 when no write bit is set or this process cannot write, bit 2 for a name starting with
  // '.' other than "." and "..", then 16 for a folder and 32 for anything else: a writable
  // ".profile" gives 2 | 32 = 34.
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
  // f_bavail counts the blocks an unprivileged process may use; both counts are scaled by the
  // fragment size.
  free_bytes = int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
  total_bytes = int64_t(vfs.f_blocks) * int64_t(vfs.f_frsize);
  return true;
}

FolderLock::FolderLock(const std::string& folder) {
  // An empty name locks the current folder; when open fails the lock holds nothing and the
  // destructor does nothing.
  fd_ = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  // Waits until the exclusive lock is held, trying again whenever a signal interrupts the wait.
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
}

}  // namespace platform
