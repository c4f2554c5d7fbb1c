#include "platform/files/writes_underway.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/files/file_ops.h"
#include "platform/files/run_leftovers.h"

namespace platform {
namespace {

// Enough for every text file a game may hold open and the one-call writes
// (settings, saves, copies) underway beside them.
constexpr int kEntries = 64;

enum EntryKind : int32_t { kFree, kClaimed, kReplacement, kAppend, kStepUndo };

// What a step-undo entry keeps: nothing (or a link to the file as the step
// began, told by the link being there), or that the file was absent.
constexpr int64_t kStepKeepsLink = -1;
constexpr int64_t kStepKeepsAbsence = -2;

constexpr char kJournalMagic[8] = {'V', 'T', 'W', 'J', 'R', 'N', 'L', '1'};
constexpr const char* kJournalSuffix = ".journal";

// What is written where; written once, before the file is first changed.
struct RJournalHead {
  char magic[8];
  int32_t kind;
  int32_t made_by_open;
  int32_t durable;
  int32_t unused;
  int64_t length_before;
  char path[PATH_MAX];   // the target, the appended file, or the file replaced whole
  char other[PATH_MAX];  // a replacement's partial file, or a step undo's kept link
  uint64_t check;
};

// A whole point. Only the bytes up to the end of the tail are written and
// checked.
struct RJournalSlot {
  uint64_t check;
  uint64_t seq;
  int64_t whole;
  uint32_t tail_length;
  uint32_t unused;
  char tail[kMaxWholeTail];
};
constexpr size_t kSlotFixed = offsetof(RJournalSlot, tail);

// The journal file as it lies on disk: the head, then two slots.
struct RJournal {
  RJournalHead head;
  RJournalSlot slots[2];
};

uint64_t Checksum(const void* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

size_t SlotBytes(const RJournalSlot& s) { return kSlotFixed + (s.tail_length <= kMaxWholeTail ? s.tail_length : 0); }

uint64_t SlotCheck(const RJournalSlot& s) {
  return Checksum(reinterpret_cast<const char*>(&s) + sizeof s.check, SlotBytes(s) - sizeof s.check);
}

uint64_t HeadCheck(const RJournalHead& h) { return Checksum(&h, offsetof(RJournalHead, check)); }

bool SlotValid(const RJournalSlot& s) { return s.tail_length <= kMaxWholeTail && s.seq != 0 && s.check == SlotCheck(s); }

off_t SlotOffset(int slot) { return off_t(offsetof(RJournal, slots) + size_t(slot) * sizeof(RJournalSlot)); }

// One file being written. The writer's thread fills it while it is claimed
// and publishes it by its kind; the end reads only published entries, and
// of them the slot `current`, which the writer switches only once the other
// slot is filled.
struct RWriteEntry {
  std::atomic<int> state{kFree};
  std::atomic<int> current{0};
  int fd = -1;          // an append's descriptor, open while it is kept
  int journal_fd = -1;  // -1: no journal (yet, or it could not be made)
  bool journal_tried = false;
  char journal_path[PATH_MAX] = "";
  RJournal journal{};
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

// A path the end and the next start find whatever folder they run in.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return CurrentFolder() + "/" + path;
}

// A free entry, claimed and cleared; null when every entry is in use.
RWriteEntry* ClaimEntry() {
  for (RWriteEntry& e : g_writes.entries) {
    int free = kFree;
    if (!e.state.compare_exchange_strong(free, kClaimed)) continue;
    e.current.store(0);
    e.fd = -1;
    e.journal_fd = -1;
    e.journal_tried = false;
    e.journal_path[0] = '\0';
    std::memset(&e.journal, 0, sizeof e.journal);
    std::memcpy(e.journal.head.magic, kJournalMagic, sizeof kJournalMagic);
    e.journal.slots[0].seq = 1;
    e.journal.slots[0].whole = kNoWholeLength;
    e.journal.slots[0].check = SlotCheck(e.journal.slots[0]);
    return &e;
  }
  return nullptr;
}

TrackedWrite Publish(RWriteEntry& e, EntryKind kind) {
  e.state.store(kind, std::memory_order_release);
  return TrackedWrite(&e - g_writes.entries);
}

RWriteEntry* Kept(TrackedWrite write) {
  if (write < 0 || write >= kEntries) return nullptr;
  RWriteEntry& e = g_writes.entries[write];
  return e.state.load() > kClaimed ? &e : nullptr;
}

bool WriteAllAt(int fd, const void* data, size_t size, off_t at) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
    at += n;
  }
  return true;
}

// Makes the entry's journal: its head and first slot in one write. Tried
// once; without a journal the entry is kept in memory only.
void MakeJournal(RWriteEntry& e) {
  if (e.journal_tried) return;
  e.journal_tried = true;
  const std::string folder = WriteJournalFolder();
  if (folder.empty() || !MakeFolders(FolderPart(folder)) || (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST))
    return;
  const std::string name = folder + "/" + std::to_string(CurrentProcessId()) + "-" +
                           std::to_string(&e - g_writes.entries) + kJournalSuffix;
  if (!CopyPath(e.journal_path, name)) return;
  const int fd = open(e.journal_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  e.journal.head.check = HeadCheck(e.journal.head);
  const int slot = e.current.load();
  // The first slot follows the head: both in one write.
  static_assert(offsetof(RJournal, slots) == sizeof(RJournalHead));
  const bool written =
      slot == 0 ? WriteAllAt(fd, &e.journal, sizeof e.journal.head + SlotBytes(e.journal.slots[0]), 0)
                : WriteAllAt(fd, &e.journal.head, sizeof e.journal.head, 0) &&
                      WriteAllAt(fd, &e.journal.slots[slot], SlotBytes(e.journal.slots[slot]), SlotOffset(slot));
  if (!written) {
    close(fd);
    unlink(e.journal_path);
    return;
  }
  e.journal_fd = fd;
}

// The next whole point: into the slot not in use, then that slot in use.
void WriteSlot(RWriteEntry& e, int64_t whole, std::string_view tail) {
  const int now = e.current.load(), next = 1 - now;
  RJournalSlot& s = e.journal.slots[next];
  s.seq = e.journal.slots[now].seq + 1;
  s.whole = whole;
  s.tail_length = uint32_t(tail.size());
  if (!tail.empty()) std::memcpy(s.tail, tail.data(), tail.size());
  s.check = SlotCheck(s);
  if (e.journal_fd >= 0) (void)WriteAllAt(e.journal_fd, &s, SlotBytes(s), SlotOffset(next));
  e.current.store(next, std::memory_order_release);
}

// ---- leaving a file as at its last whole point. These run on a thread of
// their own while the writer's is stopped anywhere, so they use system calls
// only: nothing allocated, no lock taken.

void WriteTail(int fd, const RJournalSlot& s, int64_t at) {
  if (s.tail_length > 0 && s.tail_length <= kMaxWholeTail) (void)WriteAllAt(fd, s.tail, s.tail_length, off_t(at));
}

int64_t FileLength(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// The partial file cut back to its whole length (its tail after it) and
// renamed over the target, or removed when it has no whole point, or when
// it is shorter than that point (what it lost cannot be made up). By path,
// not by the writer's descriptor: the writer may have closed it already,
// and once the rename of an ordinary close is done the partial file is gone
// and the target whole.
void LeaveReplacementWhole(const RJournalHead& h, const RJournalSlot& s) {
  if (s.whole < 0) {
    unlink(h.other);
    return;
  }
  const int fd = open(h.other, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  bool ok = FileLength(fd) >= s.whole && ftruncate(fd, off_t(s.whole)) == 0;
  if (ok) WriteTail(fd, s, s.whole);
  while (ok && h.durable && fsync(fd) != 0) {
    if (errno != EINTR) ok = false;
  }
  close(fd);
  if (!ok || rename(h.other, h.path) != 0) unlink(h.other);
}

// Through the writer's descriptor when it is open (fd), else by path.
void LeaveAppendWhole(const RJournalHead& h, const RJournalSlot& s, int fd) {
  if (s.whole < 0 && h.made_by_open) {
    unlink(h.path);
    return;
  }
  const bool own = fd < 0;
  if (own) fd = open(h.path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  const int64_t length = s.whole >= 0 ? s.whole : h.length_before;
  // A file shorter than that was cut by someone else; it is left so.
  if (FileLength(fd) >= length && ftruncate(fd, off_t(length)) == 0 && s.whole >= 0) WriteTail(fd, s, length);
  if (own) close(fd);
}

void LeaveStepStart(const RJournalHead& h, const RJournalSlot& s) {
  if (s.whole == kStepKeepsAbsence) {
    unlink(h.path);
    unlink(h.other);
    return;
  }
  // Nothing when no link is kept. A link to the file as it is now (the end
  // came before the step's first change) is no rename at all: the two names
  // are one file, and the kept one goes.
  (void)rename(h.other, h.path);
  unlink(h.other);
}

void LeaveWhole(const RJournalHead& h, const RJournalSlot& s, int fd) {
  if (h.kind == kReplacement) LeaveReplacementWhole(h, s);
  if (h.kind == kAppend) LeaveAppendWhole(h, s, fd);
  if (h.kind == kStepUndo) LeaveStepStart(h, s);
}

// ---- the journals of runs that ended

// The process id a journal's name carries; -1 when it is not a journal.
int64_t JournalOwner(const std::string& name) {
  const size_t dash = name.find('-');
  const size_t suffix = name.size() - std::char_traits<char>::length(kJournalSuffix);
  if (dash == std::string::npos || dash == 0 || name.size() <= std::char_traits<char>::length(kJournalSuffix) ||
      name.compare(suffix, std::string::npos, kJournalSuffix) != 0)
    return -1;
  int64_t pid = 0;
  for (size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || i > 9) return -1;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// The journal's latest whole slot, or null for none.
const RJournalSlot* LatestSlot(const RJournal& j) {
  const bool a = SlotValid(j.slots[0]), b = SlotValid(j.slots[1]);
  if (a && b) return j.slots[0].seq > j.slots[1].seq ? &j.slots[0] : &j.slots[1];
  return a ? &j.slots[0] : b ? &j.slots[1] : nullptr;
}

// Finishes one journal of a run that ended; true when it did. Another start
// finishing the same journal at the same time waits for the lock, and then
// finds it removed.
bool FinishJournal(int folder_fd, const std::string& name) {
  const int fd = openat(folder_fd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != geteuid()) {
    close(fd);
    return false;
  }
  std::vector<RJournal> j(1);
  std::memset(j.data(), 0, sizeof(RJournal));
  ssize_t got = 0;
  while (got < ssize_t(sizeof(RJournal))) {
    const ssize_t n = pread(fd, reinterpret_cast<char*>(j.data()) + got, sizeof(RJournal) - size_t(got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  RJournalHead& h = j[0].head;
  const bool head_whole = got >= ssize_t(sizeof h) && std::memcmp(h.magic, kJournalMagic, sizeof h.magic) == 0 &&
                          h.check == HeadCheck(h) && h.path[PATH_MAX - 1] == '\0' && h.other[PATH_MAX - 1] == '\0';
  // A head cut short was being written before anything was changed.
  const RJournalSlot* s = head_whole ? LatestSlot(j[0]) : nullptr;
  if (s != nullptr) LeaveWhole(h, *s, -1);
  unlinkat(folder_fd, name.c_str(), 0);
  close(fd);
  return s != nullptr;
}

}  // namespace

std::string WriteJournalFolder() {
  std::string base = GetEnvironment("XDG_STATE_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = GetEnvironment("HOME");
    if (home.empty()) return std::string();
    base = home + "/.local/state";
  }
  return base + "/vantrel/journal";
}

TrackedWrite TrackReplacement(const std::string& partial, const std::string& target, bool durable) {
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  if (!CopyPath(e->journal.head.other, Absolute(partial)) || !CopyPath(e->journal.head.path, Absolute(target))) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->journal.head.kind = kReplacement;
  e->journal.head.durable = durable;
  return Publish(*e, kReplacement);
}

TrackedWrite TrackAppend(int fd, const std::string& path, int64_t length_before, bool made_by_open) {
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  if (!CopyPath(e->journal.head.path, Absolute(path))) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->journal.head.kind = kAppend;
  e->journal.head.made_by_open = made_by_open;
  e->journal.head.length_before = length_before;
  e->fd = fd;
  MakeJournal(*e);
  return Publish(*e, kAppend);
}

TrackedWrite TrackStepUndo(const std::string& path) {
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  const std::string target = Absolute(path);
  const size_t slash = target.rfind('/');
  const std::string kept = target.substr(0, slash + 1) + ".vt-undo-" + std::to_string(CurrentProcessId()) + "-" +
                           std::to_string(e - g_writes.entries);
  if (!CopyPath(e->journal.head.path, target) || !CopyPath(e->journal.head.other, kept)) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->journal.head.kind = kStepUndo;
  MakeJournal(*e);
  return Publish(*e, kStepUndo);
}

void MarkWriteWhole(TrackedWrite write, int64_t length, std::string_view tail) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->journal.head.kind == kStepUndo) return;
  if (tail.size() > kMaxWholeTail || length < 0) {
    length = kNoWholeLength;
    tail = {};
  }
  // A replacement's journal is made at its first whole point: before it, an
  // end keeps the target as it was, which the partial file's name alone lets
  // a later run do.
  if (length >= 0) MakeJournal(*e);
  WriteSlot(*e, length, tail);
}

void UntrackWrite(TrackedWrite write) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr) return;
  e->state.store(kClaimed, std::memory_order_release);
  if (e->journal_fd >= 0) {
    unlink(e->journal_path);
    close(e->journal_fd);
    e->journal_fd = -1;
  }
  e->state.store(kFree, std::memory_order_release);
}

bool KeepStepStart(TrackedWrite write) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->journal.head.kind != kStepUndo) return false;
  const char* path = e->journal.head.path;
  const char* kept = e->journal.head.other;
  if (link(path, kept) == 0) return true;
  // One an earlier run of this process id left, or one a drop could not remove.
  if (errno == EEXIST && unlink(kept) == 0 && link(path, kept) == 0) return true;
  if (errno == ENOENT) {
    WriteSlot(*e, kStepKeepsAbsence, {});
    return e->journal_fd >= 0;
  }
  // A file system without hard links: a copy, put in place whole.
  std::vector<uint8_t> bytes;
  const std::string copy = std::string(kept) + ".copy";
  if (!ReadWholeFile(path, bytes)) return false;
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool ok = WriteAllAt(fd, bytes.data(), bytes.size(), 0);
  close(fd);
  if (ok && rename(copy.c_str(), kept) == 0) return true;
  unlink(copy.c_str());
  return false;
}

void DropStepStart(TrackedWrite write) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->journal.head.kind != kStepUndo) return;
  if (e->journal.slots[e->current.load()].whole == kStepKeepsAbsence) {
    WriteSlot(*e, kStepKeepsLink, {});
  } else {
    unlink(e->journal.head.other);
  }
}

void LeaveWritesWhole() {
  for (RWriteEntry& e : g_writes.entries) {
    const int state = e.state.load(std::memory_order_acquire);
    if (state <= kClaimed) continue;
    LeaveWhole(e.journal.head, e.journal.slots[e.current.load(std::memory_order_acquire)], e.fd);
    if (e.journal_fd >= 0) unlink(e.journal_path);
  }
}

int FinishWritesOfEndedRuns() {
  const std::string folder = WriteJournalFolder();
  if (folder.empty()) return 0;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<std::string> names;
  if (DIR* d = fdopendir(dup(fd))) {
    while (dirent* entry = readdir(d)) names.emplace_back(entry->d_name);
    closedir(d);
  }
  int finished = 0;
  for (const std::string& name : names) {
    const int64_t pid = JournalOwner(name);
    if (pid <= 0 || (pid != CurrentProcessId() && ProcessIsRunning(pid))) continue;
    if (FinishJournal(fd, name)) ++finished;
  }
  close(fd);
  return finished;
}

}  // namespace platform
