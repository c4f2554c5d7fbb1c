#include "platform/files/live_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// A lock of the whole file, of the kind the opening allows: a write lock
// where it may write (it conflicts with every other lock), else a read lock
// (it conflicts with a write lock).
bool LockWhole(int fd, int command) {
  const int mode = fcntl(fd, F_GETFL);
  if (mode < 0) return false;
  struct flock lock = {};
  lock.l_type = (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (fcntl(fd, command, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool HoldWhileLive(int fd) { return fd >= 0 && LockWhole(fd, F_OFD_SETLKW); }

bool StillNamed(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_nlink > 0;
}

bool HeldByALiveRun(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;  // conflicts with a lock of either kind
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

int TakeLeftover(int folder_fd, const char* name) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = openat(folder_fd, name, O_RDWR | flags);
  if (fd < 0 && errno == EACCES) fd = openat(folder_fd, name, O_RDONLY | flags);
  if (fd < 0) return -1;
  struct stat st, named;
  // Still the file of that name once held: a run may have put another in
  // its place meanwhile.
  if (!LockWhole(fd, F_OFD_SETLK) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != st.st_ino ||
      named.st_dev != st.st_dev) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace platform
