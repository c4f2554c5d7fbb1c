#include "platform/files/writes_underway.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/files/file_ops.h"
#include "platform/files/live_lock.h"
#include "platform/files/run_leftovers.h"

namespace platform {
namespace {

// Enough for every text file a game may hold open, its binary files and the
// one-call writes (settings, saves, copies) underway beside them.
constexpr int kEntries = 96;

enum EntryKind : int32_t { kFree, kClaimed, kReplacement, kAppend, kStepUndo, kInPlace };

// What a step-undo entry keeps: nothing (or a link to the file as the step
// began, told by the link being there), or that the file was absent.
constexpr int64_t kStepKeepsLink = -1;
constexpr int64_t kStepKeepsAbsence = -2;

constexpr char kJournalMagic[8] = {'V', 'T', 'W', 'J', 'R', 'N', 'L', '2'};
constexpr const char* kJournalSuffix = ".journal";
constexpr const char* kKeptTag = ".vt-undo-";
constexpr const char* kPartialTag = ".vt-part-";

// The old bytes of an in-place file are kept by blocks, read and written as
// runs of at most this many blocks.
constexpr int64_t kBlock = 512;
constexpr int64_t kMaxRunBlocks = (int64_t(1) << 20) / kBlock;
// The journal's first windows are mapped into memory as the old bytes reach
// them, so keeping a block costs the read of it and no write call; records
// past them, or across two windows, are written.
constexpr int64_t kWindow = int64_t(1) << 20;
// A record's bytes are checked, and put back, in pieces of this size.
constexpr int64_t kRecordPiece = int64_t(1) << 16;
constexpr int kWindows = 16;

// A file's state after the run's last write: it is as the run left it while
// it has that identity, that size (when known) and no later change time.
struct RLastWrite {
  uint64_t check;
  uint64_t seq;
  int32_t exists;
  int32_t unused;
  uint64_t dev;
  uint64_t ino;
  int64_t size;  // -1: not recorded (the time tells)
  int64_t mtime_ns;
};

// A whole point. Only the bytes up to the end of the tail are checked.
struct RJournalSlot {
  uint64_t check;
  uint64_t seq;
  int64_t whole;
  uint32_t tail_length;
  uint32_t unused;
  char tail[kMaxWholeTail];
};
constexpr size_t kSlotFixed = offsetof(RJournalSlot, tail);

// The journal's first page, mapped while its run writes: the whole points
// and last writes, each in one of two checked slots in turn, so a record
// cut short leaves the other one.
struct RLivePage {
  RJournalSlot slots[2];
  RLastWrite last[2];
};
constexpr size_t kPage = 4096;
static_assert(sizeof(RLivePage) <= kPage);

// What is written where; written once, after the live page.
struct RJournalHead {
  char magic[8];
  int32_t kind;
  int32_t made_by_open;
  int32_t durable;
  int32_t unused;
  int64_t length_before;
  uint64_t dev;  // the file the journal may touch (appends, in-place files)
  uint64_t ino;
  char path[PATH_MAX];   // the target, the appended or in-place file, or the file replaced whole
  char other[PATH_MAX];  // a replacement's partial file, or a step undo's kept link
  uint64_t check;
};
constexpr off_t kHeadAt = off_t(kPage);
constexpr off_t kUndoStart = off_t((kPage + sizeof(RJournalHead) + kPage - 1) / kPage * kPage);

// One run of old bytes of an in-place file, followed by the bytes. Only the
// records of the step the latest whole point began count.
struct RUndoRecord {
  uint64_t check;
  uint64_t step;
  int64_t offset;
  int64_t length;
};

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Four lanes of 8 bytes at a time, so a block of old bytes is checked at the
// speed of memory, then the rest a word and a byte at a time.
uint64_t Checksum(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
  for (; size >= 32; size -= 32, p += 32) {
    for (int i = 0; i < 4; ++i) {
      uint64_t v;
      std::memcpy(&v, p + 8 * i, 8);
      lane[i] = (lane[i] ^ v) * 0x9E3779B97F4A7C15ull;
    }
  }
  h = Mix(Mix(Mix(Mix(h, lane[0]), lane[1]), lane[2]), lane[3]);
  for (; size >= 8; size -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    h = Mix(h, v);
  }
  for (; size > 0; --size, ++p) h = Mix(h, *p);
  return h;
}

size_t SlotBytes(const RJournalSlot& s) { return kSlotFixed + (s.tail_length <= kMaxWholeTail ? s.tail_length : 0); }
uint64_t SlotCheck(const RJournalSlot& s) {
  return Checksum(reinterpret_cast<const char*>(&s) + sizeof s.check, SlotBytes(s) - sizeof s.check);
}
bool SlotValid(const RJournalSlot& s) { return s.tail_length <= kMaxWholeTail && s.seq != 0 && s.check == SlotCheck(s); }
uint64_t LastCheck(const RLastWrite& w) { return Checksum(reinterpret_cast<const char*>(&w) + 8, sizeof w - 8); }
uint64_t HeadCheck(const RJournalHead& h) { return Checksum(&h, offsetof(RJournalHead, check)); }

// One file being written. The writer's thread fills it while it is claimed
// and publishes it by its kind; the end reads only published entries, and of
// their live page the slots `current` and `last_current`, which the writer
// switches only once the other slot is filled.
struct RWriteEntry {
  std::atomic<int> state{kFree};
  std::atomic<int> current{0};
  std::atomic<int> last_current{0};
  std::atomic<RLivePage*> live{nullptr};  // the mapped page, or `local`
  std::atomic<int64_t> undo_end{kUndoStart};
  int fd = -1;          // an append's or in-place file's descriptor, open while kept
  int kept_fd = -1;     // a step undo's kept link, held while kept
  int journal_fd = -1;  // -1: no journal (yet, or it could not be made)
  int users = 0;        // the trackings of an in-place file
  bool shares_file = false;  // another entry writes the same file
  int64_t size = -1;    // an in-place file's size after the run's writes; -1: ask the file
  int64_t journal_size = 0;
  char* windows[kWindows] = {};
  bool journal_tried = false;
  char journal_path[PATH_MAX] = "";
  RJournalHead head{};
  RLivePage local{};
  // The writer's own, never read by an end: the blocks kept in this step.
  std::unordered_set<int64_t> kept_blocks;
  std::vector<char> run;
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

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t MtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// The file's state as the file system gives it.
RLastWrite StateOf(const char* path) {
  RLastWrite w{};
  struct stat st;
  if (stat(path, &st) != 0) return w;
  w.exists = 1;
  w.dev = st.st_dev;
  w.ino = st.st_ino;
  w.size = st.st_size;
  w.mtime_ns = MtimeNs(st);
  return w;
}

RLivePage& Live(RWriteEntry& e) { return *e.live.load(std::memory_order_acquire); }

void WriteLast(RWriteEntry& e, RLastWrite w) {
  RLivePage& page = Live(e);
  const int now = e.last_current.load(), next = 1 - now;
  w.seq = page.last[now].seq + 1;
  w.check = LastCheck(w);
  page.last[next] = w;
  e.last_current.store(next, std::memory_order_release);
}

// A free entry, claimed and cleared; null when every entry is in use.
RWriteEntry* ClaimEntry() {
  for (RWriteEntry& e : g_writes.entries) {
    int free = kFree;
    if (!e.state.compare_exchange_strong(free, kClaimed)) continue;
    e.current.store(0);
    e.last_current.store(0);
    e.undo_end.store(kUndoStart);
    e.fd = e.kept_fd = e.journal_fd = -1;
    e.users = 1;
    e.shares_file = false;
    e.size = -1;
    e.journal_size = 0;
    e.journal_tried = false;
    e.journal_path[0] = '\0';
    std::memset(&e.head, 0, sizeof e.head);
    std::memcpy(e.head.magic, kJournalMagic, sizeof kJournalMagic);
    std::memset(&e.local, 0, sizeof e.local);
    e.local.slots[0].seq = 1;
    e.local.slots[0].whole = kNoWholeLength;
    e.local.slots[0].check = SlotCheck(e.local.slots[0]);
    e.live.store(&e.local);
    e.kept_blocks.clear();
    return &e;
  }
  return nullptr;
}

TrackedWrite Publish(RWriteEntry& e, EntryKind kind) {
  e.head.kind = kind;
  e.state.store(kind, std::memory_order_release);
  return TrackedWrite(&e - g_writes.entries);
}

RWriteEntry* Kept(TrackedWrite write) {
  if (write < 0 || write >= kEntries) return nullptr;
  RWriteEntry& e = g_writes.entries[write];
  return e.state.load() > kClaimed ? &e : nullptr;
}

// All size bytes by pread or pwrite at `at`, however many calls it takes.
template <typename Call, typename Byte>
bool AllAt(Call call, int fd, Byte* p, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = call(fd, p, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
    at += n;
  }
  return true;
}

bool WriteAllAt(int fd, const void* data, size_t size, off_t at) {
  return AllAt(pwrite, fd, static_cast<const char*>(data), size, at);
}

bool ReadAllAt(int fd, void* data, size_t size, off_t at) { return AllAt(pread, fd, static_cast<char*>(data), size, at); }

// A new journal file of a unique name, held by this run: mkostemps names it
// and the lock marks it live. A start that took it for a leftover in the
// moment between (and removed it) leaves it without a name: made again.
int MakeHeldJournal(const std::string& folder, char (&path)[PATH_MAX]) {
  const std::string name = folder + "/" + std::to_string(getpid()) + "-" + kUniqueNameTemplate + kJournalSuffix;
  for (int tries = 0; tries < 3; ++tries) {
    if (!CopyPath(path, name)) return -1;
    const int fd = mkostemps(path, int(std::strlen(kJournalSuffix)), O_CLOEXEC);
    if (fd < 0) return -1;
    if (HoldWhileLive(fd) && StillNamed(fd)) return fd;
    close(fd);
  }
  return -1;
}

// Makes the entry's journal: the live page mapped and filled from memory,
// then the head. Tried once; without a journal the entry is kept in memory
// only.
void MakeJournal(RWriteEntry& e) {
  if (e.journal_tried) return;
  e.journal_tried = true;
  const std::string folder = WriteJournalFolder();
  if (folder.empty() || !MakeFolders(FolderPart(folder)) || (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST))
    return;
  const int fd = MakeHeldJournal(folder, e.journal_path);
  if (fd < 0) return;
  void* page = MAP_FAILED;
  if (ftruncate(fd, kUndoStart) == 0) page = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  e.head.check = HeadCheck(e.head);
  if (page == MAP_FAILED || !WriteAllAt(fd, &e.head, sizeof e.head, kHeadAt)) {
    if (page != MAP_FAILED) munmap(page, kPage);
    unlink(e.journal_path);
    close(fd);
    return;
  }
  std::memcpy(page, &e.local, sizeof e.local);
  e.live.store(static_cast<RLivePage*>(page), std::memory_order_release);
  e.journal_fd = fd;
}

void DropJournal(RWriteEntry& e) {
  RLivePage* page = e.live.load();
  e.live.store(&e.local);
  if (e.journal_fd < 0) return;
  unlink(e.journal_path);
  munmap(page, kPage);
  for (char*& window : e.windows) {
    if (window != nullptr) munmap(window, size_t(kWindow));
    window = nullptr;
  }
  close(e.journal_fd);
  e.journal_fd = -1;
}

// The next whole point: into the slot not in use, then that slot in use.
void WriteSlot(RWriteEntry& e, int64_t whole, std::string_view tail) {
  RLivePage& page = Live(e);
  const int now = e.current.load(), next = 1 - now;
  RJournalSlot& s = page.slots[next];
  s.seq = page.slots[now].seq + 1;
  s.whole = whole;
  s.tail_length = uint32_t(tail.size());
  if (!tail.empty()) std::memcpy(s.tail, tail.data(), tail.size());
  s.check = SlotCheck(s);
  e.current.store(next, std::memory_order_release);
}

// ---- leaving a file as at its last whole point. These run on a thread of
// their own while the writer's is stopped anywhere, so they use system calls
// and fixed buffers only: nothing allocated, no lock taken.

// A last write's time while the write is underway: the file's time then
// tells nothing, only its identity does.
constexpr int64_t kWriteUnderway = INT64_MAX;

bool StateMatches(const struct stat& st, const RLastWrite& w) {
  if (w.mtime_ns == kWriteUnderway) return true;
  return st.st_dev == w.dev && st.st_ino == w.ino && (w.size < 0 || st.st_size == w.size) && MtimeNs(st) <= w.mtime_ns;
}

// The file (by fd when given, else by path) is as the run's last write left
// it: so it may be put back; anything else is someone else's since.
bool StillAsLeft(const char* path, int fd, const RLastWrite& w) {
  struct stat st;
  const bool there = (fd >= 0 ? fstat(fd, &st) : stat(path, &st)) == 0;
  if (w.mtime_ns == kWriteUnderway) return true;
  if (!w.exists) return !there;
  return there && StateMatches(st, w);
}

// Names that the program gives its partial files and kept step starts: in
// the folder of path, starting with tag.
bool IsOwnSibling(const char* path, const char* other, const char* tag) {
  const char* slash = std::strrchr(path, '/');
  const char* other_slash = std::strrchr(other, '/');
  if (!slash || !other_slash || slash - path != other_slash - other || std::strncmp(path, other, size_t(slash - path)) != 0)
    return false;
  return std::strncmp(other_slash + 1, tag, std::strlen(tag)) == 0 && std::strchr(other_slash + 1, '/') == nullptr;
}

void WriteTail(int fd, const RJournalSlot& s, int64_t at) {
  if (s.tail_length > 0 && s.tail_length <= kMaxWholeTail) (void)WriteAllAt(fd, s.tail, s.tail_length, off_t(at));
}

int64_t FileLength(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// The partial file cut back to its whole length (its tail after it) and
// renamed over the target, or removed when it has no whole point, when it
// is shorter than that point (what it lost cannot be made up), or when the
// target is no longer as the run found it. By path, not by the writer's
// descriptor: the writer may have closed it already, and once the rename of
// an ordinary close is done the partial file is gone and the target whole.
void LeaveReplacementWhole(const RJournalHead& h, const RJournalSlot& s, const RLastWrite& w) {
  if (!IsOwnSibling(h.path, h.other, kPartialTag)) return;
  if (s.whole < 0 || !StillAsLeft(h.path, -1, w)) {
    unlink(h.other);
    return;
  }
  const int fd = open(h.other, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= s.whole && ftruncate(fd, off_t(s.whole)) == 0;
  if (ok) WriteTail(fd, s, s.whole);
  while (ok && h.durable && fsync(fd) != 0) {
    if (errno != EINTR) ok = false;
  }
  close(fd);
  if (!ok || rename(h.other, h.path) != 0) unlink(h.other);
}

// Opens the file of an append or in-place journal for putting it back: its
// own descriptor (fd) when the writer's is open, else by path; only the file
// of the recorded identity, as the run left it. -1 otherwise.
int OpenAsLeft(const RJournalHead& h, const RLastWrite& w, int fd) {
  const int file = fd >= 0 ? fd : open(h.path, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return -1;
  struct stat st;
  if (fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == h.dev && st.st_ino == h.ino &&
      StillAsLeft(h.path, file, w))
    return file;
  if (file != fd) close(file);
  return -1;
}

void LeaveAppendWhole(const RJournalHead& h, const RJournalSlot& s, const RLastWrite& w, int fd) {
  const int file = OpenAsLeft(h, w, fd);
  if (file < 0) return;
  if (s.whole < 0 && h.made_by_open) {
    unlink(h.path);
  } else {
    const int64_t length = s.whole >= 0 ? s.whole : h.length_before;
    // A file shorter than that was cut by someone else; it is left so.
    if (FileLength(file) >= length && ftruncate(file, off_t(length)) == 0 && s.whole >= 0) WriteTail(file, s, length);
  }
  if (file != fd) close(file);
}

// The records of the step s began, read from the journal and written back
// into the file; then the file cut to its size at the step's start. Each
// record is checked whole before a byte of it is written back.
void LeaveInPlaceWhole(const RJournalHead& h, const RJournalSlot& s, const RLastWrite& w, int journal_fd, int fd,
                       int64_t end) {
  if (journal_fd < 0 || s.whole < 0) return;
  const int file = OpenAsLeft(h, w, fd);
  if (file < 0) return;
  static char piece[kRecordPiece];
  for (off_t at = kUndoStart; end < 0 || at < end;) {
    RUndoRecord r;
    if (!ReadAllAt(journal_fd, &r, sizeof r, at) || r.step != s.seq || r.offset < 0 || r.length <= 0 ||
        r.length > kBlock * kMaxRunBlocks)
      break;
    const off_t bytes = at + off_t(sizeof r);
    uint64_t check = Checksum(reinterpret_cast<const char*>(&r) + 8, sizeof r - 8);
    bool whole = true;
    for (int64_t done = 0; whole && done < r.length; done += int64_t(sizeof piece)) {
      const size_t n = size_t(std::min<int64_t>(int64_t(sizeof piece), r.length - done));
      whole = ReadAllAt(journal_fd, piece, n, bytes + off_t(done));
      if (whole) check = Checksum(piece, n, check);
    }
    if (!whole || check != r.check) break;
    for (int64_t done = 0; done < r.length; done += int64_t(sizeof piece)) {
      const size_t n = size_t(std::min<int64_t>(int64_t(sizeof piece), r.length - done));
      if (ReadAllAt(journal_fd, piece, n, bytes + off_t(done))) (void)WriteAllAt(file, piece, n, off_t(r.offset + done));
    }
    at = bytes + off_t(r.length);
  }
  (void)ftruncate(file, off_t(s.whole));
  if (file != fd) close(file);
}

// A regular file of this user at path, not a link.
bool IsOwnRegularFile(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

void LeaveStepStart(const RJournalHead& h, const RJournalSlot& s, const RLastWrite& w) {
  if (!IsOwnSibling(h.path, h.other, kKeptTag)) return;
  if (StillAsLeft(h.path, -1, w)) {
    if (s.whole == kStepKeepsAbsence) {
      // What the step made: a file of this user, where there was none.
      if (IsOwnRegularFile(h.path)) unlink(h.path);
    } else if (IsOwnRegularFile(h.other)) {
      // Nothing when no link is kept. A link to the file as it is now (the
      // end came before the step's first change) is no rename at all: the
      // two names are one file, and the kept one goes.
      (void)rename(h.other, h.path);
    }
  }
  unlink(h.other);
}

void LeaveWhole(const RJournalHead& h, const RLivePage& page, int current, int last_current, int journal_fd, int fd,
                int64_t undo_end) {
  const RJournalSlot& s = page.slots[current];
  const RLastWrite& w = page.last[last_current];
  if (h.kind == kReplacement) LeaveReplacementWhole(h, s, w);
  if (h.kind == kAppend) LeaveAppendWhole(h, s, w, fd);
  if (h.kind == kInPlace) LeaveInPlaceWhole(h, s, w, journal_fd, fd, undo_end);
  if (h.kind == kStepUndo) LeaveStepStart(h, s, w);
}

// ---- the journals of runs that ended

// The latest whole slot of a pair, or -1 for none.
int LatestSlot(const RJournalSlot (&slots)[2]) {
  const bool a = SlotValid(slots[0]), b = SlotValid(slots[1]);
  if (a && b) return slots[0].seq > slots[1].seq ? 0 : 1;
  return a ? 0 : b ? 1 : -1;
}

int LatestLast(const RLastWrite (&last)[2]) {
  const bool a = last[0].seq != 0 && last[0].check == LastCheck(last[0]);
  const bool b = last[1].seq != 0 && last[1].check == LastCheck(last[1]);
  if (a && b) return last[0].seq > last[1].seq ? 0 : 1;
  return a ? 0 : b ? 1 : -1;
}

bool IsJournalName(const std::string& name) {
  const size_t suffix = std::strlen(kJournalSuffix);
  return name.size() > suffix && name[0] != '.' && name.compare(name.size() - suffix, suffix, kJournalSuffix) == 0;
}

// Finishes one journal that no live run holds; true when it put a file
// back as its last whole point left it. The journal goes, whatever it held.
bool FinishJournal(int folder_fd, const std::string& name) {
  const int fd = TakeLeftover(folder_fd, name.c_str());
  if (fd < 0) return false;
  std::vector<RLivePage> page(1);
  std::vector<RJournalHead> head(1);
  std::memset(page.data(), 0, sizeof(RLivePage));
  const bool read = ReadAllAt(fd, page.data(), sizeof(RLivePage), 0) &&
                    ReadAllAt(fd, head.data(), sizeof(RJournalHead), kHeadAt);
  const RJournalHead& h = head[0];
  const bool head_whole = read && std::memcmp(h.magic, kJournalMagic, sizeof h.magic) == 0 &&
                          h.check == HeadCheck(h) && h.path[PATH_MAX - 1] == '\0' && h.other[PATH_MAX - 1] == '\0';
  // A head cut short was being written before anything was changed.
  const int s = head_whole ? LatestSlot(page[0].slots) : -1;
  const int w = head_whole ? LatestLast(page[0].last) : -1;
  if (s >= 0 && w >= 0) LeaveWhole(h, page[0], s, w, fd, -1, -1);
  unlinkat(folder_fd, name.c_str(), 0);
  close(fd);
  return s >= 0 && w >= 0;
}

// ---- keeping an in-place file's old bytes

bool BlockKept(const RWriteEntry& e, int64_t block) { return e.kept_blocks.count(block) != 0; }

// Where a record of size bytes at `at` in the journal lies in memory, when
// it lies within one of the mapped windows (mapped now if need be); null
// otherwise.
char* MappedAt(RWriteEntry& e, int64_t at, int64_t size) {
  const int64_t window = at / kWindow;
  if (window >= kWindows || (at + size - 1) / kWindow != window) return nullptr;
  if (e.windows[window] == nullptr) {
    const int64_t end = (window + 1) * kWindow;
    if (e.journal_size < end && ftruncate(e.journal_fd, off_t(end)) != 0) return nullptr;
    e.journal_size = std::max(e.journal_size, end);
    void* p = mmap(nullptr, size_t(kWindow), PROT_READ | PROT_WRITE, MAP_SHARED, e.journal_fd, off_t(window * kWindow));
    if (p == MAP_FAILED) return nullptr;
    e.windows[window] = static_cast<char*>(p);
  }
  return e.windows[window] + (at - window * kWindow);
}

// Keeps blocks [first, first + count) as the step began (step_size bytes):
// one record of their old bytes, in the journal before this returns (its
// bytes first, its checked head last).
bool KeepRun(RWriteEntry& e, int64_t first, int64_t count, int64_t step_size) {
  const int64_t offset = first * kBlock;
  const int64_t length = std::min(count * kBlock, step_size - offset);
  const int64_t at = e.undo_end.load();
  const int64_t total = int64_t(sizeof(RUndoRecord)) + length;
  char* record = MappedAt(e, at, total);
  if (record == nullptr) {
    e.run.resize(size_t(total));
    record = e.run.data();
  }
  char* bytes = record + sizeof(RUndoRecord);
  if (!ReadAllAt(e.fd, bytes, size_t(length), off_t(offset))) return false;
  RUndoRecord r{0, Live(e).slots[e.current.load()].seq, offset, length};
  // Checked piece by piece, as an end reads it back.
  r.check = Checksum(reinterpret_cast<const char*>(&r) + 8, sizeof r - 8);
  for (int64_t done = 0; done < length; done += kRecordPiece)
    r.check = Checksum(bytes + done, size_t(std::min(kRecordPiece, length - done)), r.check);
  std::memcpy(record, &r, sizeof r);
  if (record == e.run.data() && !WriteAllAt(e.journal_fd, record, size_t(total), off_t(at))) return false;
  e.undo_end.store(at + total, std::memory_order_release);
  for (int64_t b = first; b < first + count; ++b) e.kept_blocks.insert(b);
  return true;
}

// An in-place file's whole point: the step's kept bytes no longer count,
// and the next step starts from the file's size now.
void EndStep(RWriteEntry& e) {
  if (e.size < 0) e.size = FileLength(e.fd);
  if (e.size < 0) return;
  WriteSlot(e, e.size, {});
  // A set once grown large is let go rather than cleared bucket by bucket
  // at every step.
  if (e.kept_blocks.bucket_count() > 1024) e.kept_blocks = {};
  e.kept_blocks.clear();
  e.undo_end.store(kUndoStart, std::memory_order_release);
}

// An in-place entry already tracking the file of fd, its users counted.
RWriteEntry* SameFileInPlace(const struct stat& st) {
  for (RWriteEntry& e : g_writes.entries) {
    if (e.state.load() != kInPlace || e.head.dev != uint64_t(st.st_dev) || e.head.ino != uint64_t(st.st_ino)) continue;
    ++e.users;
    return &e;
  }
  return nullptr;
}

void NoteTime(RWriteEntry& e, int64_t now) {
  RLastWrite w = Live(e).last[e.last_current.load()];
  w.mtime_ns = now;
  w.size = -1;
  WriteLast(e, w);
}

bool SameFile(const RWriteEntry& e, const RWriteEntry& other) {
  const int state = other.state.load();
  return &e != &other && (state == kInPlace || state == kAppend) && other.head.dev == e.head.dev &&
         other.head.ino == e.head.ino;
}

// The last write of the entry, and of every entry of its file when it has
// others: a run's writes through one handle are its writes through the
// others too. now: the time after the write, or kWriteUnderway before it.
void NoteWriteOfFile(RWriteEntry& e, int64_t now) {
  NoteTime(e, now);
  if (!e.shares_file) return;
  for (RWriteEntry& other : g_writes.entries)
    if (SameFile(e, other)) NoteTime(other, now);
}

// An append's or in-place file's identity from its descriptor, as the first
// last write.
bool RecordIdentity(RWriteEntry& e, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  e.head.dev = st.st_dev;
  e.head.ino = st.st_ino;
  for (RWriteEntry& other : g_writes.entries)
    if (SameFile(e, other)) e.shares_file = other.shares_file = true;
  RLastWrite w{};
  w.exists = 1;
  w.dev = st.st_dev;
  w.ino = st.st_ino;
  w.size = -1;
  w.mtime_ns = std::max(MtimeNs(st), NowNs());
  WriteLast(e, w);
  return true;
}

std::string RandomTag() {
  uint64_t r = 0;
  if (getrandom(&r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r)) r = uint64_t(NowNs()) ^ uint64_t(getpid());
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string tag;
  for (int i = 0; i < 6; ++i, r /= 62) tag += digits[r % 62];
  return tag;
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
  if (!CopyPath(e->head.other, Absolute(partial)) || !CopyPath(e->head.path, Absolute(target))) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->head.durable = durable;
  WriteLast(*e, StateOf(e->head.path));
  return Publish(*e, kReplacement);
}

TrackedWrite TrackAppend(int fd, const std::string& path, int64_t length_before, bool made_by_open) {
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  if (!CopyPath(e->head.path, Absolute(path)) || !RecordIdentity(*e, fd)) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->head.made_by_open = made_by_open;
  e->head.length_before = length_before;
  e->fd = fd;
  e->head.kind = kAppend;
  MakeJournal(*e);
  return Publish(*e, kAppend);
}

TrackedWrite TrackInPlace(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kUntracked;
  if (RWriteEntry* same = SameFileInPlace(st)) return TrackedWrite(same - g_writes.entries);
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  e->head.kind = kInPlace;
  e->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (e->fd < 0 || !CopyPath(e->head.path, Absolute(path)) || !RecordIdentity(*e, fd)) {
    if (e->fd >= 0) close(e->fd);
    e->state.store(kFree);
    return kUntracked;
  }
  e->size = st.st_size;
  WriteSlot(*e, st.st_size, {});
  MakeJournal(*e);
  if (e->journal_fd < 0) {
    close(e->fd);
    e->state.store(kFree);
    return kUntracked;
  }
  return Publish(*e, kInPlace);
}

bool KeepCutBytes(TrackedWrite write, int64_t size) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->head.kind != kInPlace) return true;
  const bool kept = KeepOldBytes(write, size, INT64_MAX - size);
  e->size = size;
  return kept;
}

bool KeepOldBytes(TrackedWrite write, int64_t offset, int64_t length) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->head.kind != kInPlace || offset < 0 || length < 0) return true;
  if (e->size >= 0) e->size = std::max(e->size, offset + std::min(length, INT64_MAX - offset));
  const int64_t step_size = Live(*e).slots[e->current.load()].whole;
  const int64_t end = std::min(step_size, offset + length);
  if (offset < 0 || length <= 0 || offset >= end) return true;
  // Each run of blocks whose old bytes this step has not kept goes into one record.
  for (int64_t b = offset / kBlock, last = (end - 1) / kBlock; b <= last;) {
    if (BlockKept(*e, b)) {
      ++b;
      continue;
    }
    int64_t count = 1;
    while (b + count <= last && count < kMaxRunBlocks && !BlockKept(*e, b + count)) ++count;
    if (!KeepRun(*e, b, count, step_size)) return false;
    b += count;
  }
  return true;
}

void NoteWriteUnderway(TrackedWrite write) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr) return;
  if (e->head.kind == kStepUndo) {
    RLastWrite w = Live(*e).last[e->last_current.load()];
    w.mtime_ns = kWriteUnderway;
    WriteLast(*e, w);
  } else {
    NoteWriteOfFile(*e, kWriteUnderway);
  }
}

void NoteWrite(TrackedWrite write, bool written) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr) return;
  // A write cut short leaves a size only the file knows.
  if (!written) e->size = -1;
  if (e->head.kind == kStepUndo) {
    WriteLast(*e, StateOf(e->head.path));
  } else {
    NoteWriteOfFile(*e, NowNs());
  }
}

