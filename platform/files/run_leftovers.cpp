// Finding and removing what killed runs left behind: partial files of
// atomic writes and private run folders, recognised by names that carry the
// id of the process that made them.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "platform/files/run_leftovers.h"

#include "platform/files/live_lock.h"
#include "platform/files/writes_underway.h"

namespace platform {

namespace {

constexpr const char* kPartialTag = ".vt-part-";
constexpr const char* kKeptTag = ".vt-undo-";
constexpr size_t kPartialRandomLength = 6;  // what mkstemp puts in place of XXXXXX
// Deeper trees than this are not ours to walk: a run folder holds flat files.
constexpr int kMaxTreeDepth = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A process id written in decimal from text[first] up to text[last): no sign,
// no leading zero, at most the largest id the kernel can give. -1 otherwise.
int64_t ParseProcessId(const std::string& text, size_t first, size_t last) {
  if (first >= last || last - first > 10 || text[first] == '0') return -1;
  int64_t pid = 0;
  for (size_t i = first; i < last; ++i) {
    if (!IsDigit(text[i])) return -1;
    pid = pid * 10 + (text[i] - '0');
  }
  return pid <= 0x7fffffff ? pid : -1;
}

// The entry is a run folder of this user (a real folder, not a link to one)
// that no live run holds. The process id in its name must be gone too: a
// run of an earlier version holds no lock on its folder.
bool IsDeadRunFolder(int folder_fd, const char* name, int64_t pid) {
  if (pid <= 0 || ProcessIsRunning(pid)) return false;
  const int fd = openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool dead = fstat(fd, &st) == 0 && st.st_uid == geteuid() && S_ISDIR(st.st_mode) && !HeldByALiveRun(fd);
  close(fd);
  return dead;
}

// Deletes the folder name inside the open folder parent_fd with everything
// in it. Every step goes through the open folder, so a folder swapped for a
// link meanwhile is never followed.
bool RemoveTreeAt(int parent_fd, const char* name, int depth) {
  if (depth > kMaxTreeDepth) return false;
  int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    struct stat st;
    if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode))
      RemoveTreeAt(fd, entry.c_str(), depth + 1);
    else
      unlinkat(fd, entry.c_str(), 0);
  }
  closedir(d);
  return unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
}

// Calls remove(folder_fd, name) for every entry of the folder; the count of
// entries it removed.
template <typename Remove>
int ForEachEntry(const std::string& folder, Remove remove) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return 0;
  }
  // Names first: removing while reading may make readdir skip or repeat.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  int removed = 0;
  for (const std::string& name : names)
    if (remove(fd, name)) ++removed;
  closedir(d);
  return removed;
}

// A step's start kept beside a file (writes_underway.h).
bool IsKeptStepStartName(const std::string& name) {
  return name.compare(0, std::char_traits<char>::length(kKeptTag), kKeptTag) == 0 &&
         name.size() > std::char_traits<char>::length(kKeptTag);
}

}  // namespace

int64_t CurrentProcessId() { return int64_t(getpid()); }

bool ProcessIsRunning(int64_t pid) {
  if (pid <= 0 || pid > 0x7fffffff) return false;
  if (pid == CurrentProcessId()) return true;
  // EPERM: it exists but belongs to someone else.
  return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::string PartialFilePrefix(int64_t pid) { return kPartialTag + std::to_string(pid) + "-"; }

int64_t PartialFileOwner(const std::string& name) {
  const size_t tag = std::char_traits<char>::length(kPartialTag);
  if (name.size() < tag + 2 + kPartialRandomLength || name.compare(0, tag, kPartialTag) != 0) return -1;
  const size_t random = name.size() - kPartialRandomLength;
  if (name[random - 1] != '-') return -1;
  for (size_t i = random; i < name.size(); ++i)
    if (!IsAlnum(name[i])) return -1;
  return ParseProcessId(name, tag, random - 1);
}

int RemoveDeadPartialFiles(const std::string& folder) {
  // A partial file or a kept step start may hold what a dead run's journal
  // puts back: the journals are finished first.
  FinishWritesOfEndedRuns();
  return ForEachEntry(folder, [](int fd, const std::string& name) {
    if (PartialFileOwner(name) < 0 && !IsKeptStepStartName(name)) return false;
    const int held = TakeLeftover(fd, name.c_str());
    if (held < 0) return false;
    const bool removed = unlinkat(fd, name.c_str(), 0) == 0;
    close(held);
    return removed;
  });
}

void RemoveDeadPartialFilesOnce(const std::string& folder) {
  static std::set<std::string> swept;
  if (swept.insert(folder).second) RemoveDeadPartialFiles(folder);
}

std::string RunFolderName(const std::string& prefix, int32_t number) {
  return prefix + std::to_string(number) + "_" + std::to_string(CurrentProcessId());
}

int64_t RunFolderOwner(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  const size_t cut = name.find('_', prefix.size());
  if (cut == std::string::npos || cut == prefix.size()) return -1;
  for (size_t i = prefix.size(); i < cut; ++i)
    if (!IsDigit(name[i])) return -1;
  return ParseProcessId(name, cut + 1, name.size());
}

bool MakeHeldRunFolder(const std::string& path) {
  if (path.empty() || mkdir(path.c_str(), 0700) != 0) return false;
  // Held by a descriptor left open for the rest of the process's life: the
  // kernel lets the lock go when the process ends, however it ends. A start
  // that took the folder for a leftover in the moment before the lock has
  // removed it: it has no name any more, and another is drawn.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && HoldWhileLive(fd) && StillNamed(fd)) return true;
  if (fd >= 0) close(fd);
  return false;
}

int RemoveDeadRunFolders(const std::string& base, const std::string& prefix) {
  return ForEachEntry(base, [&prefix](int fd, const std::string& name) {
    return IsDeadRunFolder(fd, name.c_str(), RunFolderOwner(name, prefix)) && RemoveTreeAt(fd, name.c_str(), 0);
  });
}

}  // namespace platform
