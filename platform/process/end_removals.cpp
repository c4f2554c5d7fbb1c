#include "platform/process/end_removals.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

// Enough for the included files a game marks for removal and its temporary
// folder.
constexpr int kEntries = 256;
// How deep a kept folder's tree is removed, and how many times a folder is
// read again for what the last pass left (a name that could not be removed
// shows up in every pass).
constexpr int kDeepestFolder = 32;
constexpr int kPasses = 4;

enum EntryState : int { kFree, kClaimed, kFile, kFolder };

// One path to remove. The owner's thread fills it while it is claimed and
// publishes it by its kind; the removal reads only published entries.
struct RRemovalEntry {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = "";
};

// Trivially destructible: it stays whole while the program's exit runs.
struct EndRemovals {
  RRemovalEntry entries[kEntries];
};
EndRemovals g_removals;

bool Kept(KeptRemoval removal) { return removal >= 0 && removal < kEntries; }

KeptRemoval Keep(const std::string& path, EntryState kind) {
  if (path.empty() || path.size() >= PATH_MAX) return kNotKept;
  for (RRemovalEntry& e : g_removals.entries)
    if (e.state.load(std::memory_order_acquire) == kind && path == e.path) return KeptRemoval(&e - g_removals.entries);
  for (RRemovalEntry& e : g_removals.entries) {
    int free = kFree;
    if (!e.state.compare_exchange_strong(free, kClaimed)) continue;
    std::memcpy(e.path, path.c_str(), path.size() + 1);
    e.state.store(kind, std::memory_order_release);
    return KeptRemoval(&e - g_removals.entries);
  }
  return kNotKept;
}

// Removes what the folder open as `folder` holds, with system calls alone:
// the names are read into a buffer on the stack, sub-folders are opened by
// name relative to their parent, and a link is removed as a name.
void EmptyFolder(int folder, int depth) {
  alignas(8) char names[2048];
  for (int pass = 0; pass < kPasses; ++pass) {
    if (lseek(folder, 0, SEEK_SET) != 0) return;
    bool removed_any = false;
    for (;;) {
      const ssize_t n = getdents64(folder, names, sizeof names);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(names + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat st {};
          is_folder = fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (is_folder && depth < kDeepestFolder) {
          const int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (sub >= 0) {
            EmptyFolder(sub, depth + 1);
            close(sub);
          }
        }
        if (unlinkat(folder, name, is_folder ? AT_REMOVEDIR : 0) == 0) removed_any = true;
      }
    }
    if (!removed_any) return;
  }
}

void RemoveFolder(const char* path) {
  const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  EmptyFolder(folder, 0);
  close(folder);
  rmdir(path);
}

}  // namespace

KeptRemoval KeepFileForRemoval(const std::string& path) { return Keep(path, kFile); }

KeptRemoval KeepFolderForRemoval(const std::string& path) { return Keep(path, kFolder); }

void ForgetRemoval(KeptRemoval removal) {
  if (Kept(removal)) g_removals.entries[removal].state.store(kFree, std::memory_order_release);
}

void ForgetFileRemoval(const std::string& path) {
  for (RRemovalEntry& e : g_removals.entries)
    if (e.state.load(std::memory_order_acquire) == kFile && path == e.path) e.state.store(kFree);
}

void RemoveKeptPaths() {
  for (const RRemovalEntry& e : g_removals.entries) {
    const int state = e.state.load(std::memory_order_acquire);
    if (state == kFile) unlink(e.path);
    if (state == kFolder) RemoveFolder(e.path);
  }
}

}  // namespace platform