void MarkWriteWhole(TrackedWrite write, int64_t length, std::string_view tail) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->head.kind == kStepUndo) return;
  if (e->head.kind == kInPlace) return EndStep(*e);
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
  // A close of one of several handles of an in-place file is a whole point
  // of the file.
  if (--e->users > 0) return EndStep(*e);
  e->state.store(kClaimed, std::memory_order_release);
  DropJournal(*e);
  if (e->head.kind == kInPlace && e->fd >= 0) close(e->fd);
  if (e->kept_fd >= 0) close(e->kept_fd);
  e->fd = e->kept_fd = -1;
  e->kept_blocks.clear();
  e->state.store(kFree, std::memory_order_release);
}

TrackedWrite TrackStepUndo(const std::string& path) {
  RWriteEntry* e = ClaimEntry();
  if (e == nullptr) return kUntracked;
  const std::string target = Absolute(path);
  const size_t slash = target.rfind('/');
  const std::string kept = target.substr(0, slash + 1) + kKeptTag + std::to_string(getpid()) + "-" + RandomTag();
  if (!CopyPath(e->head.path, target) || !CopyPath(e->head.other, kept)) {
    e->state.store(kFree);
    return kUntracked;
  }
  e->head.kind = kStepUndo;
  WriteLast(*e, StateOf(e->head.path));
  MakeJournal(*e);
  return Publish(*e, kStepUndo);
}

