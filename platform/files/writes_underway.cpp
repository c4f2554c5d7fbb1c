#include "platform/files/writes_underway.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Enough for every text file a game may hold open and the one-call writes
// (settings, saves, copies) underway beside them.
constexpr int kEntries = 64;

enum EntryState : int { kFree, kClaimed, kReplacement, kAppend };

// One file being written. The writer's thread fills it while it is claimed
// and publishes it by its kind; the end reads only published entries.
struct RWriteEntry {
  std::atomic<int> state{kFree};
  std::atomic<int64_t> whole{kNoWholeLength};
  int fd = -1;                // an append's descriptor, open while it is kept
  int64_t length_before = 0;  // an append's length when it was opened
  bool made_by_open = false;
  bool durable = false;
  char path[PATH_MAX] = "";     // the target, or the appended file
  char partial[PATH_MAX] = "";  // a replacement's partial file
};

struct WritesUnderway {
  RWriteEntry entries[kEntries];
};
WritesUnderway g_writes;

bool CopyPath(char (&to)[PATH_MAX], const std::string& from) {
  if (from.empty() || from.size() >= sizeof to) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

// A free entry, claimed; null when every entry is in use.
RWriteEntry* ClaimEntry() {
  for (RWriteEntry& e : g_writes.entries) {
    int free = kFree;
    if (e.state.compare_exchange_strong(free, kClaimed)) return &e;
  }
  return nullptr;
}

TrackedWrite Publish(RWriteEntry& e, EntryState kind) {
  e.state.store(kind, std::memory_order_release);
  return TrackedWrite(&e - g_writes.entries);
}

bool Kept(TrackedWrite write) { return write >= 0 && write < kEntries; }

// The partial file cut back to its whole length and renamed over the
// target, or removed when it has none. By path, not by the writer's
// descriptor: the writer may have closed it already, and once the rename of
// an ordinary close is done the partial file is gone and the target whole.
// The folder is not flushed: after a power cut the name holds the old or
// the new contents, whole, either way.
void LeaveReplacementWhole(const RWriteEntry& e) {
  const int64_t whole = e.whole.load();
  if (whole < 0) {
    unlink(e.partial);
    return;
  }
  const int fd = open(e.partial, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  bool ok = ftruncate(fd, off_t(whole)) == 0;
  while (ok && e.durable && fsync(fd) != 0) {
    if (errno != EINTR) ok = false;
  }
  close(fd);
  if (!ok || rename(e.partial, e.path) != 0) unlink(e.partial);
}

void LeaveAppendWhole(const RWriteEntry& e) {
  const int64_t whole = e.whole.load();
  if (whole >= 0) {
    (void)!ftruncate(e.fd, off_t(whole));
  } else if (e.made_by_open) {
    unlink(e.path);
  } else {
    (void)!ftruncate(e.fd, off_t(e.length_before));
  }
}

}  // namespace

TrackedWrite TrackReplacement(const std::string& partial, const std::string& target, bool durable) {
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  if (!CopyPath(e->partial, partial) || !CopyPath(e->path, target)) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->whole.store(kNoWholeLength);
  e->durable = durable;
  return Publish(*e, kReplacement);
}

TrackedWrite TrackAppend(int fd, const std::string& path, int64_t length_before, bool made_by_open) {
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  if (!CopyPath(e->path, path)) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->whole.store(kNoWholeLength);
  e->fd = fd;
  e->length_before = length_before;
  e->made_by_open = made_by_open;
  return Publish(*e, kAppend);
}

void MarkWriteWhole(TrackedWrite write, int64_t length) {
  if (Kept(write)) g_writes.entries[write].whole.store(length < 0 ? kNoWholeLength : length);
}

void UntrackWrite(TrackedWrite write) {
  if (Kept(write)) g_writes.entries[write].state.store(kFree, std::memory_order_release);
}

void LeaveWritesWhole() {
  for (const RWriteEntry& e : g_writes.entries) {
    const int state = e.state.load(std::memory_order_acquire);
    if (state == kReplacement) LeaveReplacementWhole(e);
    if (state == kAppend) LeaveAppendWhole(e);
  }
}

}  // namespace platform
