#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files/file_ops.h"
#include "platform/files/live_lock.h"
#include "platform/files/run_leftovers.h"
#include "platform/files/writes_underway.h"

namespace platform {

namespace {

// The path of a sibling of that name.
std::string SiblingPath(const std::string& path, const std::string& name) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

bool WriteAllTo(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Flushes the folder's entries (the rename) to disk. File systems that
// cannot sync a folder say so with EINVAL; the rename stands either way.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (fsync(fd) != 0 && errno == EINTR) {
  }
  close(fd);
}

}  // namespace

bool AtomicFileWriter::Begin(const std::string& path, bool durable) {
  Abort();
  if (path.empty() || IsFolder(path)) return false;
  // A device, pipe or socket (/dev/null, a FIFO) is written as it is: a file
  // renamed over it would replace the device itself.
  struct stat target;
  if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    if (S_ISDIR(target.st_mode)) return false;
    fd_ = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    failed_ = false;
    in_place_ = true;
    return fd_ >= 0;
  }
  in_place_ = false;
  const std::string folder = FolderPart(path);
  RemoveDeadPartialFilesOnce(folder);
  // mkostemp replaces the template's six characters at the end of the name
  // with a suffix no other file in the folder has. The partial file is held
  // while this run lives, so no start takes it for a leftover; one taken in
  // the moment before (it has no name any more) is made again.
  std::string tmp = SiblingPath(path, PartialFilePrefix(CurrentProcessId()) + kUniqueNameTemplate);
  std::vector<char> name;
  int fd = -1;
  for (int tries = 0; tries < 3 && fd < 0; ++tries) {
    name.assign(tmp.begin(), tmp.end());
    name.push_back('\0');
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    if (!HoldWhileLive(fd) || !StillNamed(fd)) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return false;
  // A replaced file keeps its permissions; a new one gets the usual ones
  // rather than mkstemp's 0600.
  if (stat(path.c_str(), &target) == 0) {
    fchmod(fd, target.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  fd_ = fd;
  failed_ = false;
  durable_ = durable;
  written_ = 0;
  target_ = path;
  partial_ = name.data();
  tracked_ = TrackReplacement(partial_, target_, durable_);
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  if (WriteAllTo(fd_, static_cast<const uint8_t*>(data), size)) {
    written_ += int64_t(size);
  } else {
    failed_ = true;
    MarkWriteWhole(tracked_, kNoWholeLength);
  }
  return !failed_;
}

void AtomicFileWriter::MarkWhole(std::string_view tail) {
  if (fd_ >= 0 && !failed_) MarkWriteWhole(tracked_, written_, tail);
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0) return false;
  if (in_place_) {
    bool ok = close(fd_) == 0 && !failed_;
    fd_ = -1;
    return ok;
  }
  bool ok = !failed_;
  while (ok && durable_ && fsync(fd_) != 0) {
    if (errno != EINTR) ok = false;
  }
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok) ok = rename(partial_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    unlink(partial_.c_str());
  } else if (durable_) {
    SyncFolder(FolderPart(target_));
  }
  ReleaseTracking();
  partial_.clear();
  target_.clear();
  return ok;
}

void AtomicFileWriter::ReleaseTracking() {
  UntrackWrite(tracked_);
  tracked_ = kUntracked;
}

void AtomicFileWriter::Abort() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (in_place_) return;
  unlink(partial_.c_str());
  ReleaseTracking();
  partial_.clear();
  target_.clear();
}

bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
  AtomicFileWriter w;
  return w.Begin(path) && w.Write(data, size) && w.Commit();
}

bool WriteScratchFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
  AtomicFileWriter w;
  return w.Begin(path, false) && w.Write(data, size) && w.Commit();
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