bool KeepStepStart(TrackedWrite write) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->head.kind != kStepUndo) return false;
  const char* path = e->head.path;
  const char* kept = e->head.other;
  WriteLast(*e, StateOf(path));
  // The kept link is held while this run lives, so a start does not take it
  // for a leftover; one a drop could not remove is made again.
  if (e->kept_fd >= 0) close(e->kept_fd);
  e->kept_fd = -1;
  unlink(kept);
  if (link(path, kept) == 0) {
    e->kept_fd = open(kept, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (e->kept_fd >= 0 && HoldWhileLive(e->kept_fd) && StillNamed(e->kept_fd)) return true;
    unlink(kept);
    return false;
  }
  if (errno == ENOENT) {
    WriteSlot(*e, kStepKeepsAbsence, {});
    return e->journal_fd >= 0;
  }
  // A file system without hard links: the step is not undone there.
  return false;
}

void DropStepStart(TrackedWrite write) {
  RWriteEntry* e = Kept(write);
  if (e == nullptr || e->head.kind != kStepUndo) return;
  if (Live(*e).slots[e->current.load()].whole == kStepKeepsAbsence) {
    WriteSlot(*e, kStepKeepsLink, {});
  } else {
    unlink(e->head.other);
  }
  if (e->kept_fd >= 0) close(e->kept_fd);
  e->kept_fd = -1;
}

void LeaveWritesWhole() {
  for (RWriteEntry& e : g_writes.entries) {
    const int state = e.state.load(std::memory_order_acquire);
    if (state <= kClaimed) continue;
    const RLivePage& page = *e.live.load(std::memory_order_acquire);
    LeaveWhole(e.head, page, e.current.load(std::memory_order_acquire), e.last_current.load(std::memory_order_acquire),
               e.journal_fd, e.fd, e.undo_end.load(std::memory_order_acquire));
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
  for (const std::string& name : names)
    if (IsJournalName(name) && FinishJournal(fd, name)) ++finished;
  close(fd);
  return finished;
}

}  // namespace platform
